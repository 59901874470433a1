// The facade's queries: summary, display, CPU and operating system, the live
// OpenGL figures and every per-GPU query. A per-GPU query whose index
// addresses no record answers its failure value and writes no out parameter.
#include <GL/glew.h>

#include <cstring>

#include "CpuSpeed.h"
#include "GpuDatabase.h"
#include "Probelux.h"
#include "RenderWindow.h"

using Probeluxnm::RenderWindow;

namespace {

// The summary is a member of the globals, so this needs no null test, unlike caps(). Getters built
// on it answer from stored data and make no driver call.
const PrimaryGpuSummary& summary() { return gGlobals.mSummary; }

// May be null, so each caller in this file tests the pointer before use and then gives its own
// failure value: -1, 0, an empty text, a null text or false.
HardwareCaps* caps() { return getCurrentHardwareCaps(); }

// The sign is tested before the cast because -1 would otherwise turn into index 4294967295. Null
// is the one sign of a bad index that the per-GPU queries below rely on.
GpuInfo* gpuAt(int i) { return i < 0 ? nullptr : getGpuRecord(static_cast<uint32_t>(i)); }

// Gives null both for a bad index and for a GPU of another backend, so callers can't tell the two
// apart. The index stays the position in the whole list; as NVIDIA GPUs come first there, the
// NVAPI calls below can be given the same i.
GpuInfo* gpuOfKind(int i, GpuBackendKind kind) {
  GpuInfo* gpu = gpuAt(i);
  return (gpu && gpu->kind == kind) ? gpu : nullptr;
}

// Makes out parameters optional. T is deduced from both arguments, so pointer and value must agree
// exactly: an int* with a uint32_t value does not compile, which is why the calls below cast the
// record's fields first.
template <typename T>
void put(T* out, T value) {
  // A null pointer means the caller does not want this value; the remaining outputs of the same
  // call are still written.
  if (out)
    *out = value;
}

// Asks Windows anew on each call, so a mode change made while the library runs shows in the next
// answer. Reading width and then height takes two separate queries.
int displaySetting(int which) {
  // The structure is zeroed because the result of the query is not tested: when the call fills
  // nothing in, the getters answer 0. dmSize has to be set before the call, since Windows uses it
  // to tell which layout of the structure it was given.
  DEVMODEA mode = {};
  mode.dmSize = sizeof(mode);
  EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
  // The codes are private to this file: 0 width, 1 height, 2 bits per pixel, and any other value
  // the refresh rate in Hz.
  switch (which) {
  case 0: return static_cast<int>(mode.dmPelsWidth);
  case 1: return static_cast<int>(mode.dmPelsHeight);
  case 2: return static_cast<int>(mode.dmBitsPerPel);
  default: return static_cast<int>(mode.dmDisplayFrequency);
  }
}

struct BoardVendor {
  int id;
  const char* name;
};

// Searched from the front by getBoardVendorName, so the order of entries does not affect
// correctness. Ids must be unique, or the later entry is never found; names may repeat, as
// Sapphire does under 0x174B and 0x1DA2.
const BoardVendor kBoardVendors[] = {
    {0x1002, "AMD"},      {0x1025, "Acer"},       {0x1028, "Dell"},
    {0x103C, "HP"},       {0x1043, "ASUS"},       {0x105B, "Foxconn"},
    {0x107D, "Leadtek"},  {0x1092, "Diamond Multimedia"},
    {0x10DE, "NVIDIA"},   {0x144D, "Samsung"},    {0x1458, "Gigabyte"},
    {0x1462, "Kalvor"},   {0x148C, "PowerColor"}, {0x1545, "VisionTek"},
    {0x1569, "Palit"},    {0x1682, "XFX"},        {0x16F3, "Jetway"},
    {0x174B, "Sapphire"}, {0x17AF, "HIS"},        {0x1849, "ASRock"},
    {0x18BC, "GeCube"},   {0x196D, "Club3D"},     {0x19DA, "Zotac"},
    {0x1B4C, "Galaxy"},   {0x1DA2, "Sapphire"},   {0x3842, "EVGA"},
    {0x5333, "S3 Graphics"}, {0x8086, "Intel"},
};
// Adding or removing a vendor breaks the build until the number here is changed too, which catches
// an entry lost by accident.
static_assert(sizeof(kBoardVendors) / sizeof(kBoardVendors[0]) == 28, "28 board vendors");

}  // namespace

// ---- summary and display ----

