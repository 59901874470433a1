#pragma once
// vorc_x32: the scene engine's core library.

#ifdef VORC_BUILD
#define VORC_API __declspec(dllexport)
#else
#define VORC_API __declspec(dllimport)
#endif

namespace vorc {

VORC_API const char* get_version();

} // namespace vorc
