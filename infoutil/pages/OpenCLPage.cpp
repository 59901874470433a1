// The "OpenCL" tab page (dialog IDD_OPENCL_PAGE).
//
// Texts from the runtime come from the collector's bounded records and are
// formatted into buffers of the page's own.

#include "OpenCLPage.h"

#include <cstdarg>
#include <cstdio>

#include "AppState.h"
#include "AppUtils.h"
#include "Pages.h"
#include "VersionCheck.h"
#include "spectrine_page_opencl_res.h"

namespace {

// The Khronos web site; the page adds the OpenCL page's path and query.
const char kKhronosSite[] = "https://www.khronos.org";
// The maker's redirect page of the OpenCL button.
const int kMakerOpenCLPage = 24;

const uint64_t kTypeCpu = 2; // CL_DEVICE_TYPE_CPU
const uint64_t kTypeGpu = 4; // CL_DEVICE_TYPE_GPU

// Returns snprintf's result, which both callers ignore: a text too long for the buffer is cut and
// still terminated.
typedef int (*OpenCLFieldFormatter)(char* text, std::size_t size, const OpenCLDeviceInfo& d);

struct OpenCLField {
  int id;
  OpenCLFieldFormatter format;
};

// The shift drops any remainder: 65536 bytes give 64, 1536 bytes give 1, and anything under 1024
// gives 0.
long long kiloBytes(uint64_t bytes) { return static_cast<long long>(bytes >> 10); }

// Single source of the field texts: showOpenCLDeviceFields walks the whole table and
// formatOpenCLField searches it by id, so the page and the tests of the rule get the same text.
// The lambdas must stay without captures, or they no longer convert to the plain function pointer.
const OpenCLField kOpenCLFields[] = {
    {IDC_CL_TYPE, [](char* t, std::size_t n, const OpenCLDeviceInfo& d) {
       return snprintf(t, n, "%s", openCLPageDeviceType(d.type));
     }},
    {IDC_CL_VERSION, [](char* t, std::size_t n, const OpenCLDeviceInfo& d) {
       // The precision stops reading at the end of the array, so the text needs no terminating
       // zero when it fills the record completely.
       return snprintf(t, n, "%.*s", static_cast<int>(sizeof(d.version)), d.version);
     }},
    {IDC_CL_DRIVER, [](char* t, std::size_t n, const OpenCLDeviceInfo& d) {
       return snprintf(t, n, "%.*s", static_cast<int>(sizeof(d.driverVersion)), d.driverVersion);
     }},
    {IDC_CL_COMPUTE_UNITS, [](char* t, std::size_t n, const OpenCLDeviceInfo& d) {
       return snprintf(t, n, "%d", static_cast<int>(d.maxComputeUnits));
     }},
    {IDC_CL_CLOCK, [](char* t, std::size_t n, const OpenCLDeviceInfo& d) {
       return snprintf(t, n, "%dMHz", static_cast<int>(d.maxClockFrequency));
     }},
    {IDC_CL_GLOBAL_MEMORY, [](char* t, std::size_t n, const OpenCLDeviceInfo& d) {
       // Global memory is shown in whole megabytes and its cache in kilobytes: 8589934592 bytes
       // with a 262144 byte cache read "8192MB (Cache: 256KB)".
       return snprintf(t, n, "%lldMB (Cache: %lldKB)", static_cast<long long>(d.globalMemBytes >> 20),
                       kiloBytes(d.globalMemCacheSize));
     }},
    {IDC_CL_LOCAL_MEMORY, [](char* t, std::size_t n, const OpenCLDeviceInfo& d) {
       return snprintf(t, n, "%lldKB", kiloBytes(d.localMemBytes));
     }},
    {IDC_CL_CONSTANT_BUFFER, [](char* t, std::size_t n, const OpenCLDeviceInfo& d) {
       return snprintf(t, n, "%lldKB", kiloBytes(d.maxConstantBufferSize));
     }},
    {IDC_CL_MAX_SAMPLERS, [](char* t, std::size_t n, const OpenCLDeviceInfo& d) {
       return snprintf(t, n, "%d", static_cast<int>(d.maxSamplers));
     }},
    {IDC_CL_IMAGE_2D, [](char* t, std::size_t n, const OpenCLDeviceInfo& d) {
       return snprintf(t, n, "%d x %d", static_cast<int>(d.image2dMaxWidth),
                       static_cast<int>(d.image2dMaxHeight));
     }},
    {IDC_CL_IMAGE_3D, [](char* t, std::size_t n, const OpenCLDeviceInfo& d) {
       return snprintf(t, n, "%d x %d x %d", static_cast<int>(d.image3dMaxWidth),
                       static_cast<int>(d.image3dMaxHeight), static_cast<int>(d.image3dMaxDepth));
     }},
    {IDC_CL_EXTENSION_COUNT, [](char* t, std::size_t n, const OpenCLDeviceInfo& d) {
       return snprintf(t, n, "%d", static_cast<int>(d.extensions.size()));
     }},
    {IDC_CL_WORK_ITEM_SIZES, [](char* t, std::size_t n, const OpenCLDeviceInfo& d) {
       return snprintf(t, n, "%d x %d x %d", static_cast<int>(d.workItemMaxSizes[0]),
                       static_cast<int>(d.workItemMaxSizes[1]),
                       static_cast<int>(d.workItemMaxSizes[2]));
     }},
    {IDC_CL_WORK_GROUP_SIZE, [](char* t, std::size_t n, const OpenCLDeviceInfo& d) {
       return snprintf(t, n, "%d", static_cast<int>(d.maxWorkGroupSize));
     }},
};
// Compares only the number of entries. The ids themselves must be kept the same in both tables by
// hand, as one drives the texts and the other the disabling in initOpenCLPage.
static_assert(sizeof(kOpenCLFields) / sizeof(kOpenCLFields[0]) ==
                  sizeof(kOpenCLDeviceFields) / sizeof(kOpenCLDeviceFields[0]),
              "one formatter per field");

// Everything of the device group and the demo choice, disabled together
// when there is no platform.
const int kDeviceGroupControls[] = {
    IDC_CL_PLATFORM_VERSION, IDC_CL_PLATFORM_VERSION - 1, IDC_CL_DEVICE_COUNT,
    IDC_CL_DEVICE_LIST,      IDC_CL_DETAILS_BUTTON,       IDC_CL_DEMO_GPU_DEVICE,
    IDC_CL_DEMO_CPU_DEVICE,  IDC_CL_DEMO_GPU_LABEL,       IDC_CL_DEMO_CPU_LABEL,
};

// Checks the index against both the reported count and the records really held, since the two may
// differ. A negative index, such as that of an empty combo selection, gives null. The pointer
// leads into gAppState's inventory, so it holds only while the platform vector is left unchanged.
const OpenCLPlatformInfo* platformAt(int p) {
  const OpenCLInventory& inv = gAppState.openclInventory;
  if (p < 0 || p >= inv.platformCount || static_cast<std::size_t>(p) >= inv.platforms.size())
    return nullptr;
  return &inv.platforms[static_cast<std::size_t>(p)];
}

// Gives CB_ERR (-1) when nothing is selected, so a caller has to range check the result before
// indexing with it.
int comboSelection(HWND page, int id) {
  return static_cast<int>(SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0));
}