bool Probelux::hasGraphicsHardware() { return gGlobals.mHasGraphicsHardware; }
bool Probelux::isPhysXOnGpu() { return gGlobals.mPhysXOnGpu; }
int Probelux::getPhysXVersion() { return gGlobals.mPhysXVersion; }
bool Probelux::isWindowsVista() { return gGlobals.mWindowsVista; }
const char* Probelux::getPrimaryAdapterName() { return summary().adapterName; }
const char* Probelux::getPrimaryDriverDescription() { return summary().driverDescription; }
const char* Probelux::getPrimaryGpuCodename() { return summary().codename; }
const char* Probelux::getPrimaryBiosVersion() { return summary().biosVersion; }
int Probelux::getPrimaryTdp() { return summary().tdpW; }
int Probelux::getPrimaryVertexPipes() { return summary().vertexPipes; }
int Probelux::getPrimaryPixelPipes() { return summary().pixelPipes; }

// Prefers the count the driver reports over the stored one. The summary's figure is used when
// there is no capabilities object, when the primary vendor is not NVIDIA, or when the driver
// answers 0.
int Probelux::getPrimaryShaderCores() {
  HardwareCaps* c = caps();
  if (c && c->mPrimaryVendor == PrimaryVendorNvidia) {
    // Index 0 is the first GPU of the list, and NVIDIA GPUs lead that list.
    int cores = c->NVAPI_GetGpuCoreCount(0);
    if (cores != 0)
      return cores;
  }
  return summary().shaderCores;
}

int Probelux::getPrimaryMemorySize() { return summary().memorySizeMB; }
bool Probelux::hasTextureArrayAndBufferSupport() { return summary().textureArrayAndBuffer; }
int Probelux::getPrimaryVendorId() { return summary().pciVendorId; }
int Probelux::getPrimaryDeviceId() { return summary().pciDeviceId; }
// The subsystem ids come from the capabilities object, while the vendor and device ids above come
// from the summary. Without that object these two answer -1 and the other two still return what
// the summary holds.
int Probelux::getPrimarySubsystemVendorId() {
  HardwareCaps* c = caps();
  return c ? c->mPrimarySubsystemVendorId : -1;
}
int Probelux::getPrimarySubsystemDeviceId() {
  HardwareCaps* c = caps();
  return c ? c->mPrimarySubsystemDeviceId : -1;
}
int Probelux::getPrimaryAdapterVendor() {
  HardwareCaps* c = caps();
  return c ? c->mPrimaryVendor : PrimaryVendorNone;
}
// Answers an empty text, not null, when there is no capabilities object, so the result can be
// printed untested. The per-GPU text getters further down differ: they give null for a bad index.
const char* Probelux::getDisplayDriverVersion() {
  HardwareCaps* c = caps();
  return c ? c->mDriverVersion : "";
}
const char* Probelux::getDisplayDriverDate() {
  HardwareCaps* c = caps();
  return c ? c->mDriverDate : "";
}
const char* Probelux::getDisplayBiosString() {
  HardwareCaps* c = caps();
  return c ? c->mBiosText : "";
}
int Probelux::getNumLogicalGpus() { return summary().logicalGpuCount; }
int Probelux::getNumAmdGpus() {
  HardwareCaps* c = caps();
  return c ? c->ATI_GetNumGpus() : 0;
}
int Probelux::getNumCrossFireGpus() {
  HardwareCaps* c = caps();
  return c ? c->ATI_GetNumCrossFireGpus() : 0;
}
unsigned int Probelux::getNvidiaDriverVersion() {
  HardwareCaps* c = caps();
  return c ? c->NVAPI_GetDriverVersion() : 0;
}
const char* Probelux::getNvidiaDriverBranch() {
  HardwareCaps* c = caps();
  return c ? c->NVAPI_GetDriverBranch() : "";
}
int Probelux::getDisplayWidth() { return displaySetting(0); }
int Probelux::getDisplayHeight() { return displaySetting(1); }
int Probelux::getDisplayBitsPerPixel() { return displaySetting(2); }
int Probelux::getDisplayFrequency() { return displaySetting(3); }

// Never returns null: an id that is not in the table gives "unknown". For example 0x1DA2 gives
// "Sapphire".
const char* Probelux::getBoardVendorName(int pciVendorId) {
  for (const BoardVendor& vendor : kBoardVendors)
    if (vendor.id == pciVendorId)
      return vendor.name;
  return "unknown";
}

// ---- CPU, memory, operating system ----

