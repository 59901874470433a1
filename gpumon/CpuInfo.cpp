// CPU and operating-system identification, and the CPU speed.
#include <cpuid.h>

#include <cstdio>
#include <cstring>

#include "CpuSpeed.h"
#include "HardwareCaps.h"
#include "OsNaming.h"

// Signatures for system functions looked up by name at run time, so the program does not depend on
// their being exported in order to start.
typedef BOOL(WINAPI* IsWow64ProcessFn)(HANDLE, PBOOL);
typedef BOOL(WINAPI* GetPhysicallyInstalledSystemMemoryFn)(PULONGLONG);
typedef LONG(WINAPI* RtlGetVersionFn)(PRTL_OSVERSIONINFOW);

static IsWow64ProcessFn gIsWow64Process = nullptr;

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#pragma GCC diagnostic ignored "-Wcast-function-type"

// Returns false only when CPUID is unavailable. Later lookups that fail leave their field unset or
// at its default, and the query carries on.
bool HardwareCaps::_queryCPUInfo() {
  // Every x86 processor that runs this program has CPUID; the check keeps the
  // rule that without it nothing else is read.
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx))
    return false;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
    // Splits the low 12 bits of the signature into four-bit fields: 0x306C3 gives stepping 3,
    // model 12 and family 6. The extended model and family bits are not added in.
    mCpuStepping = static_cast<int32_t>(eax & 0xF);
    mCpuModel = static_cast<int32_t>((eax >> 4) & 0xF);
    mCpuFamily = static_cast<int32_t>((eax >> 8) & 0xF);
  }

  // Remains the name when the registry key or value cannot be read.
  copyText(mCpuName, "n.a");
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  if (GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", 0,
                      KEY_READ, &key) == ERROR_SUCCESS) {
      char name[257] = {0};
      // One less than the buffer, because a registry string may be stored without its terminator;
      // the last byte then stays zero.
      DWORD size = 256;
      if (RegQueryValueExA(key, "ProcessorNameString", nullptr, nullptr,
                           reinterpret_cast<BYTE*>(name), &size) == ERROR_SUCCESS)
        copyText(mCpuName, name);
      RegCloseKey(key);
    }
  }

  MEMORYSTATUSEX memory = {};
  // GlobalMemoryStatusEx fails unless the structure's size is set first.
  memory.dwLength = sizeof(memory);
  if (GlobalMemoryStatusEx(&memory))
    mPhysicalMemoryKB = static_cast<uint32_t>(memory.ullTotalPhys / 1024);

  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  auto installed = kernel ? reinterpret_cast<GetPhysicallyInstalledSystemMemoryFn>(
                                GetProcAddress(kernel, "GetPhysicallyInstalledSystemMemory"))
                          : nullptr;
  if (installed) {
    ULONGLONG kb = 0;
    installed(&kb);
    // The function reports kilobytes, so 16 GB arrives as 16777216 and is kept as 16384. This can
    // exceed mPhysicalMemoryKB, which covers only the memory Windows can use.
    mInstalledMemoryMB = static_cast<uint32_t>(kb / 1024);
  }

  SYSTEM_INFO system;
  GetSystemInfo(&system);
  mCpuLogicalCount = static_cast<int32_t>(system.dwNumberOfProcessors);

  _queryOSInfo();
  return true;
}

void HardwareCaps::_queryOSInfo() {
  mOsDescription[0] = '\0';
  mServicePack[0] = '\0';

  OsVersionFacts facts = {};
  OSVERSIONINFOEXA version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  // If the extended structure is refused, the call is repeated with the smaller size, which has no
  // product type; that is left at 0.
  if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&version))) {
    memset(&version, 0, sizeof(version));
    version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&version));
    version.wProductType = 0;
  }
  // The real values start as copies of the reported ones, so they hold something usable if
  // RtlGetVersion is absent or fails.
  facts.major = facts.realMajor = version.dwMajorVersion;
  facts.minor = facts.realMinor = version.dwMinorVersion;
  facts.build = facts.realBuild = version.dwBuildNumber;
  facts.platformId = version.dwPlatformId;
  facts.productType = version.wProductType;
  copyText(facts.servicePack, version.szCSDVersion);

  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  auto rtlGetVersion =
      ntdll ? reinterpret_cast<RtlGetVersionFn>(GetProcAddress(ntdll, "RtlGetVersion")) : nullptr;
  // GetVersionExA may report an older version to a program whose manifest does not name the
  // running Windows; RtlGetVersion is not adjusted that way. Both sets go on to
  // nameOperatingSystem.
  if (rtlGetVersion) {
    RTL_OSVERSIONINFOW real = {};
    real.dwOSVersionInfoSize = sizeof(real);
    if (rtlGetVersion(&real) == 0) {
      facts.realMajor = real.dwMajorVersion;
      facts.realMinor = real.dwMinorVersion;
      facts.realBuild = real.dwBuildNumber;
    }
  }

  HMODULE kernel = GetModuleHandleA("kernel32");
  gIsWow64Process =
      kernel ? reinterpret_cast<IsWow64ProcessFn>(GetProcAddress(kernel, "IsWow64Process"))
             : nullptr;
  BOOL wow64 = FALSE;
  // Stays 32 unless the process is itself 64-bit or runs under WOW64, which exists only on 64-bit
  // Windows.
  facts.bits = 32;
  if (sizeof(void*) == 8)
    facts.bits = 64;  // a 64-bit process runs on 64-bit Windows only
  else if (gIsWow64Process && gIsWow64Process(GetCurrentProcess(), &wow64) && wow64)
    facts.bits = 64;
  facts.serverR2 = GetSystemMetrics(SM_SERVERR2) != 0;

  nameOperatingSystem(facts, mOsDescription, sizeof(mOsDescription), mServicePack,
                      sizeof(mServicePack));
}

// A nonzero mCpuSpeedMHz is returned at once. Otherwise the call can block for about a second, the
// length of the real measurement, and a result of 0 is measured anew on the next call.
int HardwareCaps::measureCpuSpeed() {
  // Measured on a thread of its own (CpuSpeed.cpp), perhaps already started
  // earlier in the program's start-up; this waits for its result. Callers on
  // several threads share mCpuSpeedMHz, which that module's lock guards.
  return getMeasuredCpuSpeed(&mCpuSpeedMHz);
}
