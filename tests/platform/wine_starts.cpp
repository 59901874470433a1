// The first test under Wine: a program starts, in a 64-bit prefix. Every
// other test under Wine needs this one to pass (CTest fixture), so a Wine set-up
// that cannot run programs shows as this one failure with its reason.

#include <windows.h>

#include <cstdio>

int main() {
  // A 32-bit program sees a 64-bit Windows through WoW64, as the programs'
  // users do; without it the OS texts and the registry views would differ.
  BOOL wow64 = FALSE;
  const bool is64 = sizeof(void*) == 8 || (IsWow64Process(GetCurrentProcess(), &wow64) && wow64);
  if (!is64) {
    std::fprintf(stderr, "wine_starts: the Wine prefix is 32-bit; the tests need a 64-bit one "
                         "(scripts/wine-run.sh makes it, with the package wine64)\n");
    return 1;
  }
  std::printf("wine_starts: %d-bit program in a 64-bit prefix\n", static_cast<int>(sizeof(void*) * 8));
  return 0;
}