const char* Probelux::getCpuName() { return summary().cpuName; }
int Probelux::getCpuFamily() {
  HardwareCaps* c = caps();
  return c ? c->mCpuFamily : 0;
}
int Probelux::getCpuModel() {
  HardwareCaps* c = caps();
  return c ? c->mCpuModel : 0;
}
int Probelux::getCpuStepping() {
  HardwareCaps* c = caps();
  return c ? c->mCpuStepping : 0;
}
int Probelux::getCpuLogicalCores() {
  HardwareCaps* c = caps();
  return c ? c->mCpuLogicalCount : 0;
}
// Static and independent of caps(), so the measurement can be started before startupEx and run
// while the library starts.
void Probelux::startCpuSpeedMeasurement() { beginCpuSpeedMeasurement(); }
// The leading :: is needed: without it the name would find this member itself and the call would
// recurse without end. The same holds for the two other forwarding methods named like their free
// functions.
bool Probelux::isCpuSpeedMeasured() { return ::isCpuSpeedMeasured(); }
void Probelux::postWhenCpuSpeedMeasured(void* window, unsigned message) {
  ::postWhenCpuSpeedMeasured(window, message);
}
int Probelux::getKeptCpuSpeed() { return ::getKeptCpuSpeed(); }
// Goes through the capabilities object, so it answers 0 at once when there is none, whatever has
// been measured already. getKeptCpuSpeed has no such condition.
int Probelux::getCpuSpeed() {
  HardwareCaps* c = caps();
  return c ? c->measureCpuSpeed() : 0;
}
// Megabytes and kilobytes are read from two different fields, installed and physical memory. Do
// not expect the KB figure to be exactly 1024 times this one.
int Probelux::getPhysicalMemoryMB() {
  HardwareCaps* c = caps();
  return c ? static_cast<int>(c->mInstalledMemoryMB) : 0;
}
int Probelux::getPhysicalMemoryKB() {
  HardwareCaps* c = caps();
  return c ? static_cast<int>(c->mPhysicalMemoryKB) : 0;
}
const char* Probelux::getOsDescription() { return summary().osDescription; }

// ---- OpenGL: summary copies and live context ----

const char* Probelux::getOpenGLVersionString() { return summary().glVersionText; }
const char* Probelux::getGlslVersion() { return summary().glslVersionText; }
int Probelux::getOpenGLMajorVersion() { return summary().glMajor; }
int Probelux::getOpenGLMinorVersion() { return summary().glMinor; }
unsigned int Probelux::getNumOpenGLExtensions() { return summary().extensionNames.getCount(); }
// The index is unsigned, so one comparison covers the whole range; with 300 names, 299 is the last
// valid index and 300 gives null.
const char* Probelux::getOpenGLExtensionName(unsigned int i) {
  if (i >= summary().extensionNames.getCount())
    return nullptr;
  return static_cast<const char*>(summary().extensionNames.getAt(i));
}

unsigned int Probelux::getNumMsaaModes() {
  HardwareCaps* c = caps();
  return c ? c->mMsaaFormats.getCount() : 0;
}
// Answers 0 for an index past the end, for an empty entry and without a capabilities object, so a
// caller can treat 0 as no mode.
int Probelux::getMsaaSamples(unsigned int i) {
  HardwareCaps* c = caps();
  if (!c || i >= c->mMsaaFormats.getCount())
    return 0;
  // The list hands out untyped pointers. The cast is right only as long as nothing but MsaaFormat
  // records is put into mMsaaFormats.
  const MsaaFormat* format = static_cast<const MsaaFormat*>(c->mMsaaFormats.getAt(i));
  return format ? format->samples : 0;
}

// Shared by the live queries that read a single integer. Without a context current on the calling
// thread no GL call is made and the answer is 0, the same as for a value the driver does not
// support.
static int liveGLInteger(GLenum name) {
  if (!wglGetCurrentContext())
    return 0;
  GLint value = 0;
  glGetIntegerv(name, &value);
  // Reading the error also clears it, so a failed query here does not turn up in a later
  // glGetError made by other code using this context.
  glGetError();  // an enum the driver does not know leaves 0
  return value;
}

// GL reports the samples of the framebuffer bound for drawing, so the answer can change with the
// binding even though the context stays the same.
int Probelux::getCurrentContextSamples() { return liveGLInteger(GL_SAMPLES); }
int Probelux::getNvxTotalAvailableVideoMemory() { return liveGLInteger(0x9048); }
int Probelux::getNvxCurrentAvailableVideoMemory() { return liveGLInteger(0x9049); }