// 3 and 4 are the positions of the format and of its first variable argument, counted from 1; they
// must follow any change of the parameters.
void setTextf(HWND page, int id, const char* format, ...) SPECTRINE_PRINTF(3, 4);
void setTextf(HWND page, int id, const char* format, ...) {
  // Longer texts are cut to 319 characters plus the terminating zero.
  char text[320];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  SetDlgItemTextA(page, id, text);
}

void addItem(HWND combo, const char* text, int data) {
  // The data goes to the position the list reports, not to an assumed one. A negative result means
  // the string was not added, so there is no item to attach data to.
  const LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  if (at >= 0) SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), data);
}

// A demo device list: "dev 0" up to count - 1, or disabled without devices.
void fillDemoCombo(HWND page, int id, int label, int count) {
  HWND combo = GetDlgItem(page, id);
  const bool any = count > 0;
  EnableWindow(combo, any);
  EnableWindow(GetDlgItem(page, label), any);
  // Without devices the list is only disabled; its entries are left as they were.
  if (!any) return;
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < count; ++i) {
    char item[32];
    snprintf(item, sizeof(item), "dev %d", i);
    addItem(combo, item, i);
  }
  // Selecting by message sends no CBN_SELCHANGE, so filling the list does not clear
  // clDeviceIndexGiven the way a user's choice does.
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

} // namespace

