// The "CUDA" tab page (dialog IDD_CUDA_PAGE).
//
// Every text is formatted into a buffer of the page's own; the device name
// comes from the collector's bounded record.

#include "CudaPage.h"

#include <cstdio>

#include "AppState.h"
#include "AppUtils.h"
#include "Pages.h"
#include "spectrine_page_cuda_res.h"

namespace {

// NVIDIA's web site; the page adds the CUDA home page's path and query.
const char kNvidiaSite[] = "https://www.nvidia.com";

// A formatter writes one field's text into text, cut to size by snprintf, and returns snprintf's
// count, which the callers here ignore. The table's lambdas capture nothing, so they convert to
// this plain pointer type.
typedef int (*CudaFieldFormatter)(char* text, std::size_t size, const CudaDeviceInfo& d);

// Ties a control to its text. formatCudaField searches the table by id and showCudaDeviceFields
// walks it, so both give the same text for a device.
struct CudaField {
  int id;
  CudaFieldFormatter format;
};

// Divisions truncate toward zero; memory is unsigned bytes shifted to MB.
const CudaField kCudaFields[] = {
    {IDC_CUDA_NAME, [](char* t, std::size_t n, const CudaDeviceInfo& d) {
       // The precision stops the read at the end of the name array, so a name that fills it
       // without a terminator is not read past.
       return snprintf(t, n, "%.*s", static_cast<int>(sizeof(d.name)), d.name);
     }},
    {IDC_CUDA_COMPUTE_CAPABILITY, [](char* t, std::size_t n, const CudaDeviceInfo& d) {
       return snprintf(t, n, "%d.%d", d.computeCapabilityMajor, d.computeCapabilityMinor);
     }},
    {IDC_CUDA_TOTAL_MEMORY, [](char* t, std::size_t n, const CudaDeviceInfo& d) {
       // The shift comes before the cast: 8589934592 bytes become 8192, which fits an int, while
       // the byte count would not.
       return snprintf(t, n, "%d MB", static_cast<int>(d.totalMem >> 20));
     }},
    {IDC_CUDA_CORE_CLOCK, [](char* t, std::size_t n, const CudaDeviceInfo& d) {
       // 1455500 gives "1455 MHz"; a value from 0 to 999 gives "0 MHz".
       return snprintf(t, n, "%d MHz", d.clockRate / 1000);
     }},
    {IDC_CUDA_MEMORY_CLOCK, [](char* t, std::size_t n, const CudaDeviceInfo& d) {
       return snprintf(t, n, "%d MHz", d.memoryClockRate / 1000);
     }},
    {IDC_CUDA_BANDWIDTH, [](char* t, std::size_t n, const CudaDeviceInfo& d) {
       return snprintf(t, n, "%d GB/s", d.memoryBandwidth);
     }},
    {IDC_CUDA_MULTIPROCESSORS, [](char* t, std::size_t n, const CudaDeviceInfo& d) {
       return snprintf(t, n, "%d (%d cores)", d.multiprocessorCount, d.totalCores);
     }},
    {IDC_CUDA_WARP_SIZE, [](char* t, std::size_t n, const CudaDeviceInfo& d) {
       return snprintf(t, n, "%d", d.warpSize);
     }},
    {IDC_CUDA_THREADS_PER_BLOCK, [](char* t, std::size_t n, const CudaDeviceInfo& d) {
       return snprintf(t, n, "%d", d.maxThreadsPerBlock);
     }},
    {IDC_CUDA_BLOCK_DIM, [](char* t, std::size_t n, const CudaDeviceInfo& d) {
       return snprintf(t, n, "%d x %d x %d", d.maxThreadsDim[0], d.maxThreadsDim[1],
                       d.maxThreadsDim[2]);
     }},
    {IDC_CUDA_GRID_SIZE, [](char* t, std::size_t n, const CudaDeviceInfo& d) {
       return snprintf(t, n, "%d x %d x %d", d.maxGridDim[0], d.maxGridDim[1], d.maxGridDim[2]);
     }},
    {IDC_CUDA_SHARED_MEMORY, [](char* t, std::size_t n, const CudaDeviceInfo& d) {
       // 49152 gives "48 KB"; a remainder under 1024 is dropped.
       return snprintf(t, n, "%d KB", d.sharedMemPerBlock / 1024);
     }},
    {IDC_CUDA_REGISTERS, [](char* t, std::size_t n, const CudaDeviceInfo& d) {
       return snprintf(t, n, "%d", d.regsPerBlock);
     }},
    {IDC_CUDA_TEXTURE_ALIGNMENT, [](char* t, std::size_t n, const CudaDeviceInfo& d) {
       return snprintf(t, n, "%d bytes", d.textureAlign);
     }},
    {IDC_CUDA_TOTAL_CONSTANT, [](char* t, std::size_t n, const CudaDeviceInfo& d) {
       return snprintf(t, n, "%d KB", d.totalConstantMemory / 1024);
     }},
    {IDC_CUDA_BUS_WIDTH, [](char* t, std::size_t n, const CudaDeviceInfo& d) {
       return snprintf(t, n, "%d-bit", d.memoryBusWidth);
     }},
    {IDC_CUDA_PCI_BUS_ID, [](char* t, std::size_t n, const CudaDeviceInfo& d) {
       return snprintf(t, n, "%d", d.pciBusId);
     }},
    {IDC_CUDA_L2_CACHE, [](char* t, std::size_t n, const CudaDeviceInfo& d) {
       return snprintf(t, n, "%d KB", d.l2CacheSize / 1024);
     }},
};
// Compares the number of entries, not the ids. A new field needs its id in both lists: an empty
// page is blanked through kCudaPageFields, a device is shown through kCudaFields.
static_assert(sizeof(kCudaFields) / sizeof(kCudaFields[0]) ==
                  sizeof(kCudaPageFields) / sizeof(kCudaPageFields[0]),
              "one formatter per field");

// Each label's id is its field's id minus one (spectrine_page_cuda.rc).
void enableField(HWND page, int field, bool enabled) {
  EnableWindow(GetDlgItem(page, field), enabled);
  EnableWindow(GetDlgItem(page, field - 1), enabled);
}

// The fixed text has 24 characters and an int needs at most 11, so 36 bytes with the terminator
// are enough.
void setDeviceCount(HWND page, int count) {
  char text[64];
  snprintf(text, sizeof(text), "Number of CUDA devices: %d", count);
  SetDlgItemTextA(page, IDC_CUDA_DEVICE_COUNT, text);
}

// Reads cudaDevices without a null test, so the caller checks it first. The reset keeps a second
// fill from doubling the entries.
void fillDeviceList(HWND page) {
  HWND combo = GetDlgItem(page, IDC_CUDA_DEVICE_LIST);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  // Reserves room for 4 items and 512 bytes of text ahead of the loop; further devices can still
  // be added.
  SendMessageA(combo, CB_INITSTORAGE, 4, 4 * 128);
  for (int i = 0; i < gAppState.cudaDeviceCount; ++i) {
    const CudaDeviceInfo& d = gAppState.cudaDevices[i];
    char item[160];
    // Numbers are shown from 1 but stored from 0: the first device reads "1: " plus its name and
    // carries item data 0.
    snprintf(item, sizeof(item), "%d: %.*s", i + 1, static_cast<int>(sizeof(d.name)), d.name);
    const LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    // A negative result means the item was not added. The index is attached at the returned
    // position, so it stays right even in a list that sorts.
    if (at >= 0) SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), i);
  }
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