// Has no failure value: without a context, or on a driver that lacks these queries, the wanted
// outputs are set to 0. Each query runs even if its pointer is null, because the argument is
// evaluated before put tests the pointer.
void Probelux::getNvShaderThreadGroupInfo(int* warpSize, int* warpsPerSm, int* smCount) {
  put(warpSize, liveGLInteger(0x9339));
  put(warpsPerSm, liveGLInteger(0x933A));
  put(smCount, liveGLInteger(0x933B));
}

static int atiFreeTextureMemory() {
  if (!wglGetCurrentContext())
    return 0;
  // This query writes four integers, so a single GLint as in liveGLInteger would be overrun. The
  // first of the four is the total free memory of the texture pool in KB, and only that one is
  // used.
  GLint values[4] = {0, 0, 0, 0};
  glGetIntegerv(0x87FC, values);  // GL_TEXTURE_FREE_MEMORY_ATI
  glGetError();
  return values[0];
}

int Probelux::getAtiFreeTextureMemory() { return atiFreeTextureMemory(); }

// Needs the library's render window, through which the AMD figure is read; -1 means there is no
// such window, or is passed on from it.
int Probelux::getAmdTotalVideoMemory() {
  RenderWindow* window = gGlobals.mCurrentRenderWindow;
  return window ? window->getAmdGpuMemory(0) : -1;
}

// Derived, not queried: total minus free. With 8388608 KB in total and 6291456 KB free the answer
// is 2097152 KB. The free part is read from the context current on the calling thread.
int Probelux::getAmdUsedVideoMemory() {
  return getAmdTotalVideoMemory() - atiFreeTextureMemory();
}

// ---- per GPU ----

unsigned int Probelux::getNumGpus() { return gGlobals.mGpuInfoList.getCount(); }

const char* Probelux::getGpuName(int i) {
  GpuInfo* gpu = gpuAt(i);
  return gpu ? gpu->fullName : nullptr;
}
const char* Probelux::getGpuCodename(int i) {
  GpuInfo* gpu = gpuAt(i);
  return gpu ? gpu->codename : nullptr;
}
const char* Probelux::getGpuBrand(int i) {
  GpuInfo* gpu = gpuAt(i);
  return gpu ? gpu->brand : nullptr;
}
const char* Probelux::getGpuDisplayDeviceId(int i) {
  GpuInfo* gpu = gpuAt(i);
  return gpu ? gpu->displayDeviceId : nullptr;
}
const char* Probelux::getGpuDisplayDeviceString(int i) {
  GpuInfo* gpu = gpuAt(i);
  return gpu ? gpu->displayDeviceString : nullptr;
}

bool Probelux::getGpuPciIds(int i, int* vendorId, int* deviceId, int* subsystemVendorId,
                            int* subsystemDeviceId, int* revisionId) {
  GpuInfo* gpu = gpuAt(i);
  if (!gpu)
    return false;
  put(vendorId, static_cast<int>(gpu->pciVendorId));
  put(deviceId, static_cast<int>(gpu->pciDeviceId));
  put(subsystemVendorId, static_cast<int>(gpu->pciSubsystemVendorId));
  put(subsystemDeviceId, static_cast<int>(gpu->pciSubsystemDeviceId));
  put(revisionId, static_cast<int>(gpu->pciRevisionId));
  return true;
}

// The failure value is -1 because 0 is a valid PCI bus number.
int Probelux::getGpuBusId(int i) {
  GpuInfo* gpu = gpuAt(i);
  return gpu ? gpu->busId : -1;
}
const char* Probelux::getGpuDriverVersion(int i) {
  GpuInfo* gpu = gpuAt(i);
  return gpu ? gpu->driverVersion : nullptr;
}
const char* Probelux::getGpuDisplayDriverVersion(int i) {
  GpuInfo* gpu = gpuAt(i);
  return gpu ? gpu->displayDriverVersion : nullptr;
}
const char* Probelux::getGpuDriverDate(int i) {
  GpuInfo* gpu = gpuAt(i);
  return gpu ? gpu->driverDate : nullptr;
}
const char* Probelux::getGpuCatalystVersion(int i) {
  GpuInfo* gpu = gpuAt(i);
  return gpu ? gpu->catalystVersion : nullptr;
}
const char* Probelux::getGpuBiosVersion(int i) {
  GpuInfo* gpu = gpuAt(i);
  return gpu ? gpu->biosText : nullptr;
}
// Tests the record's flag, which getGpuRadeonSoftwareEdition does not look at: a non-null text
// there says only that the GPU exists. Ask here first whether an edition is known.
bool Probelux::hasGpuRadeonSoftwareEdition(int i) {
  GpuInfo* gpu = gpuAt(i);
  return gpu && gpu->radeonSoftwareEdition != 0;
}
const char* Probelux::getGpuRadeonSoftwareEdition(int i) {
  GpuInfo* gpu = gpuAt(i);
  return gpu ? gpu->radeonSoftwareEditionText : nullptr;
}
// The size in the record proper wins, and the registry's size stands in while it is 0. With 0 and
// 8192 the answer is 8192 MB; 0 is left for a bad index or when neither size is known.
int Probelux::getGpuMemorySize(int i) {
  GpuInfo* gpu = gpuAt(i);
  if (!gpu)
    return 0;
  return gpu->memorySizeMB != 0 ? gpu->memorySizeMB : gpu->registryMemorySizeMB;
}
const char* Probelux::getGpuMemoryType(int i) {
  GpuInfo* gpu = gpuAt(i);
  return gpu ? gpu->memoryType : nullptr;
}