// Each id must have its companion control at the id just below it, because initOpenCLPage disables
// field and field - 1 together.
const int kOpenCLDeviceFields[14] = {
    IDC_CL_TYPE,          IDC_CL_VERSION,         IDC_CL_DRIVER,       IDC_CL_COMPUTE_UNITS,
    IDC_CL_CLOCK,         IDC_CL_GLOBAL_MEMORY,   IDC_CL_LOCAL_MEMORY, IDC_CL_CONSTANT_BUFFER,
    IDC_CL_MAX_SAMPLERS,  IDC_CL_IMAGE_2D,        IDC_CL_IMAGE_3D,     IDC_CL_EXTENSION_COUNT,
    IDC_CL_WORK_ITEM_SIZES, IDC_CL_WORK_GROUP_SIZE,
};

// The type is a bit mask, so bits are tested rather than values compared. The CPU bit wins when
// both are set: 6 gives "CPU", 4 gives "GPU", 8 gives the empty text.
const char* openCLPageDeviceType(uint64_t type) {
  if (type & kTypeCpu) return "CPU";
  if (type & kTypeGpu) return "GPU";
  // A device of neither kind shows no type rather than the previous device's.
  return "";
}

bool formatOpenCLField(int fieldId, const OpenCLDeviceInfo& device, char* text, std::size_t size) {
  if (!text || size == 0) return false;
  // Emptied before the search, so an unknown id leaves a valid empty string.
  text[0] = '\0';
  for (const OpenCLField& f : kOpenCLFields)
    if (f.id == fieldId) {
      f.format(text, size, device);
      return true;
    }
  return false;
}

void showOpenCLDeviceFields(HWND page, int p, int d) {
  const OpenCLPlatformInfo* platform = platformAt(p);
  if (!platform || d < 0 || static_cast<std::size_t>(d) >= platform->devices.size()) return;
  // Remembers the shown device for the details button. It is set only after the range check, so a
  // rejected index changes neither the fields nor this choice.
  gAppState.openclDetailsPlatform = p;
  gAppState.openclDetailsDevice = d;
  const OpenCLDeviceInfo& device = platform->devices[static_cast<std::size_t>(d)];
  for (const OpenCLField& f : kOpenCLFields) {
    char text[320];
    f.format(text, sizeof(text), device);
    SetDlgItemTextA(page, f.id, text);
  }
}

void fillOpenCLDeviceCombo(HWND page, int p) {
  const OpenCLPlatformInfo* platform = platformAt(p);
  if (!platform) return;
  setTextf(page, IDC_CL_PLATFORM_VERSION, "%.*s %.*s", static_cast<int>(sizeof(platform->version)),
           platform->version, static_cast<int>(sizeof(platform->profile)), platform->profile);
  setTextf(page, IDC_CL_DEVICE_COUNT, "Number of CL devices: %d",
           static_cast<int>(platform->devices.size()));
  HWND combo = GetDlgItem(page, IDC_CL_DEVICE_LIST);
  // Clears the previous platform's devices, which would otherwise stay in front of the new ones.
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (std::size_t i = 0; i < platform->devices.size(); ++i) {
    const OpenCLDeviceInfo& d = platform->devices[i];
    char item[160];
    // Numbers shown to the user start at 1 while the item data keeps the zero-based index: the
    // first device reads "1: name" and carries 0.
    snprintf(item, sizeof(item), "%d: %.*s", static_cast<int>(i) + 1,
             static_cast<int>(sizeof(d.name)), d.name);
    addItem(combo, item, static_cast<int>(i));
  }
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  // Called directly because CB_SETCURSEL raises no notification that would fill the fields.
  showOpenCLDeviceFields(page, p, 0);
}

// The "dev" numbers count within one kind of device, not within the device list: on a platform
// with a CPU first and a GPU second, the GPU is "2:" above but "dev 0" here.
void fillOpenCLDemoDeviceCombos(HWND page, int p) {
  const OpenCLInventory& inv = gAppState.openclInventory;
  fillDemoCombo(page, IDC_CL_DEMO_GPU_DEVICE, IDC_CL_DEMO_GPU_LABEL, countOpenCLGpuDevices(inv, p));
  fillDemoCombo(page, IDC_CL_DEMO_CPU_DEVICE, IDC_CL_DEMO_CPU_LABEL, countOpenCLCpuDevices(inv, p));
}