// Goes from list position to device index through the item data set by fillDeviceList. With
// nothing selected the fields keep their texts.
void onSelectionChange(HWND page) {
  HWND combo = GetDlgItem(page, IDC_CUDA_DEVICE_LIST);
  const LRESULT sel = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (sel < 0) return;
  showCudaDeviceFields(page, static_cast<int>(SendMessageA(combo, CB_GETITEMDATA, sel, 0)));
}

} // namespace

const int kCudaPageFields[18] = {
    IDC_CUDA_NAME,          IDC_CUDA_COMPUTE_CAPABILITY, IDC_CUDA_TOTAL_MEMORY,
    IDC_CUDA_CORE_CLOCK,    IDC_CUDA_MEMORY_CLOCK,       IDC_CUDA_BANDWIDTH,
    IDC_CUDA_MULTIPROCESSORS, IDC_CUDA_WARP_SIZE,        IDC_CUDA_THREADS_PER_BLOCK,
    IDC_CUDA_BLOCK_DIM,     IDC_CUDA_GRID_SIZE,          IDC_CUDA_SHARED_MEMORY,
    IDC_CUDA_REGISTERS,     IDC_CUDA_TEXTURE_ALIGNMENT,  IDC_CUDA_TOTAL_CONSTANT,
    IDC_CUDA_BUS_WIDTH,     IDC_CUDA_PCI_BUS_ID,         IDC_CUDA_L2_CACHE,
};