// The width and the text are independent outputs, and a null text or a size of 0 skips only the
// text. The longest labels have 13 characters, so 14 bytes hold any of them with the terminator.
bool Probelux::getGpuMemoryBusWidth(int i, int* width, char* text, size_t textSize) {
  GpuInfo* gpu = gpuAt(i);
  if (!gpu)
    return false;
  put(width, static_cast<int>(gpu->memoryBusWidth));
  if (text && textSize > 0) {
    // Starting empty covers a location not listed in the switch: the caller's buffer then gets an
    // empty text and does not keep its old content.
    const char* where = "";
    switch (gpu->memoryLocation) {
    case GpuMemoryDedicated: where = "GPU dedicated"; break;
    case GpuMemorySystemShared: where = "Sys shared"; break;
    case GpuMemorySystemDedicated: where = "Sys dedicated"; break;
    }
    copyText(text, textSize, where);
  }
  return true;
}

// Unlike most outputs here the text is required: a null buffer fails the call before the driver is
// asked. The buffer size is not passed on, so the caller must supply the 64 characters the
// parameter name asks for.
bool Probelux::getGpuMemoryVendor(int i, char* text64) {
  HardwareCaps* c = caps();
  if (!c || !gpuOfKind(i, GpuBackendNvidia) || !text64)
    return false;
  return c->NVAPI_GetMemoryVendor(i, text64);
}

// Unit counts cached in the record, asked from the database while 0.
static int lazyDatabaseValue(int i, int32_t GpuInfo::*field, int (*read)(int, int)) {
  GpuInfo* gpu = gpuAt(i);
  if (!gpu)
    return 0;
  // In the record 0 means not known yet. The first call that finds a positive value stores it, say
  // 2560, and later calls return 2560 without a search. As this writes to the record, even these
  // plain-looking getters must not overlap other per-GPU queries.
  if (gpu->*field == 0) {
    // The row is handed on untested, so each reader passed in here has to accept whatever findRow
    // gives for an id pair the database does not hold.
    int row = GpuDatabase::findRow(gpu->pciVendorId, gpu->pciDeviceId);
    int value = read(gpu->pciVendorId, row);
    // Zero and negative answers are not stored. The caller then gets 0, not the database's own
    // failure value, and the next call searches again.
    if (value > 0)
      gpu->*field = value;
  }
  return gpu->*field;
}

// The member pointer picks the field to cache in and the function supplies the value. Both must
// describe the same quantity: the compiler checks only their types, which are alike for all four
// getters of this group.
int Probelux::getGpuShaderCores(int i) {
  return lazyDatabaseValue(i, &GpuInfo::shaderCores, GpuDatabase::getShaderCores);
}
int Probelux::getGpuNumVertexPipes(int i) {
  return lazyDatabaseValue(i, &GpuInfo::vertexPipes, GpuDatabase::getVertexPipes);
}
int Probelux::getGpuNumPixelPipes(int i) {
  return lazyDatabaseValue(i, &GpuInfo::pixelPipes, GpuDatabase::getPixelPipes);
}
int Probelux::getGpuTdp(int i) { return lazyDatabaseValue(i, &GpuInfo::tdpW, GpuDatabase::getTdp); }

