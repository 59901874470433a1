#include "vorc/vorc.h"

namespace vorc {

const char* get_version() { return "0.1.0"; }

} // namespace vorc
