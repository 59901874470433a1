/*
 * Returns the compiled-in logo's bytes and their count, both defined as external data in
 * demomedia.
 */
#include "DemoLogo.h"

namespace demomedia {
extern const unsigned char demo_logo_jpg[];
extern const unsigned demo_logo_jpg_size;
}  // namespace demomedia

const unsigned char* demoLogoJpeg() { return demomedia::demo_logo_jpg; }
unsigned demoLogoJpegSize() { return demomedia::demo_logo_jpg_size; }