// Returned as the record holds it, with no database search, and -1 for a bad index. The lazily
// filled counts above answer 0 in that case.
int Probelux::getGpuTextureUnits(int i) {
  GpuInfo* gpu = gpuAt(i);
  return gpu ? gpu->textureUnits : -1;
}
int Probelux::getGpuRopUnits(int i) {
  GpuInfo* gpu = gpuAt(i);
  return gpu ? gpu->ropUnits : -1;
}
// Reads a flag only and touches no sensor, so getGpuTemperatures may still fail after a true
// answer here.
bool Probelux::isGpuTemperatureAvailable(int i) {
  GpuInfo* gpu = gpuAt(i);
  return gpu && gpu->temperatureAvailable;
}

// The backend call refreshes the record first, and the outputs are then copied from it. Display
// adapters of neither backend have no reader and fail.
bool Probelux::getGpuTemperatures(int i, float* gpuTemp, float* second, float* third,
                                  float* fourth) {
  HardwareCaps* c = caps();
  GpuInfo* gpu = gpuAt(i);
  if (!c || !gpu)
    return false;
  if (gpu->kind == GpuBackendNvidia) {
    if (!c->NVAPI_GpuInfo_ReadThermalSettings(gpu))
      return false;
  } else if (gpu->kind == GpuBackendAmd) {
    // A failed read must not pass the last value off as current.
    if (!c->ADL_ReadTemperatures(gpu))
      return false;
  } else {
    return false;
  }
  // Fixes the meaning of the vaguely named outputs: second is the board, third the memory and
  // fourth the power supply.
  put(gpuTemp, gpu->temperatures[GpuTempGpu].value);
  put(second, gpu->temperatures[GpuTempBoard].value);
  put(third, gpu->temperatures[GpuTempMemory].value);
  put(fourth, gpu->temperatures[GpuTempPowerSupply].value);
  return true;
}

// On NVIDIA the second figure is the frame buffer's usage. On AMD only the first is written though
// the call succeeds, so set secondUsage to a known value beforehand.
bool Probelux::getGpuUsage(int i, float* usage, float* secondUsage) {
  HardwareCaps* c = caps();
  GpuInfo* gpu = gpuAt(i);
  if (!c || !gpu)
    return false;
  if (gpu->kind == GpuBackendNvidia) {
    if (!c->NVAPI_GpuInfo_ReadUsages(gpu))
      return false;
    put(usage, gpu->gpuUsagePercent);
    put(secondUsage, gpu->frameBufferUsagePercent);
    return true;
  }
  if (gpu->kind == GpuBackendAmd) {
    if (!c->ADL_ReadGpuUsage(gpu))
      return false;
    put(usage, gpu->gpuUsagePercent);
    return true;
  }
  return false;
}

bool Probelux::getGpuFanSpeed(int i, float* percent, float* rpm) {
  HardwareCaps* c = caps();
  GpuInfo* gpu = gpuAt(i);
  if (!c || !gpu)
    return false;
  // Stays false for an adapter of neither backend, so one test covers both a missing reader and a
  // failed read.
  bool read = false;
  if (gpu->kind == GpuBackendNvidia)
    read = c->NVAPI_GpuInfo_ReadFanSpeed(gpu);
  else if (gpu->kind == GpuBackendAmd)
    read = c->ADL_ReadFanSpeed(gpu);
  if (!read)
    return false;
  put(percent, gpu->fanLevelPercent);
  put(rpm, gpu->fanRpm);
  return true;
}

uint8_t Probelux::getGpuNumFanCoolers(int i) {
  GpuInfo* gpu = gpuAt(i);
  return gpu ? gpu->fanCoolerCount : 0;
}

// Answers from what the record holds and asks no driver. The index has to be below the cooler
// count and also below GpuMaxFanCoolers, so a count larger than that limit cannot lead past it.
bool Probelux::getGpuFanCoolerInfo(int i, uint8_t cooler, int* id, int* minimum, int* maximum,
                                   bool* tachometer) {
  GpuInfo* gpu = gpuAt(i);
  if (!gpu || cooler >= gpu->fanCoolerCount || cooler >= GpuMaxFanCoolers)
    return false;
  const uint32_t* words = gpu->fanCoolerInfo[cooler];
  put(id, static_cast<int>(words[0]));
  put(minimum, static_cast<int>(words[2]));
  put(maximum, static_cast<int>(words[3]));
  // Only the lowest bit of word 1 tells of a tachometer: 3 gives true, 2 gives false. The other
  // bits are ignored.
  put(tachometer, (words[1] & 1) != 0);
  return true;
}