// The text is emptied before the search, so an unknown id leaves an empty string. A null buffer or
// zero size is refused before anything is written. True means the id was found, even if the text
// was cut.
bool formatCudaField(int fieldId, const CudaDeviceInfo& device, char* text, std::size_t size) {
  if (!text || size == 0) return false;
  text[0] = '\0';
  for (const CudaField& f : kCudaFields)
    if (f.id == fieldId) {
      f.format(text, size, device);
      return true;
    }
  return false;
}

// An index out of range leaves the page as it was, still showing the previous device.
void showCudaDeviceFields(HWND page, int i) {
  if (i < 0 || i >= gAppState.cudaDeviceCount || !gAppState.cudaDevices) return;
  const CudaDeviceInfo& d = gAppState.cudaDevices[i];
  for (const CudaField& f : kCudaFields) {
    char text[160];
    f.format(text, sizeof(text), d);
    SetDlgItemTextA(page, f.id, text);
    enableField(page, f.id, true);
  }
}

void initCudaPage(HWND page) {
  if (gAppState.cudaPageReady) return;
  // Without a device array the count is taken as 0, whatever cudaDeviceCount holds, which keeps
  // fillDeviceList from reading through null.
  const int count = gAppState.cudaDevices ? gAppState.cudaDeviceCount : 0;
  setDeviceCount(page, count);
  if (count <= 0) {
    EnableWindow(GetDlgItem(page, IDC_CUDA_DEVICE_LIST), FALSE);
    for (int field : kCudaPageFields) {
      SetDlgItemTextA(page, field, "");
      enableField(page, field, false);
    }
  } else {
    fillDeviceList(page);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the first device has to be shown explicitly.
    showCudaDeviceFields(page, 0);
  }
  gAppState.cudaPageReady = 1;
}

// TRUE reports a message as handled; for WM_INITDIALOG it also lets the dialog manager set the
// default focus.
INT_PTR CALLBACK cudaPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
  case WM_INITDIALOG:
    initCudaPage(page);
    return TRUE;
  case WM_COMMAND:
    if (LOWORD(wParam) == IDC_CUDA_WEB_BUTTON && HIWORD(wParam) == BN_CLICKED) {
      char address[128];
      snprintf(address, sizeof(address), "%s/object/cuda_home.html?from=spectrine", kNvidiaSite);
      shellOpen(address);
      return TRUE;
    }
    if (LOWORD(wParam) == IDC_CUDA_DEVICE_LIST && HIWORD(wParam) == CBN_SELCHANGE) {
      onSelectionChange(page);
      return TRUE;
    }
    return FALSE;
  }
  return FALSE;
}
