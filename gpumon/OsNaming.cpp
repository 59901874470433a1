/*
 * Turns version numbers into a readable system name and a service-pack text. The platform id picks
 * the family: 3.1x has one fixed name, 9x is told apart by minor version and build, and NT by the
 * real version numbers. NT names up to 6.1 embed the service-pack text, so that text is written
 * first.
 */
#include "OsNaming.h"

#include <cstdio>

#include "GpuInfo.h"

void nameOperatingSystem(const OsVersionFacts& f, char* description, size_t descriptionSize,
                         char* servicePack, size_t servicePackSize) {
  // Both texts start empty, so the early returns leave valid strings; both buffers need room for
  // at least the terminator.
  description[0] = '\0';
  servicePack[0] = '\0';
  // Windows 9x packs the version into the high word of the build number: 0x040A07CE masks to
  // 0x07CE = 1998, which the Windows 98 test below expects.
  const int build = static_cast<int>(f.build & 0xFFFF);
  const int realBuild = static_cast<int>(f.realBuild & 0xFFFF);
  auto setServicePack = [&]() {
    copyText(servicePack, servicePackSize, f.servicePack[0] ? f.servicePack : "No Service Pack");
  };

  if (f.platformId == VER_PLATFORM_WIN32s) {
    copyText(description, descriptionSize, "Windows 3.1x");
    return;
  }
  if (f.platformId == VER_PLATFORM_WIN32_WINDOWS) {
    const char* name = "Windows 9x";
    if (f.minor == 0) {
      // The thresholds run from high to low, so 1213 misses the first and becomes OSR2.1; 1111
      // must match exactly, and other builds below 1212 are plain Windows 95.
      if (build < 1000)
        name = "Windows 95";
      else if (build >= 1214)
        name = "Windows 95 OSR2.5";
      else if (build >= 1212)
        name = "Windows 95 OSR2.1";
      else if (build == 1111)
        name = "Windows 95 OSR2";
      else
        name = "Windows 95";
    } else if (f.minor == 10) {
      if (build == 1998)
        name = "Windows 98";
      else if (build >= 2222)
        name = "Windows 98 SE";
      else if (build >= 2000)
        name = "Windows 98 SP1";
      else
        name = "Windows 98";
    } else if (f.minor == 90) {
      name = "Windows Me";
    }
    copyText(description, descriptionSize, name);
    setServicePack();
    return;
  }
  // An unknown platform id leaves both texts empty.
  if (f.platformId != VER_PLATFORM_WIN32_NT)
    return;

  setServicePack();
  // Points into the caller's buffer, so it holds the real text or "No Service Pack" only after the
  // call above.
  const char* sp = servicePack;
  const bool workstation = f.productType == VER_NT_WORKSTATION;
  // The real version picks the name because GetVersionExA can report 6.2 to a program whose
  // manifest does not declare support for a newer Windows.
  const DWORD major = f.realMajor, minor = f.realMinor;
  const int bits = f.bits;
  char* d = description;
  const size_t n = descriptionSize;

  // Within one major version the exact minors come before the catch-all, which would otherwise
  // swallow them. Majors 3 to 5 print the GetVersionExA build, 6 and 10 the real one. A major
  // outside 3 to 6 and 10 matches no branch and leaves the description empty.
  if (major == 3)
    snprintf(d, n, "Windows NT3.%d build %d [%s]", static_cast<int>(f.minor), build, sp);
  else if (major == 4)
    snprintf(d, n, "Windows NT4.%d build %d [%s]", static_cast<int>(f.minor), build, sp);
  else if (major == 5 && minor == 0)
    snprintf(d, n, "Windows 2000 %d-bit build %d [%s]", bits, build, sp);
  else if (major == 5 && minor == 1)
    snprintf(d, n, "Windows XP %d-bit build %d [%s]", bits, build, sp);
  else if (major == 5 && minor == 2)
    snprintf(d, n, f.serverR2 ? "Windows Server 2003 R2 %d-bit build %d [%s]"
                              : "Windows Server 2003 %d-bit build %d [%s]",
             bits, build, sp);
  else if (major == 5)
    snprintf(d, n, "Windows post-XP %d-bit ver.%d.%d build %d [%s]", bits,
             static_cast<int>(f.major), static_cast<int>(f.minor), build, sp);
  else if (major == 6 && minor == 0)
    snprintf(d, n, workstation ? "Windows Vista %d-bit build %d [%s]"
                               : "Windows Server 2008 %d-bit build %d [%s]",
             bits, realBuild, sp);
  else if (major == 6 && minor == 1)
    snprintf(d, n, workstation ? "Windows 7 %d-bit build %d [%s]"
                               : "Windows Server 2008 R2 %d-bit build %d [%s]",
             bits, realBuild, sp);
  else if (major == 6 && minor == 2)
    snprintf(d, n, workstation ? "Windows 8 %d-bit build %d" : "Windows Server 2012 %d-bit build %d",
             bits, realBuild);
  else if (major == 6 && minor == 3)
    snprintf(d, n, workstation ? "Windows 8.1 %d-bit build %d" : "Windows 8.1 Server %d-bit build %d",
             bits, realBuild);
  else if (major == 6)
    snprintf(d, n, "Windows post-Win8 %d-bit ver.%d.%d build %d", bits, static_cast<int>(major),
             static_cast<int>(minor), realBuild);
  else if (major == 10 && minor == 0)
    snprintf(d, n, workstation ? "Windows 10 %d-bit build %d" : "Windows Server 10 %d-bit build %d",
             bits, realBuild);
  else if (major == 10)
    snprintf(d, n, "Windows 10 or greater %d-bit ver.%d.%d build %d", bits,
             static_cast<int>(major), static_cast<int>(minor), realBuild);
}