void initOpenCLPage(HWND page) {
  // The page is filled once from the inventory, which therefore has to be complete before the
  // first call; platforms added later would not appear.
  if (gAppState.openclPageReady) return;
  const OpenCLInventory& inv = gAppState.openclInventory;
  // Takes the smaller of the two counts, the same limits platformAt applies, so every listed
  // platform has a record. A count of 3 with 2 records lists 2.
  const int count = static_cast<int>(inv.platforms.size()) < inv.platformCount
                        ? static_cast<int>(inv.platforms.size())
                        : inv.platformCount;
  setTextf(page, IDC_CL_PLATFORM_COUNT, "Number of CL platforms: %d", count);
  SetDlgItemTextA(page, IDC_CL_DETAILS_BUTTON, "More OpenCL information...");
  SetDlgItemTextA(page, IDC_CL_MAKER_BUTTON, updatecheck::updateHost());
  if (count <= 0) {
    EnableWindow(GetDlgItem(page, IDC_CL_PLATFORM_LIST), FALSE);
    for (int id : kDeviceGroupControls) EnableWindow(GetDlgItem(page, id), FALSE);
    for (int field : kOpenCLDeviceFields) {
      EnableWindow(GetDlgItem(page, field), FALSE);
      EnableWindow(GetDlgItem(page, field - 1), FALSE);
    }
  } else {
    HWND combo = GetDlgItem(page, IDC_CL_PLATFORM_LIST);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    // Only reserves memory ahead, for 4 items and 640 bytes of text; more platforms still fit.
    SendMessageA(combo, CB_INITSTORAGE, 4, 4 * 160);
    for (int i = 0; i < count; ++i) {
      const OpenCLPlatformInfo& platform = inv.platforms[static_cast<std::size_t>(i)];
      char item[160];
      snprintf(item, sizeof(item), "%d: %.*s", i + 1, static_cast<int>(sizeof(platform.name)),
               platform.name);
      addItem(combo, item, i);
    }
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    fillOpenCLDeviceCombo(page, 0);
    fillOpenCLDemoDeviceCombos(page, 0);
  }
  gAppState.openclPageReady = 1;
}

// TRUE marks a message as handled, and for WM_INITDIALOG it also lets the dialog manager set the
// initial focus. FALSE leaves the message to default processing.
INT_PTR CALLBACK openclPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) {
    initOpenCLPage(page);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  // Clicks on other controls fall out of the switch and end at the CBN_SELCHANGE test below.
  if (code == BN_CLICKED) {
    char address[256];
    switch (id) {
    case IDC_CL_MAKER_BUTTON:
      // The temporary address string lives until the full call ends, so its pointer is valid for
      // as long as shellOpen runs.
      shellOpen(updatecheck::webPageAddress(kMakerOpenCLPage).c_str());
      return TRUE;
    case IDC_CL_KHRONOS_BUTTON:
      snprintf(address, sizeof(address), "%s/opencl/?from=spectrine", kKhronosSite);
      shellOpen(address);
      return TRUE;
    case IDC_CL_DETAILS_BUTTON:
      showOpenCLDetailsDialog(gAppState.hInstance, page, gAppState.openclInventory,
                              gAppState.openclDetailsPlatform, gAppState.openclDetailsDevice);
      return TRUE;
    }
  }
  if (code != CBN_SELCHANGE) return FALSE;
  switch (id) {
  case IDC_CL_PLATFORM_LIST: {
    // The combo has already taken the new selection when CBN_SELCHANGE arrives, so this reads the
    // new platform. Both refills must follow, since device indexes have meaning only within their
    // platform.
    const int p = comboSelection(page, IDC_CL_PLATFORM_LIST);
    gAppState.clDemoPlatformIndex = p;
    fillOpenCLDeviceCombo(page, p);
    fillOpenCLDemoDeviceCombos(page, p);
    return TRUE;
  }
  case IDC_CL_DEVICE_LIST:
    showOpenCLDeviceFields(page, comboSelection(page, IDC_CL_PLATFORM_LIST),
                           comboSelection(page, IDC_CL_DEVICE_LIST));
    return TRUE;
  case IDC_CL_DEMO_GPU_DEVICE:
  case IDC_CL_DEMO_CPU_DEVICE:
    // A device chosen on the page replaces "/cl_device_index=".
    gAppState.clDeviceIndexGiven = 0;
    return FALSE;
  }
  return FALSE;
}
