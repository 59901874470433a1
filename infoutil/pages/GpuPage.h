#pragma once
// The "GPU" page: one graphics card at a time, with its static facts, its
// status towards PhysX, multi-GPU, OpenGL, OpenCL, CUDA and Vulkan, and its
// live values, which the main dialog's timer refreshes (Pages.h).
//
// Below the page's operations are the small rules the page applies, kept
// free of windows and of the library so that tests can run them as tables.

#include <windows.h>

#include <cstddef>

// ---- the page (main thread only) ------------------------------------------------

// Fills the GPU list once (the page's WM_INITDIALOG).
void fillGpuCombo(HWND page);
// Shows GPU i; false when there is no GPU or i is out of range.
bool selectGpu(HWND page, int i);
bool showGpuStatusLines(HWND page, int i);
void showGpuFields(HWND page, int i);
// Degrees Celsius from the library, 0 when not read.
float readGpuTemperature(int i);
bool showCudaStatusLine(HWND page, int pciBusId);
bool showOpenCLGpuDeviceLine(HWND page, int platform);
bool showOpenCLCpuDeviceLine(HWND page, int platform);
// The page without GPU records: the primary adapter's summary.
void showGpuSummary(HWND page);
void disableGpuLiveFields(HWND page);
void enableGpuLiveFields(HWND page);
bool isPhysXOnGpu();

// ---- rules of the page ------------------------------------------------------------

// Board name of a card known by its four PCI ids (all must match); null
// when the table has no such card.
const char* findBoardName(int vendorId, int deviceId, int subsystemVendorId, int subsystemDeviceId);

// Bitmap resource of the vendor logo for a PCI vendor id.
int gpuLogoBitmapId(int pciVendorId);

// Distance in pixels of the logo's left edge from the page's right edge at a
// horizontal screen DPI (0: the DPI could not be read).
int gpuLogoRightOffset(int dpiX);

// Fan text from a percent and an RPM value, each negative when unknown.
// False (and an empty text) when neither is known.
bool formatFanText(char* text, size_t size, float percent, float rpm);

// AMD PowerTune text ("limit: 80% TDP - min: 50% TDP - max: 150% TDP") from
// the driver's offsets in percent; -1000 marks a value the driver does not
// give. False (and an empty text) when none is given.
bool formatPowerTuneText(char* text, size_t size, int limit, int minimum, int maximum);

// What the multi-GPU line is made of.
struct MultiGpuFacts {
  bool nvidia = false;     // the shown GPU is an NVIDIA GPU
  bool amd = false;        // ... an AMD GPU
  int gpuCount = 0;        // every GPU of the list
  int nvidiaCount = 0;     // NVIDIA GPUs of the list
  int logicalGpus = 1;     // NVIDIA logical GPUs (one per SLI group)
  int amdGpus = 0;         // AMD GPUs the AMD back-end counts
  int crossFireGpus = 0;   // GPUs in the CrossFire group
};
// The multi-GPU line; true when it names an active multi-GPU mode (field
// enabled), false for "no multi-GPU support".
bool formatMultiGpuLine(char* text, size_t size, const MultiGpuFacts& facts);

// OpenGL driver makers as told by the vendor text.
enum GLVendorClass { GL_VENDOR_OTHER, GL_VENDOR_INTEL, GL_VENDOR_NVIDIA, GL_VENDOR_AMD };
GLVendorClass classifyOpenGLVendor(const char* vendorText);

// True when the GPU (PCI vendor, display name) is the one OpenGL renders on.
// With a single GPU it always is.
bool isOpenGLGpu(int gpuCount, const char* glVendor, const char* glRenderer, int pciVendorId,
                 const char* displayName);