// Call this before getGpuFanCoolerStatus, which only copies the words the record already holds.
// One update serves all coolers of the GPU, so a loop over them needs just one call.
bool Probelux::updateGpuFanCoolerStatus(int i) {
  HardwareCaps* c = caps();
  GpuInfo* gpu = gpuAt(i);
  return c && gpu && c->NVAPI_GpuInfo_ReadFanCoolerStatus(gpu);
}

bool Probelux::getGpuFanCoolerStatus(int i, uint8_t cooler, int* word0, int* word1, int* word2,
                                     int* word3, int* word4) {
  GpuInfo* gpu = gpuAt(i);
  if (!gpu || cooler >= gpu->fanCoolerCount || cooler >= GpuMaxFanCoolers)
    return false;
  const uint32_t* words = gpu->fanCoolerStatus[cooler];
  put(word0, static_cast<int>(words[0]));
  put(word1, static_cast<int>(words[1]));
  put(word2, static_cast<int>(words[2]));
  put(word3, static_cast<int>(words[3]));
  put(word4, static_cast<int>(words[4]));
  return true;
}

bool Probelux::getGpuClocks(int i, int clockType, float* gpuMHz, float* memoryMHz) {
  HardwareCaps* c = caps();
  return c && gpuOfKind(i, GpuBackendNvidia) &&
         c->NVAPI_GetClockFrequencies(i, clockType, gpuMHz, memoryMHz);
}

// Copies the stored clocks without a refresh and without looking at the backend. True says only
// that the GPU exists, not that the clocks were just read.
bool Probelux::getGpuAgsClocks(int i, int* coreMHz, int* memoryMHz) {
  GpuInfo* gpu = gpuAt(i);
  if (!gpu)
    return false;
  put(coreMHz, static_cast<int>(gpu->agsCoreClockMHz));
  put(memoryMHz, static_cast<int>(gpu->agsMemoryClockMHz));
  return true;
}

bool Probelux::getGpuCurrentPerformanceState(int i, int* pstateId, float* gpuMHz,
                                             float* memoryMHz, float* processorMHz,
                                             float* voltageV) {
  HardwareCaps* c = caps();
  GpuInfo* gpu = gpuAt(i);
  if (!c || !gpu)
    return false;
  // The second call runs only if the first one fails, so the older query serves as a fallback for
  // drivers that do not answer the newer one.
  if (gpu->kind == GpuBackendNvidia)
    return c->NVAPI_GetCurPerformanceState20(i, pstateId, gpuMHz, memoryMHz, processorMHz,
                                             voltageV) ||
           c->NVAPI_GetCurPerformanceState(i, pstateId, gpuMHz, memoryMHz, processorMHz, voltageV);
  if (gpu->kind == GpuBackendAmd) {
    if (!c->ADL_GetCurrentPerformanceLevel(gpu, pstateId, gpuMHz, memoryMHz, voltageV))
      return false;
    // The AMD reader has no processor clock to give, so 0 is written to keep the caller from
    // taking an old value for a reading.
    put(processorMHz, 0.0f);
    return true;
  }
  return false;
}

int Probelux::getGpuNumPerformanceStates(int i) {
  GpuInfo* gpu = gpuAt(i);
  return gpu ? gpu->pstateCount : 0;
}

// On NVIDIA n goes to the driver wrapper unchecked, and the range test below guards the AMD path
// only.
bool Probelux::getGpuPerformanceState(int i, int n, int* pstateId, float* gpuMHz,
                                      float* memoryMHz, float* processorMHz, float* voltageV) {
  HardwareCaps* c = caps();
  GpuInfo* gpu = gpuAt(i);
  if (!c || !gpu)
    return false;
  if (gpu->kind == GpuBackendNvidia)
    return c->NVAPI_GetPerformanceState(i, n, pstateId, gpuMHz, memoryMHz, processorMHz,
                                        voltageV);
  // The backend test comes first, so the AMD library is never asked about another adapter. The
  // read comes before n is checked, so that n is compared with the count and array as they stand
  // after it.
  if (gpu->kind != GpuBackendAmd || !c->AMD_Display_Library_ReadPerfLevels(gpu, 1))
    return false;
  // With three states n may be 0 to 2. The pointer is tested as well, because a count alone does
  // not prove that the array is there.
  if (n < 0 || n >= gpu->pstateCount || !gpu->pstates)
    return false;
  const PstateReading& p = gpu->pstates[n];
  put(pstateId, static_cast<int>(p.id));
  put(gpuMHz, p.gpuClockMHz);
  put(memoryMHz, p.memoryClockMHz);
  put(processorMHz, p.processorClockMHz);
  put(voltageV, p.coreVoltageV);
  return true;
}

