#pragma once
// Export and import of the engine's symbols.

#ifdef HALVREND_BUILD
#define HALVREND_API __declspec(dllexport)
#else
#define HALVREND_API __declspec(dllimport)
#endif
