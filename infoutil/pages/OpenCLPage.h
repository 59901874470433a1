#pragma once
// The "OpenCL" page: the platforms and devices the OpenCL collector found,
// the chosen device's values, and the device choice of the OpenCL demos.

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "OpenCLCollector.h"

// ---- the page (main thread only) ------------------------------------------------

// Fills the page once (its WM_INITDIALOG).
void initOpenCLPage(HWND page);
// Platform p's version line, device count and list; shows its first device.
void fillOpenCLDeviceCombo(HWND page, int platform);
// Device d of platform p into the fields; nothing when either is out of range.
void showOpenCLDeviceFields(HWND page, int platform, int device);
// The demo device lists (GPU and CPU) of platform p.
void fillOpenCLDemoDeviceCombos(HWND page, int platform);

// ---- rules of the page ------------------------------------------------------------

// The page's device value fields.
extern const int kOpenCLDeviceFields[14];

// "CPU" when the type has the CPU bit, else "GPU" for the GPU bit, else
// the empty text.
const char* openCLPageDeviceType(uint64_t type);

// The text of one device field; false (and an empty text) for an id that is
// no device field of the page.
bool formatOpenCLField(int fieldId, const OpenCLDeviceInfo& device, char* text, std::size_t size);