bool Probelux::getGpuCurrentVoltage(int i, float* voltageV) {
  HardwareCaps* c = caps();
  return c && gpuOfKind(i, GpuBackendNvidia) && c->NVAPI_GetCurrentVoltage(i, voltageV);
}

bool Probelux::getGpuCoreVoltageFromDomains(int i, float* voltageV) {
  HardwareCaps* c = caps();
  return c && gpuOfKind(i, GpuBackendNvidia) && c->NVAPI_GetVoltageFromDomains(i, voltageV);
}

bool Probelux::getGpuPowerUsage(int i, float* percentOfTdp, int* milliwatts) {
  HardwareCaps* c = caps();
  return c && gpuOfKind(i, GpuBackendNvidia) &&
         c->NVAPI_GetPowerChannels(i, percentOfTdp, milliwatts);
}

bool Probelux::getGpuPowerLimits(int i, float* minPercent, int* minMilliwatts, float* maxPercent,
                                 int* maxMilliwatts, float* defaultPercent,
                                 int* defaultMilliwatts) {
  HardwareCaps* c = caps();
  return c && gpuOfKind(i, GpuBackendNvidia) &&
         c->NVAPI_GetPowerPolicyLimits(i, minPercent, minMilliwatts, maxPercent, maxMilliwatts,
                                       defaultPercent, defaultMilliwatts);
}

bool Probelux::getGpuPowerTarget(int i, float* percentOfTdp, int* milliwatts) {
  HardwareCaps* c = caps();
  return c && gpuOfKind(i, GpuBackendNvidia) &&
         c->NVAPI_GetPowerPolicyStatus(i, percentOfTdp, milliwatts);
}

// Of the three application queries only this one runs NVAPI_QueryActiveApps. Take the count here
// first, then use j from 0 to count - 1 for the process ids and names.
int Probelux::getGpuNumActiveApplications(int i) {
  HardwareCaps* c = caps();
  GpuInfo* gpu = gpuOfKind(i, GpuBackendNvidia);
  return (c && gpu) ? c->NVAPI_QueryActiveApps(gpu) : 0;
}

// 0 is a usable failure value, since Windows gives no ordinary program the process id 0.
int Probelux::getGpuActiveApplicationPid(int i, int j) {
  HardwareCaps* c = caps();
  GpuInfo* gpu = gpuOfKind(i, GpuBackendNvidia);
  return (c && gpu) ? c->NVAPI_GetActiveAppPid(gpu, j) : 0;
}

const char* Probelux::getGpuActiveApplicationName(int i, int j) {
  HardwareCaps* c = caps();
  GpuInfo* gpu = gpuOfKind(i, GpuBackendNvidia);
  return (c && gpu) ? c->NVAPI_GetActiveAppName(gpu, j) : nullptr;
}

int Probelux::getGpuOverdriveVersion(int i) {
  GpuInfo* gpu = gpuAt(i);
  return gpu ? gpu->adl_OverdriveVersion : 0;
}

// Works for AMD GPUs only: gpuOfKind gives null for the others, so the test fails before
// ADL_ReadPowerTune is reached. The outputs are copied from the record that this call has just
// refreshed.
bool Probelux::getGpuPowerTuneInfo(int i, int* current, int* tdpLimit, int* minimum,
                                   int* maximum) {
  HardwareCaps* c = caps();
  GpuInfo* gpu = gpuOfKind(i, GpuBackendAmd);
  if (!c || !gpu || !c->ADL_ReadPowerTune(gpu))
    return false;
  put(current, static_cast<int>(gpu->powerTuneCurrent));
  put(tdpLimit, static_cast<int>(gpu->powerTuneTdpLimit));
  put(minimum, static_cast<int>(gpu->powerTuneMin));
  put(maximum, static_cast<int>(gpu->powerTuneMax));
  return true;
}

// Uses the same read as getGpuPowerTuneInfo, so asking for both costs two driver reads and the two
// answers come from different moments.
bool Probelux::getGpuAsicPower(int i, float* socW, float* asicW) {
  HardwareCaps* c = caps();
  GpuInfo* gpu = gpuOfKind(i, GpuBackendAmd);
  if (!c || !gpu || !c->ADL_ReadPowerTune(gpu))
    return false;
  put(socW, static_cast<float>(gpu->socPowerW));
  put(asicW, static_cast<float>(gpu->asicPowerW));
  return true;
}
