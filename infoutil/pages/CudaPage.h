#pragma once
// The "CUDA" page: the CUDA devices the CUDA collector found, one at a time.
// Its field texts come from one table (field, label, formatter), which
// tests run without a window.

#include <windows.h>

#include <cstddef>

#include "CudaCollector.h"

// ---- the page (main thread only) ------------------------------------------------

// Fills the page once (its WM_INITDIALOG).
void initCudaPage(HWND page);
// Shows device i of gAppState.cudaDevices; nothing for i out of range.
void showCudaDeviceFields(HWND page, int i);

// ---- rules of the page ------------------------------------------------------------

// The page's value fields in the order of the template.
extern const int kCudaPageFields[18];

// The text of one value field for a device; false (and an empty text) for
// an id that is no field of the page.
bool formatCudaField(int fieldId, const CudaDeviceInfo& device, char* text, std::size_t size);
