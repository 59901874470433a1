#pragma once
// Naming of the operating system from its version numbers. Kept apart from
// the system calls so that every row of the naming can be checked.
#include <cstddef>

#include <windows.h>

struct OsVersionFacts {
  DWORD major, minor, build;              // from GetVersionExA
  DWORD realMajor, realMinor, realBuild;  // from RtlGetVersion when present, else the same
  DWORD platformId;
  BYTE productType;                       // 1 = workstation
  int bits;                               // 32 or 64
  bool serverR2;                          // GetSystemMetrics(SM_SERVERR2) != 0
  char servicePack[128];
};

// Fills the description and the service-pack text.
void nameOperatingSystem(const OsVersionFacts& facts, char* description, size_t descriptionSize,
                         char* servicePack, size_t servicePackSize);
