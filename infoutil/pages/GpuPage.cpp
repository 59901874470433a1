// The "GPU" tab page (dialog IDD_GPU_PAGE).
//
// Index:
//   rules of the page     board names, logos, fan, PowerTune, multi-GPU, OpenGL
//   controls              field/label pairs, setting and clearing a field
//   the GPU list          fillGpuCombo, selectGpu
//   static facts          showGpuFields, showGpuSummary
//   status lines          PhysX, multi-GPU, OpenGL, OpenCL, CUDA, Vulkan
//   live values           updateGpuLiveValues, updateGpuTemperature
//   page procedure        logo painting, the GPU monitor button
//
// Every text goes through a bounded formatter into a buffer of the page's
// own; texts from the library and the collectors are never copied unbounded.

#include "GpuPage.h"

#include <shellapi.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "AppLog.h"
#include "AppState.h"
#include "AppUtils.h"
#include "Pages.h"
#include "Probelux.h"
#include "VulkanCollector.h"
#include "spectrine_res.h"

namespace {

// These are PCI vendor ids as the library reports them. The page branches on them, so an id
// outside this set takes the default path of each rule: the general logo, the plain driver text
// and no live values.
const int kVendorNvidia = 0x10DE;
const int kVendorAmd = 0x1002;
const int kVendorIntel = 0x8086;
const int kVendorS3 = 0x5333;

const int kClTypeCpu = 2;  // CL_DEVICE_TYPE_CPU
const int kClTypeGpu = 4;  // CL_DEVICE_TYPE_GPU

// Marks a PowerTune value that was not read. It has to lie far outside the real offsets: 0 is a
// real one (100% of TDP) and so is a small negative one such as -20, so neither 0 nor -1 could
// serve.
const int kPowerTuneNotRead = -1000;
// Width and height in pixels of the logo's frame control; the bitmap itself is drawn at its own
// size.
const int kLogoSize = 90;

// Appends to a zero-terminated text, never past its buffer.
void appendf(char* text, size_t size, const char* format, ...) SPECTRINE_PRINTF(3, 4);
void appendf(char* text, size_t size, const char* format, ...) {
  // The search for the end stops at size, so a text without a terminator counts as full. With size
  // 256 and 255 characters used there is room for the terminator alone and nothing is added;
  // otherwise vsnprintf cuts what does not fit and still ends the text.
  const size_t used = strnlen(text, size);
  if (used + 1 >= size) return;
  va_list args;
  va_start(args, format);
  vsnprintf(text + used, size - used, format, args);
  va_end(args);
}

// Null and empty count alike as "no text", so callers need no null check of their own before using
// a name from the library.
bool hasText(const char* text) { return text && text[0]; }
// Used wherever a text that may be null goes to a %s, since passing null there is undefined.
const char* orEmpty(const char* text) { return text ? text : ""; }

} // namespace

// ============================================================================
// Rules of the page
// ============================================================================

namespace {

// One known board. The first two ids name the chip, the subsystem pair names the board built
// around it, and together they are the key.
struct BoardName {
  int vendor, device, subsystemVendor, subsystemDevice;
  const char* name;
};

const BoardName kBoardNames[] = {
    {0x10DE, 0x1080, 0x1043, 0x83BB, "ASUS ROG MATRIX GTX 580"},
    {0x10DE, 0x1088, 0x1043, 0x83A3, "ASUS ENGTX590/3DIS/3GD5"},
    {0x10DE, 0x1201, 0x1043, 0x83AE, "ASUS ENGTX560 DC2 TOP/2DI/1GD5"},
    {0x10DE, 0x1086, 0x1043, 0x8387, "ASUS ENGTX570 DCII/2DIS/1280MD5"},
    {0x10DE, 0x1200, 0x1043, 0x8390, "ASUS ENGTX560 TI DCII TOP/2DI/1GD5"},
    {0x10DE, 0x0DE0, 0x1043, 0x838A, "ASUS ENGT440/DI/1GD5"},
    {0x10DE, 0x1199, 0x1458, 0xD001, "GIGABYTE BRIX GTX 760"},
    {0x1002, 0x68BA, 0x1043, 0x040B, "ASUS EAH6770 DC SL/2DI/1GD5"},
    {0x1002, 0x6719, 0x1043, 0x03BE, "ASUS EAH6850 DCII/2DI4S/2GD5"},
    {0x1002, 0x6758, 0x1043, 0x03EA, "ASUS EAH6670/DIS/1GD5"},
};

} // namespace

// All four ids must match, because the same chip sits on many boards. Null tells the caller to
// fall back to the driver's or the library's name; a found name is a literal and stays valid for
// the whole run.
const char* findBoardName(int vendorId, int deviceId, int subsystemVendorId, int subsystemDeviceId) {
  for (const BoardName& b : kBoardNames)
    if (b.vendor == vendorId && b.device == deviceId && b.subsystemVendor == subsystemVendorId &&
        b.subsystemDevice == subsystemDeviceId)
      return b.name;
  return nullptr;
}

// An unknown vendor, and the 0 left when the ids could not be read, get the general logo, so a
// valid resource id comes back in every case. Each id returned here must also stand in the kIds
// table of logoBitmap, or that logo is not drawn.
int gpuLogoBitmapId(int pciVendorId) {
  switch (pciVendorId) {
  case kVendorNvidia: return IDB_LOGO_NVIDIA;
  case kVendorAmd: return IDB_LOGO_AMD;
  case kVendorIntel: return IDB_LOGO_INTEL;
  case kVendorS3: return IDB_LOGO_S3;
  default: return IDB_LOGO_OTHER;
  }
}

// Distance from the page's right edge to the logo's left edge. At 96 dpi a client width of 500
// puts the logo at x = 406, which leaves 4 pixels beside its 90. Any scale without a case of its
// own, and the 0 of a failed dpi query, uses the last value.
int gpuLogoRightOffset(int dpiX) {
  if (dpiX == 120) return 270;
  if (dpiX == 144) return 400;
  return 94;
}

// A negative value means "not read", while 0 is a real reading of a fan at rest. Fractions are
// cut, not rounded: 45.9 and 1200 give "45% / 1200 RPM". With neither value the text is empty and
// the result false; size must be at least 1.
bool formatFanText(char* text, size_t size, float percent, float rpm) {
  text[0] = '\0';
  const bool havePercent = percent >= 0.0f;
  const bool haveRpm = rpm >= 0.0f;
  if (havePercent && haveRpm)
    snprintf(text, size, "%d%% / %d RPM", static_cast<int>(percent), static_cast<int>(rpm));
  else if (havePercent)
    snprintf(text, size, "%d%%", static_cast<int>(percent));
  else if (haveRpm)
    snprintf(text, size, "%d RPM", static_cast<int>(rpm));
  return havePercent || haveRpm;
}

// Joins the values that were read and skips the others. Limit 20, minimum -50 and maximum 50 give
// "limit: 120% TDP - min: 50% TDP - max: 150% TDP"; without the limit the text starts at "min".
// False means that nothing was read and the text is empty.
bool formatPowerTuneText(char* text, size_t size, int limit, int minimum, int maximum) {
  text[0] = '\0';
  const struct {
    const char* name;
    int value;
  } parts[] = {{"limit", limit}, {"min", minimum}, {"max", maximum}};
  bool any = false;
  for (const auto& part : parts) {
    if (part.value == kPowerTuneNotRead) continue;
    // The driver gives offsets from the board's TDP; the page shows percent of TDP.
    appendf(text, size, "%s%s: %d%% TDP", any ? " - " : "", part.name, part.value + 100);
    // Set only after a part has been written, so the separator stands between parts and never in
    // front of the first one.
    any = true;
  }
  return any;
}

bool formatMultiGpuLine(char* text, size_t size, const MultiGpuFacts& f) {
  // SLI joins several physical GPUs into one logical GPU, so a logical count that differs from the
  // NVIDIA count is the sign of it. Two boards seen as one logical GPU give "SLI enabled (2
  // physical GPUs)"; with another maker's GPU beside them it reads "2 NV GPUs, 3 total GPUs".
  if (f.nvidia && f.nvidiaCount > 1 && f.logicalGpus != f.nvidiaCount) {
    if (f.nvidiaCount == f.gpuCount)
      snprintf(text, size, "SLI enabled (%d physical GPUs)", f.gpuCount);
    else
      snprintf(text, size, "SLI enabled (%d NV GPUs, %d total GPUs)", f.nvidiaCount, f.gpuCount);
    return true;
  }
  // Owning two AMD GPUs is not enough; at least two must be reported as working in CrossFire.
  if (f.amd && f.amdGpus > 1 && f.crossFireGpus > 1) {
    snprintf(text, size, "CrossFire ON (%d GPUs)", f.crossFireGpus);
    return true;
  }
  // The text is filled here too. The false result only tells showGpuStatusLines to show it greyed.
  snprintf(text, size, "no multi-GPU support (%d physical GPUs)", f.gpuCount);
  return false;
}

// The searches are case-sensitive, which matters for the short "ATI": "NVIDIA Corporation" and
// "Intel Corporation" hold those letters only in lower case. A null text, as from a missing OpenGL
// context, falls under the other vendors.
GLVendorClass classifyOpenGLVendor(const char* vendorText) {
  if (!vendorText) return GL_VENDOR_OTHER;
  if (strstr(vendorText, "Intel")) return GL_VENDOR_INTEL;
  if (strstr(vendorText, "NVIDIA")) return GL_VENDOR_NVIDIA;
  if (strstr(vendorText, "AMD") || strstr(vendorText, "ATI")) return GL_VENDOR_AMD;
  return GL_VENDOR_OTHER;
}

namespace {

// The renderer names the GPU when it contains the display name without the
// maker's word in front ("NVIDIA GeForce GTX 1080" -> "GeForce GTX 1080").
bool rendererNamesGpu(const char* renderer, const char* displayName, bool makerInName,
                      size_t makerLength) {
  if (!renderer || !hasText(displayName)) return false;
  const char* name = displayName;
  // makerLength counts the maker's word and the space after it, 7 for "NVIDIA " and 4 for "AMD "
  // or "ATI ". The cut is made at the front, so it relies on the word standing there.
  if (makerInName && strlen(name) >= makerLength) name += makerLength;
  // strstr finds an empty string in any text, so a name with nothing left after the cut must be
  // refused here or it would match every renderer.
  return name[0] && strstr(renderer, name) != nullptr;
}

} // namespace

// Decides whether the current OpenGL implementation belongs to the given GPU. With one GPU or none
// there is nothing to tell apart, so the answer is yes even without OpenGL texts. With more, the
// vendor class must agree with the PCI vendor and, for NVIDIA and AMD, the renderer must contain
// the GPU's name.
bool isOpenGLGpu(int gpuCount, const char* glVendor, const char* glRenderer, int pciVendorId,
                 const char* displayName) {
  if (gpuCount <= 1) return true;
  if (!glRenderer) return false;
  const char* name = orEmpty(displayName);
  switch (classifyOpenGLVendor(glVendor)) {
  case GL_VENDOR_NVIDIA:
    return pciVendorId == kVendorNvidia &&
           rendererNamesGpu(glRenderer, name, strstr(name, "NVIDIA") != nullptr, 7);
  case GL_VENDOR_AMD:
    return pciVendorId == kVendorAmd &&
           rendererNamesGpu(glRenderer, name, strstr(name, "AMD") || strstr(name, "ATI"), 4);
  case GL_VENDOR_INTEL:
    // For Intel the vendor alone decides; the renderer's name is not compared.
    return pciVendorId == kVendorIntel;
  default:
    return false;
  }
}

// ============================================================================
// Controls
// ============================================================================

namespace {

// Ties a value control to the caption beside it, so that both are enabled and greyed together.
struct FieldLabel {
  int field;
  int label;
};

const FieldLabel kFieldLabels[] = {
    {IDC_GPU_CODENAME, IDC_GPU_CODENAME_LABEL},
    {IDC_GPU_TDP, IDC_GPU_TDP_LABEL},
    {IDC_GPU_CONFIG, IDC_GPU_CONFIG_LABEL},
    {IDC_GPU_BIOS, IDC_GPU_BIOS_LABEL},
    {IDC_GPU_MEMORY, IDC_GPU_MEMORY_LABEL},
    {IDC_GPU_DEVICE_ID, IDC_GPU_DEVICE_ID_LABEL},
    {IDC_GPU_SUBVENDOR, IDC_GPU_SUBVENDOR_LABEL},
    {IDC_GPU_TEMPERATURE, IDC_GPU_TEMPERATURE_LABEL},
    {IDC_GPU_FAN, IDC_GPU_FAN_LABEL},
    {IDC_GPU_CURRENT_CLOCK, IDC_GPU_CURRENT_CLOCK_LABEL},
    {IDC_GPU_MAX_CLOCK, IDC_GPU_MAX_CLOCK_LABEL},
    {IDC_GPU_FILLRATE, IDC_GPU_FILLRATE_LABEL},
    {IDC_GPU_POWER, IDC_GPU_POWER_LABEL},
    {IDC_GPU_LOAD, IDC_GPU_LOAD_LABEL},
    {IDC_GPU_VDDC, IDC_GPU_VDDC_LABEL},
    {IDC_GPU_DRIVER, IDC_GPU_DRIVER_LABEL},
    {IDC_GPU_VULKAN, IDC_GPU_VULKAN_LABEL},
    {IDC_GPU_OPENGL, IDC_GPU_OPENGL_LABEL},
    {IDC_GPU_OPENCL, IDC_GPU_OPENCL_LABEL},
    {IDC_GPU_CUDA, IDC_GPU_CUDA_LABEL},
    {IDC_GPU_PHYSX, IDC_GPU_PHYSX_LABEL},
    {IDC_GPU_MULTI_GPU, IDC_GPU_MULTI_GPU_LABEL},
};

// The fields the live readings fill.
const int kLiveFields[] = {IDC_GPU_TEMPERATURE, IDC_GPU_FAN,       IDC_GPU_LOAD,
                           IDC_GPU_CURRENT_CLOCK, IDC_GPU_MAX_CLOCK, IDC_GPU_FILLRATE,
                           IDC_GPU_POWER,       IDC_GPU_VDDC};

// Returns 0 for a field without a row in the table. enableField then leaves the label alone, so a
// new field needs its row in kFieldLabels for its caption to follow it.
int labelOf(int field) {
  for (const FieldLabel& f : kFieldLabels)
    if (f.field == field) return f.label;
  return 0;
}

void enableField(HWND page, int field, bool enabled) {
  EnableWindow(GetDlgItem(page, field), enabled);
  if (int label = labelOf(field)) EnableWindow(GetDlgItem(page, label), enabled);
}

// Sets the text only when it changed, so that the once-a-second refresh does
// not make the fields flicker or lose a selection.
void setText(HWND page, int field, const char* text) {
  // As long as what setFieldf can produce, so those texts compare in full. A longer text is read
  // back cut, never compares equal and is written again on each call.
  char current[512] = "";
  GetDlgItemTextA(page, field, current, sizeof(current));
  if (strcmp(current, text) == 0) return;
  SetDlgItemTextA(page, field, text);
}

// Text and enabled state are separate on purpose: a notice such as "No CUDA support" is shown with
// enabled false, so it can be read but looks inactive.
void setField(HWND page, int field, const char* text, bool enabled = true) {
  setText(page, field, text);
  enableField(page, field, enabled);
}

// A field without a value: empty and disabled with its label.
void clearField(HWND page, int field) { setField(page, field, "", false); }

// Formats into a field and always enables it with its label, so use it only when there is a value
// to show. Text beyond 511 characters is cut.
void setFieldf(HWND page, int field, const char* format, ...) SPECTRINE_PRINTF(3, 4);
void setFieldf(HWND page, int field, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  setField(page, field, text);
}

// A field that shows its text, or is cleared when the text is empty.
void setFieldOrClear(HWND page, int field, const char* text) {
  if (hasText(text))
    setField(page, field, text);
  else
    clearField(page, field);
}

// Zero and below mean "no reading", in line with readGpuTemperature, which returns 0 on failure.
// The string is split after the degree sign because C and F are hex digits and would otherwise be
// taken into the \xB0 escape.
void setTemperatureField(HWND page, float celsius) {
  if (celsius > 0.0f)
    setFieldf(page, IDC_GPU_TEMPERATURE, "%.1f\xB0" "C / %.1f\xB0" "F", celsius,
              celsiusToFahrenheit(celsius));
  else
    clearField(page, IDC_GPU_TEMPERATURE);
}

// The zeros are the "unknown" state: they match no vendor constant and no row of the board table,
// so a GPU whose ids were not filled in gets the general treatment everywhere.
struct PciIds {
  int vendor = 0, device = 0, subsystemVendor = 0, subsystemDevice = 0, revision = 0;
};

PciIds readPciIds(int i) {
  PciIds ids;
  Probelux::getInstance()->getGpuPciIds(i, &ids.vendor, &ids.device, &ids.subsystemVendor,
                                        &ids.subsystemDevice, &ids.revision);
  return ids;
}

// The GPU's name as the display driver gives it, else the library's name.
const char* gpuDisplayName(int i) {
  Probelux* plx = Probelux::getInstance();
  const char* name = plx->getGpuDisplayDeviceString(i);
  if (!hasText(name)) name = plx->getGpuName(i);
  return name;
}

} // namespace

// Empties the texts as well as greying them, so no reading of the GPU shown before stays on the
// page.
void disableGpuLiveFields(HWND page) {
  for (int field : kLiveFields) clearField(page, field);
}

// Only the enabled state changes. The old texts stay until updateGpuLiveValues and the temperature
// update write or clear each field, so those have to follow.
void enableGpuLiveFields(HWND page) {
  for (int field : kLiveFields) enableField(page, field, true);
}

bool isPhysXOnGpu() { return Probelux::getInstance()->isPhysXOnGpu(); }

// ============================================================================
// The GPU list
// ============================================================================

void fillGpuCombo(HWND page) {
  // The page is filled once. Each way out below sets the flag after its work, so a later call
  // returns here and does not add the GPUs a second time.
  if (gAppState.gpuPageReady) return;
  Probelux* plx = Probelux::getInstance();
  HWND combo = GetDlgItem(page, IDC_GPU_LIST);

  // Without graphics hardware the list is left untouched and the fields that depend on a GPU are
  // cleared. The driver field carries the notice instead, and the same text stays in
  // gAppState.gpuDriverText.
  if (!plx->hasGraphicsHardware()) {
    disableGpuLiveFields(page);
    gAppState.primaryAdapterName[0] = '\0';
    snprintf(gAppState.gpuDriverText, sizeof(gAppState.gpuDriverText), "%s",
             "No graphics driver detected!");
    setField(page, IDC_GPU_DRIVER, gAppState.gpuDriverText);
    for (int field : {IDC_GPU_MEMORY, IDC_GPU_CODENAME, IDC_GPU_BIOS, IDC_GPU_DEVICE_ID})
      clearField(page, field);
    setFieldf(page, IDC_GPU_OPENGL, "Core: %d.%d", plx->getOpenGLMajorVersion(),
              plx->getOpenGLMinorVersion());
    for (int field : {IDC_GPU_OPENCL, IDC_GPU_VULKAN, IDC_GPU_CUDA, IDC_GPU_TEMPERATURE})
      clearField(page, field);
    gAppState.temperatureRefresh = 0;
    gAppState.gpuPageReady = 1;
    return;
  }

  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  char item[256];
  if (gAppState.gpuCount <= 0) {
    // Display hardware, but no GPU record: the primary adapter alone.
    disableGpuLiveFields(page);
    if (const char* name = plx->getPrimaryAdapterName()) {
      snprintf(item, sizeof(item), "GPU 1: %s", name);
      LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
      // CB_ADDSTRING reports failure with negative values (CB_ERR, CB_ERRSPACE). Only a real row
      // may get item data and be selected.
      if (at >= 0) {
        SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), 0);
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
      }
    }
    showGpuSummary(page);
    gAppState.gpuPageReady = 1;
    return;
  }

  // n is the number the user sees and i the library's zero-based index: "GPU 1" is index 0. The
  // GPUs are added in index order, which the selection handler in gpuPageProc relies on.
  for (int n = 1; n <= gAppState.gpuCount; ++n) {
    const int i = n - 1;
    const PciIds ids = readPciIds(i);
    const char* board = findBoardName(ids.vendor, ids.device, ids.subsystemVendor, ids.subsystemDevice);
    // An exact board name wins over the driver's name, which as a rule names only the chip. When
    // neither is known the row still appears as a bare "GPU n", so the number of rows stays equal
    // to gpuCount.
    const char* name = board ? board : gpuDisplayName(i);
    if (hasText(name))
      snprintf(item, sizeof(item), "GPU %d: %s", n, name);
    else
      snprintf(item, sizeof(item), "GPU %d", n);
    LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    if (at >= 0) SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), i);
  }
  // CB_SETCURSEL sends no CBN_SELCHANGE to the dialog, so the fields have to be filled by the
  // direct call of selectGpu below.
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  gAppState.selectedGpuIndex = 0;
  selectGpu(page, 0);
  gAppState.gpuPageReady = 1;
}

// Fills the whole page for GPU i. An index out of range returns false before any field is touched.
// The caller keeps gAppState.selectedGpuIndex in step, as it is not set here and both the logo and
// the temperature update read it.
bool selectGpu(HWND page, int i) {
  if (gAppState.gpuCount <= 0 || i < 0 || i >= gAppState.gpuCount) return false;
  Probelux* plx = Probelux::getInstance();
  // The temperature sensor serves as the test for live readings in general: a GPU without it shows
  // only its static facts and status lines.
  if (!plx->isGpuTemperatureAvailable(i)) {
    disableGpuLiveFields(page);
    showGpuStatusLines(page, i);
    showGpuFields(page, i);
    return true;
  }
  // Enabling comes first, so that the updates below can grey again the fields this GPU gives no
  // value for.
  enableGpuLiveFields(page);
  showGpuStatusLines(page, i);
  showGpuFields(page, i);
  updateGpuLiveValues(page, i);
  // The temperature is written after updateGpuLiveValues because that function clears all live
  // fields, this one among them, for vendors other than NVIDIA and AMD. In the other order a good
  // reading would be lost.
  float celsius = 0.0f;
  if (plx->getGpuTemperatures(i, &celsius, nullptr, nullptr, nullptr))
    setTemperatureField(page, celsius);
  else
    clearField(page, IDC_GPU_TEMPERATURE);
  return true;
}

// ============================================================================
// Static facts
// ============================================================================

namespace {

// Builds the driver text in gAppState.gpuDriverText, not in a local buffer, so it remains
// available after the field is filled. The form depends on the maker. NVIDIA's version is a whole
// number of hundredths: 53141 is shown as "R531.41", followed by the branch in brackets.
void showDriverText(HWND page, int i, const PciIds& ids) {
  Probelux* plx = Probelux::getInstance();
  char* text = gAppState.gpuDriverText;
  const size_t size = sizeof(gAppState.gpuDriverText);
  // The AMD branch may write nothing, so the buffer is emptied first. Otherwise the text of the
  // GPU selected before would be shown for this one.
  text[0] = '\0';
  if (ids.vendor == kVendorNvidia) {
    // The display-driver part is this GPU's own: the primary adapter may be
    // another maker's, whose driver says nothing about this board.
    snprintf(text, size, "R%.2f (%s)", plx->getNvidiaDriverVersion() / 100.0,
             orEmpty(plx->getNvidiaDriverBranch()));
    const char* version = plx->getGpuDisplayDriverVersion(i);
    const char* date = plx->getGpuDriverDate(i);
    if (hasText(version) || hasText(date))
      appendf(text, size, " / %s (%s)", orEmpty(version), orEmpty(date));
  } else if (ids.vendor == kVendorAmd) {
    const char* catalyst = plx->getGpuCatalystVersion(i);
    const char* edition = plx->getGpuRadeonSoftwareEdition(i);
    // The edition is shown only together with a version. A version alone gets the older "Catalyst"
    // wording, and without a version the field is cleared.
    if (hasText(catalyst) && hasText(edition))
      snprintf(text, size, "Radeon %s %s", edition, catalyst);
    else if (hasText(catalyst))
      snprintf(text, size, "Radeon Catalyst %s", catalyst);
  } else {
    const char* version = plx->getGpuDriverVersion(i);
    // When the GPU has no version of its own, the primary adapter's driver description takes its
    // place.
    if (!hasText(version)) version = plx->getPrimaryDriverDescription();
    snprintf(text, size, "%s", orEmpty(version));
  }
  setFieldOrClear(page, IDC_GPU_DRIVER, text);
}

// Joins the known unit counts into one line, such as "Cores: 2560 - TMUs: 160 - ROPs: 64". Counts
// of zero or less are left out.
void showConfiguration(HWND page, int i, const PciIds& ids) {
  Probelux* plx = Probelux::getInstance();
  char text[256] = "";
  const int cores = plx->getGpuShaderCores(i);
  if (cores > 0) {
    snprintf(text, sizeof(text), ids.vendor == kVendorIntel ? "EUs: %d" : "Cores: %d", cores);
  } else {
    // Chips without a count of unified cores may still report separate vertex and pixel pipes,
    // shown for example as "8vp,24pp".
    const int vertexPipes = plx->getGpuNumVertexPipes(i);
    const int pixelPipes = plx->getGpuNumPixelPipes(i);
    if (vertexPipes > 0 || pixelPipes > 0)
      snprintf(text, sizeof(text), "%dvp,%dpp", vertexPipes, pixelPipes);
  }
  const int textureUnits = plx->getGpuTextureUnits(i);
  const int rops = plx->getGpuRopUnits(i);
  // The separator depends on whether anything was written before, so a line that begins with the
  // TMUs or the ROPs has no stray dash in front.
  if (textureUnits > 0) appendf(text, sizeof(text), "%sTMUs: %d", text[0] ? " - " : "", textureUnits);
  if (rops > 0) appendf(text, sizeof(text), "%sROPs: %d", text[0] ? " - " : "", rops);
  setFieldOrClear(page, IDC_GPU_CONFIG, text);
}

// Shows the size and, for NVIDIA and AMD only, whatever is known of type, vendor and bus width.
// 8192 MB of GDDR5 on a 256-bit bus without a vendor gives "8192MB GDDR5, bus width: 256-bit". The
// memory vendor is asked for only when both type and width are known.
void showMemory(HWND page, int i, const PciIds& ids) {
  Probelux* plx = Probelux::getInstance();
  const int megabytes = plx->getGpuMemorySize(i);
  if (megabytes <= 0) {
    clearField(page, IDC_GPU_MEMORY);
    return;
  }
  char text[256];
  snprintf(text, sizeof(text), "%dMB", megabytes);
  if (ids.vendor == kVendorNvidia || ids.vendor == kVendorAmd) {
    int busWidth = 0;
    // The call fills this along with the width; the page does not show it.
    char location[64] = "";
    plx->getGpuMemoryBusWidth(i, &busWidth, location, sizeof(location));
    const char* type = plx->getGpuMemoryType(i);
    if (hasText(type)) {
      appendf(text, sizeof(text), " %s", type);
      if (busWidth != 0) {
        char vendor[64] = "";
        plx->getGpuMemoryVendor(i, vendor);
        // getGpuMemoryVendor is not told the buffer's size, so the last byte is set here to make
        // sure the text ends inside the array before it is read.
        vendor[sizeof(vendor) - 1] = '\0';
        if (vendor[0])
          appendf(text, sizeof(text), " (%s), bus width: %d-bit", vendor, busWidth);
        else
          appendf(text, sizeof(text), ", bus width: %d-bit", busWidth);
      }
    } else if (busWidth != 0) {
      appendf(text, sizeof(text), ", bus width: %d-bit", busWidth);
    }
  }
  setField(page, IDC_GPU_MEMORY, text);
}

// Has three outcomes: a greyed notice when there are no Vulkan devices at all, an empty field when
// there are some but none is this GPU, and otherwise the API version and name of the matching
// device.
void showVulkanLine(HWND page, const PciIds& ids, int busId) {
  const VulkanInfo* info = getVulkanInfo();
  if (!info || info->devices.empty()) {
    setField(page, IDC_GPU_VULKAN, "no Vulkan support", false);
    return;
  }
  const int k = findVulkanDeviceOfGpu(info->devices, static_cast<uint32_t>(ids.vendor),
                                      static_cast<uint32_t>(ids.device), busId);
  if (k < 0) {
    clearField(page, IDC_GPU_VULKAN);
    return;
  }
  uint32_t major = 0, minor = 0, patch = 0;
  getVulkanDeviceApiVersion(k, &major, &minor, &patch);
  // k is the position in the Vulkan device list, so the "GPU" number printed here counts from 0
  // and may differ from the number in the page's own list.
  setFieldf(page, IDC_GPU_VULKAN, "Vulkan API %u.%u.%u - GPU%d: %s", major, minor, patch, k,
            orEmpty(getVulkanDeviceName(k)));
}

} // namespace

// Fills the fields that do not change while a GPU is selected. The ids are read once and handed to
// the helpers, so all of them choose their wording by the same vendor.
void showGpuFields(HWND page, int i) {
  Probelux* plx = Probelux::getInstance();
  const PciIds ids = readPciIds(i);
  snprintf(gAppState.primaryAdapterName, sizeof(gAppState.primaryAdapterName), "%s",
           orEmpty(plx->getPrimaryAdapterName()));

  showDriverText(page, i, ids);
  setFieldOrClear(page, IDC_GPU_CODENAME, plx->getGpuCodename(i));
  showConfiguration(page, i, ids);
  const int tdp = plx->getGpuTdp(i);
  if (tdp > 0)
    setFieldf(page, IDC_GPU_TDP, "%dW", tdp);
  else
    clearField(page, IDC_GPU_TDP);
  showMemory(page, i, ids);
  const char* bios = plx->getGpuBiosVersion(i);
  setField(page, IDC_GPU_BIOS, hasText(bios) ? bios : "unknown");
  // The ids are padded to four hex digits: device 0xDE0 is shown as "0DE0", the usual form of PCI
  // ids.
  setFieldf(page, IDC_GPU_DEVICE_ID, "%.4X-%.4X", ids.vendor, ids.device);
  setFieldf(page, IDC_GPU_SUBVENDOR, "%s (%.4X-%.4X)", orEmpty(plx->getBoardVendorName(ids.subsystemVendor)),
            ids.subsystemVendor, ids.subsystemDevice);
  showVulkanLine(page, ids, plx->getGpuBusId(i));
}

// Stands in for showGpuFields and showGpuStatusLines when there is no GPU record. It asks only for
// facts of the primary adapter, which need no index, and clears the CUDA and multi-GPU lines
// because they cannot be told without a record.
void showGpuSummary(HWND page) {
  Probelux* plx = Probelux::getInstance();
  disableGpuLiveFields(page);
  const int vendor = plx->getPrimaryVendorId();
  setFieldf(page, IDC_GPU_DEVICE_ID, "%.4X - %.4X", vendor, plx->getPrimaryDeviceId());
  const int subsystemVendor = plx->getPrimarySubsystemVendorId();
  setFieldf(page, IDC_GPU_SUBVENDOR, "%s (%.4X-%.4X)", orEmpty(plx->getBoardVendorName(subsystemVendor)),
            subsystemVendor, plx->getPrimarySubsystemDeviceId());
  setFieldOrClear(page, IDC_GPU_CODENAME, plx->getPrimaryGpuCodename());
  const int tdp = plx->getPrimaryTdp();
  if (tdp > 0)
    setFieldf(page, IDC_GPU_TDP, "%dW", tdp);
  else
    clearField(page, IDC_GPU_TDP);
  setFieldOrClear(page, IDC_GPU_BIOS, plx->getDisplayBiosString());
  const int megabytes = plx->getPrimaryMemorySize();
  if (megabytes > 0)
    setFieldf(page, IDC_GPU_MEMORY, "%dMB", megabytes);
  else
    clearField(page, IDC_GPU_MEMORY);
  snprintf(gAppState.gpuDriverText, sizeof(gAppState.gpuDriverText), "%s",
           orEmpty(plx->getPrimaryDriverDescription()));
  setFieldOrClear(page, IDC_GPU_DRIVER, gAppState.gpuDriverText);
  setFieldf(page, IDC_GPU_OPENGL, "OpenGL %d.%d (%s with %d ext.)", plx->getOpenGLMajorVersion(),
            plx->getOpenGLMinorVersion(), orEmpty(plx->getOpenGLRenderer()),
            static_cast<int>(plx->getNumOpenGLExtensions()));

  const OpenCLInventory& cl = gAppState.openclInventory;
  bool shown = false;
  // GPU devices of all platforms are tried before any CPU device. The flag ends both loops at the
  // first line written, so a later platform cannot overwrite it.
  for (int p = 0; p < getOpenCLPlatformCount(cl) && !shown; ++p)
    if (hasOpenCLGpuDevice(cl, p)) shown = showOpenCLGpuDeviceLine(page, p);
  for (int p = 0; p < getOpenCLPlatformCount(cl) && !shown; ++p)
    if (hasOpenCLCpuDevice(cl, p)) shown = showOpenCLCpuDeviceLine(page, p);
  if (!shown) clearField(page, IDC_GPU_OPENCL);
  clearField(page, IDC_GPU_CUDA);
  clearField(page, IDC_GPU_MULTI_GPU);
}

// Returns false without touching the field when the platform has no GPU device, so the caller can
// go on to the next one. The %.127s limits keep a long version or name from crowding out the
// compute units behind it.
bool showOpenCLGpuDeviceLine(HWND page, int platform) {
  const OpenCLDeviceInfo* d = findOpenCLGpuDevice(gAppState.openclInventory, platform);
  if (!d) return false;
  setFieldf(page, IDC_GPU_OPENCL, "%.127s, %.127s compute units:%u@%uMHz", d->version, d->name,
            d->maxComputeUnits, d->maxClockFrequency);
  return true;
}

bool showOpenCLCpuDeviceLine(HWND page, int platform) {
  const OpenCLDeviceInfo* d = findOpenCLCpuDevice(gAppState.openclInventory, platform);
  if (!d) return false;
  setFieldf(page, IDC_GPU_OPENCL, "%.127s, CPU compute units:%u@%uMHz", d->version, d->maxComputeUnits,
            d->maxClockFrequency);
  return true;
}

// ============================================================================
// Status lines
// ============================================================================

namespace {

void showPhysXLine(HWND page, int vendor, int nvidiaCount, const char* displayName) {
  const int version = gAppState.physXVersion;
  if (version <= 0) {
    setField(page, IDC_GPU_PHYSX, "PhysX not installed", false);
    return;
  }
  if (vendor == kVendorNvidia && isPhysXOnGpu()) {
    // The GPU is named only when it is the sole NVIDIA one. With several, the answer of
    // isPhysXOnGpu does not tell which of them does the work.
    if (nvidiaCount == 1 && displayName)
      setFieldf(page, IDC_GPU_PHYSX, "PhysX %d, GPU PhysX: %s", version, displayName);
    else
      setFieldf(page, IDC_GPU_PHYSX, "PhysX %d, GPU PhysX supported", version);
  } else {
    setFieldf(page, IDC_GPU_PHYSX, "PhysX %d, CPU PhysX", version);
  }
}

void showOpenGLLine(HWND page, int vendor, const char* displayName) {
  Probelux* plx = Probelux::getInstance();
  const char* renderer = plx->getOpenGLRenderer();
  if (isOpenGLGpu(gAppState.gpuCount, plx->getOpenGLVendor(), renderer, vendor, displayName))
    setFieldf(page, IDC_GPU_OPENGL, "OpenGL %d.%d (%d ext) - %s", plx->getOpenGLMajorVersion(),
              plx->getOpenGLMinorVersion(), static_cast<int>(plx->getNumOpenGLExtensions()),
              orEmpty(renderer));
  else
    setField(page, IDC_GPU_OPENGL, "Not the primary OpenGL GPU", false);
}

// The OpenCL GPU device on the same PCI bus as the GPU (any bus when the
// GPU's is not known).
void showOpenCLLine(HWND page, int vendor, int busId) {
  for (const OpenCLPlatformInfo& platform : gAppState.openclInventory.platforms) {
    for (const OpenCLDeviceInfo& d : platform.devices) {
      // The PCI vendor id must match as well as the type. That keeps another maker's device off
      // this GPU's line, above all when the bus is unknown and the next test lets every device
      // pass.
      if (d.type != static_cast<uint64_t>(kClTypeGpu) || static_cast<int>(d.vendorId) != vendor) continue;
      if (busId >= 0 && d.pciBusId != busId) continue;
      setFieldf(page, IDC_GPU_OPENCL, "%.127s - %.127s - CUs:%u@%uMHz", d.version, d.name, d.maxComputeUnits,
                d.maxClockFrequency);
      return;
    }
  }
  setField(page, IDC_GPU_OPENCL, "No GPU support (see the OpenCL panel for more details)", false);
}

} // namespace

// Looks for the CUDA device on the same PCI bus as the GPU, since the two lists need not share an
// order. When none is found the field is left as it was and the caller writes the notice.
bool showCudaStatusLine(HWND page, int pciBusId) {
  for (int k = 0; k < gAppState.cudaDeviceCount && gAppState.cudaDevices; ++k) {
    const CudaDeviceInfo& d = gAppState.cudaDevices[k];
    if (d.pciBusId != pciBusId) continue;
    char name[sizeof(d.name) + 1];
    // The precision stops the reading at the end of d.name, so a name that fills the array without
    // a terminator is still copied correctly; name has one byte more to hold the terminator.
    snprintf(name, sizeof(name), "%.*s", static_cast<int>(sizeof(d.name)), d.name);
    // CUDA gives the clock in kHz, so 1733500 is shown as 1733 MHz.
    setFieldf(page, IDC_GPU_CUDA, "%s - CC:%d.%d - SMs:%d@%dMHz", name, d.computeCapabilityMajor,
              d.computeCapabilityMinor, d.multiprocessorCount, d.clockRate / 1000);
    return true;
  }
  return false;
}

// Gathers the multi-GPU facts from all GPUs, then writes the status lines for GPU i. The NVIDIA
// count must be complete before the PhysX line, which uses it to decide whether to name the GPU.
bool showGpuStatusLines(HWND page, int i) {
  Probelux* plx = Probelux::getInstance();
  MultiGpuFacts facts;
  facts.gpuCount = gAppState.gpuCount;
  for (int k = 0; k < gAppState.gpuCount; ++k) {
    const int vendor = readPciIds(k).vendor;
    if (vendor == kVendorNvidia) ++facts.nvidiaCount;
  }
  const PciIds ids = readPciIds(i);
  const int busId = plx->getGpuBusId(i);
  const char* displayName = gpuDisplayName(i);
  facts.nvidia = ids.vendor == kVendorNvidia;
  facts.amd = ids.vendor == kVendorAmd;

  showPhysXLine(page, ids.vendor, facts.nvidiaCount, displayName);

  facts.logicalGpus = plx->getNumLogicalGpus();
  facts.amdGpus = plx->getNumAmdGpus();
  facts.crossFireGpus = plx->getNumCrossFireGpus();
  char text[256];
  const bool multiGpu = formatMultiGpuLine(text, sizeof(text), facts);
  setField(page, IDC_GPU_MULTI_GPU, text, multiGpu);

  showOpenGLLine(page, ids.vendor, displayName);
  showOpenCLLine(page, ids.vendor, busId);
  // The CUDA devices are searched only for an NVIDIA GPU. The notice is written both for other
  // makers and for an NVIDIA GPU without a matching device.
  if (!facts.nvidia || !showCudaStatusLine(page, busId))
    setField(page, IDC_GPU_CUDA, "No CUDA support", false);
  return true;
}

// ============================================================================
// Live values
// ============================================================================

namespace {

struct ClockPair {
  float gpu = 0.0f;     // MHz
  float memory = 0.0f;  // MHz
};

// The starting values mean "not reported": -1 for the id and the voltage, 0 for the clocks.
// lowestId starts at 100 so that any real state id below it replaces it.
struct PstateSummary {
  int currentId = -1;
  ClockPair current;
  float currentVoltage = -1.0f;  // V
  float highestGpu = 0.0f;
  float highestMemory = 0.0f;
  int lowestId = 100;
};

// Reads the current state and scans all states for the highest clocks. The two maxima are taken
// separately: states of 1500/800 MHz and 1200/3500 MHz give 1500 and 3500. The lowest id is the
// fastest state by the P-state convention, P0 being the top.
PstateSummary readPstates(int i) {
  Probelux* plx = Probelux::getInstance();
  PstateSummary s;
  float processor = 0.0f;
  plx->getGpuCurrentPerformanceState(i, &s.currentId, &s.current.gpu, &s.current.memory, &processor,
                                     &s.currentVoltage);
  const int count = plx->getGpuNumPerformanceStates(i);
  for (int n = 0; n < count; ++n) {
    int id = 100;
    float gpu = 0.0f, memory = 0.0f, voltage = 0.0f;
    // A state that cannot be read is left out, so its starting zeros and the id 100 do not enter
    // the summary.
    if (!plx->getGpuPerformanceState(i, n, &id, &gpu, &memory, &processor, &voltage)) continue;
    if (gpu > s.highestGpu) s.highestGpu = gpu;
    if (memory > s.highestMemory) s.highestMemory = memory;
    if (id < s.lowestId) s.lowestId = id;
  }
  return s;
}

// For NVIDIA the status of cooler 0 is tried first, after the update call that has to succeed
// before it. If either call fails, and for AMD, the general fan speed is used.
void showFan(HWND page, int i, bool nvidia) {
  Probelux* plx = Probelux::getInstance();
  char text[128];
  if (nvidia && plx->updateGpuFanCoolerStatus(i)) {
    int id = 0, rpm = 0, minimum = 0, maximum = 0, level = 0;
    if (plx->getGpuFanCoolerStatus(i, 0, &id, &rpm, &minimum, &maximum, &level)) {
      snprintf(text, sizeof(text), "%d%% / %d RPM", level, rpm);
      setField(page, IDC_GPU_FAN, text);
      return;
    }
  }
  // Both start below zero, the "not read" mark of formatFanText, so a value the call does not fill
  // in is left out of the text.
  float percent = -1.0f, rpm = -1.0f;
  if (plx->getGpuFanSpeed(i, &percent, &rpm) && formatFanText(text, sizeof(text), percent, rpm))
    setField(page, IDC_GPU_FAN, text);
  else
    clearField(page, IDC_GPU_FAN);
}

void showFillRate(HWND page, double texelRate, double pixelRate, bool maximum) {
  setFieldf(page, IDC_GPU_FILLRATE, "Texture: %.1f GTexel/s - Pixel: %.1f GPixel/s", texelRate, pixelRate);
  // The label says which clock the rates come from, as the same field shows the maximum or the
  // current rate depending on what is known.
  SetDlgItemTextA(page, IDC_GPU_FILLRATE_LABEL, maximum ? "Fillrate (max)" : "Fillrate (cur)");
}

// Writes the live fields of an NVIDIA GPU except fan, load and temperature. For each it prefers
// the direct reading and falls back to the performance states in ps. The unit counts must not be
// negative; the caller sees to that.
void showNvidiaLiveValues(HWND page, int i, const PstateSummary& ps, int textureUnits, int rops) {
  Probelux* plx = Probelux::getInstance();
  ClockPair base, boost, unusedMemory, current;
  // The second argument chooses the kind of clock: 1 is used as base, 2 as boost and 0 as current.
  plx->getGpuClocks(i, 1, &base.gpu, &base.memory);
  // The memory clock of this query goes to a spare variable, so that base.memory, which is shown,
  // is not overwritten.
  plx->getGpuClocks(i, 2, &boost.gpu, &unusedMemory.memory);
  float powerUsage = 0.0f, powerTarget = 0.0f;
  plx->getGpuPowerUsage(i, &powerUsage, nullptr);
  plx->getGpuPowerTarget(i, &powerTarget, nullptr);

  plx->getGpuClocks(i, 0, &current.gpu, &current.memory);
  float voltage = 0.0f;
  if (!plx->getGpuCurrentVoltage(i, &voltage)) plx->getGpuCoreVoltageFromDomains(i, &voltage);

  // The measured clock is preferred. Without it the current performance state is shown, with its
  // number in the text so the reader can tell the source.
  if (current.gpu > 0.0f)
    setFieldf(page, IDC_GPU_CURRENT_CLOCK, "core: %d MHz, mem: %d MHz", static_cast<int>(current.gpu),
              static_cast<int>(current.memory));
  else if (ps.currentId >= 0)
    setFieldf(page, IDC_GPU_CURRENT_CLOCK, "Pstate %d - GPU core: %d MHz, mem: %d MHz", ps.currentId,
              static_cast<int>(ps.current.gpu), static_cast<int>(ps.current.memory));
  else
    clearField(page, IDC_GPU_CURRENT_CLOCK);

  int maxTexel = 0, maxPixel = 0;  // GTexel/s, GPixel/s, truncated
  if (base.gpu > 0.0f && boost.gpu > 0.0f) {
    setFieldf(page, IDC_GPU_MAX_CLOCK, "base: %d MHz, boost: %d MHz, mem: %d MHz",
              static_cast<int>(base.gpu), static_cast<int>(boost.gpu), static_cast<int>(base.memory));
    // The maximum rates use the base clock even when a boost clock is shown. 1607 MHz with 160
    // texture units gives 257120 / 1000, cut to 257 GTexel/s; 64 ROPs give 102 GPixel/s.
    maxTexel = static_cast<int>(base.gpu * textureUnits / 1000.0f);
    maxPixel = static_cast<int>(base.gpu * rops / 1000.0f);
  } else if (ps.highestGpu > 0.0f) {
    setFieldf(page, IDC_GPU_MAX_CLOCK, "P%d - core: %d MHz, mem: %d MHz", ps.lowestId,
              static_cast<int>(ps.highestGpu), static_cast<int>(ps.highestMemory));
    maxTexel = static_cast<int>(ps.highestGpu * textureUnits / 1000.0f);
    maxPixel = static_cast<int>(ps.highestGpu * rops / 1000.0f);
  } else {
    clearField(page, IDC_GPU_MAX_CLOCK);
  }

  // maxTexel is 0 when no maximum clock or no texture units are known, or when the rate is below 1
  // GTexel/s. The rates are then worked out from the current clock with their fractions kept, and
  // labelled as current.
  if (maxTexel > 0) {
    showFillRate(page, maxTexel, maxPixel, true);
  } else {
    const float clock = current.gpu > 0.0f ? current.gpu : ps.current.gpu;
    if (clock > 0.0f && (textureUnits > 0 || rops > 0))
      showFillRate(page, clock * textureUnits / 1000.0, clock * rops / 1000.0, false);
    else
      clearField(page, IDC_GPU_FILLRATE);
  }

  if (voltage > 0.0f)
    setFieldf(page, IDC_GPU_VDDC, "%.3fV", voltage);
  else
    clearField(page, IDC_GPU_VDDC);

  // Both values are needed, as usage without its target would leave half of the line empty.
  if (powerUsage > 0.0f && powerTarget > 0.0f)
    setFieldf(page, IDC_GPU_POWER, "current: %.1f %% TDP, target: %.1f %% TDP", powerUsage, powerTarget);
  else
    clearField(page, IDC_GPU_POWER);
}

// The AMD counterpart takes clocks and voltage from ps alone. The caller may already have replaced
// the highest clocks in it with better ones.
void showAmdLiveValues(HWND page, int i, const PstateSummary& ps, int textureUnits, int rops,
                       int overdrive) {
  Probelux* plx = Probelux::getInstance();
  if (ps.currentId >= 0 || ps.current.gpu > 0.0f)
    setFieldf(page, IDC_GPU_CURRENT_CLOCK, "core: %d MHz, mem: %d MHz", static_cast<int>(ps.current.gpu),
              static_cast<int>(ps.current.memory));
  else
    clearField(page, IDC_GPU_CURRENT_CLOCK);

  if (ps.highestGpu > 0.0f)
    setFieldf(page, IDC_GPU_MAX_CLOCK, "core: %d MHz, mem: %d MHz", static_cast<int>(ps.highestGpu),
              static_cast<int>(ps.highestMemory));
  else
    setField(page, IDC_GPU_MAX_CLOCK, "N.A.", false);

  const bool maximum = ps.highestGpu > 0.0f;
  // One flag picks both the clock and the label, so a rate from the current clock cannot be
  // labelled as the maximum.
  const float clock = maximum ? ps.highestGpu : ps.current.gpu;
  if (clock > 0.0f && (textureUnits > 0 || rops > 0))
    showFillRate(page, clock * textureUnits / 1000.0, clock * rops / 1000.0, maximum);
  else
    clearField(page, IDC_GPU_FILLRATE);

  if (ps.currentVoltage >= 0.0f)
    setFieldf(page, IDC_GPU_VDDC, "%.3fV", ps.currentVoltage);
  else
    clearField(page, IDC_GPU_VDDC);

  char text[256];
  // The Overdrive version decides what the power field means: below 8 it shows PowerTune limits in
  // percent of TDP, from 8 on the measured power in watts.
  if (overdrive < 8) {
    // All four start as "not read", so a limit the call does not fill in is skipped by
    // formatPowerTuneText and not printed as a percentage. The current value is fetched but not
    // shown.
    int current = kPowerTuneNotRead, limit = kPowerTuneNotRead;
    int minimum = kPowerTuneNotRead, maximumTdp = kPowerTuneNotRead;
    if (plx->getGpuPowerTuneInfo(i, &current, &limit, &minimum, &maximumTdp) &&
        formatPowerTuneText(text, sizeof(text), limit, minimum, maximumTdp))
      setField(page, IDC_GPU_POWER, text);
    else
      clearField(page, IDC_GPU_POWER);
  } else {
    float soc = -1.0f, asic = -1.0f;
    // An ASIC power of 0 W counts as a reading because the starting value is -1; the SOC part is
    // added only when it is above zero.
    if (plx->getGpuAsicPower(i, &soc, &asic) && asic >= 0.0f) {
      if (soc > 0.0f)
        setFieldf(page, IDC_GPU_POWER, "ASIC power: %.0f W, SOC power: %.0f W", asic, soc);
      else
        setFieldf(page, IDC_GPU_POWER, "ASIC power: %.0f W", asic);
    } else {
      clearField(page, IDC_GPU_POWER);
    }
  }
}

} // namespace

// Refreshes every live field except the temperature, which has its own update. A null page is
// ignored. GPUs of other makers have no readings here, so their live fields are cleared.
void updateGpuLiveValues(HWND page, int i) {
  if (!page) return;
  Probelux* plx = Probelux::getInstance();
  const PciIds ids = readPciIds(i);
  const bool nvidia = ids.vendor == kVendorNvidia;
  const bool amd = ids.vendor == kVendorAmd;
  if (!nvidia && !amd) {
    disableGpuLiveFields(page);
    return;
  }
  const int overdrive = plx->getGpuOverdriveVersion(i);

  showFan(page, i, nvidia);

  float usage = -1.0f;
  if (plx->getGpuUsage(i, &usage, nullptr) && usage >= 0.0f)
    setFieldf(page, IDC_GPU_LOAD, "%.1f%%", usage);
  else
    clearField(page, IDC_GPU_LOAD);

  PstateSummary ps = readPstates(i);
  // From Overdrive 8 on the AGS clocks replace the highest clocks found in the performance states.
  // If that call fails, the values from the states stay.
  if (amd && overdrive >= 8) {
    int core = 0, memory = 0;
    if (plx->getGpuAgsClocks(i, &core, &memory)) {
      ps.highestGpu = static_cast<float>(core);
      ps.highestMemory = static_cast<float>(memory);
    }
  }
  const int textureUnits = plx->getGpuTextureUnits(i);
  const int rops = plx->getGpuRopUnits(i);

  if (nvidia)
    showNvidiaLiveValues(page, i, ps, textureUnits > 0 ? textureUnits : 0, rops > 0 ? rops : 0);
  else
    showAmdLiveValues(page, i, ps, textureUnits > 0 ? textureUnits : 0, rops > 0 ? rops : 0, overdrive);
}

// Refreshes the temperature of the selected GPU. Before the page exists, or without a GPU record,
// it does nothing.
void updateGpuTemperature() {
  HWND page = gAppState.gpuPage;
  if (!page || gAppState.gpuCount <= 0) return;
  setTemperatureField(page, readGpuTemperature(gAppState.selectedGpuIndex));
}

// Failure is reported as 0, which setTemperatureField treats as "no reading" and clears the field.
float readGpuTemperature(int i) {
  float celsius = 0.0f;
  if (!Probelux::getInstance()->getGpuTemperatures(i, &celsius, nullptr, nullptr, nullptr)) return 0.0f;
  return celsius;
}

// ============================================================================
// Page procedure
// ============================================================================

namespace {

// Logos are loaded once and kept for the process.
HBITMAP logoBitmap(int pciVendorId) {
  // Slot k belongs to kIds[k], so both arrays must grow together. The slots start as null; if a
  // load fails the slot stays null and the next painting tries again.
  static HBITMAP logos[5];
  static const int kIds[5] = {IDB_LOGO_NVIDIA, IDB_LOGO_AMD, IDB_LOGO_INTEL, IDB_LOGO_S3, IDB_LOGO_OTHER};
  const int id = gpuLogoBitmapId(pciVendorId);
  for (int k = 0; k < 5; ++k) {
    if (kIds[k] != id) continue;
    if (!logos[k]) logos[k] = LoadBitmapA(gAppState.hInstance, MAKEINTRESOURCEA(id));
    return logos[k];
  }
  return nullptr;
}

// Returns 0 when the screen's device context is not available; gpuLogoRightOffset then uses its
// default distance.
int screenDpiX() {
  HDC screen = GetDC(nullptr);
  if (!screen) return 0;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi;
}

void onPaint(HWND page) {
  // The vendor is looked up again at each painting from the selected index, so changing the logo
  // takes no more than a new index and an invalidated page. If the ids cannot be read it stays 0
  // and the general logo is drawn.
  int vendor = 0;
  Probelux::getInstance()->getGpuPciIds(gAppState.selectedGpuIndex, &vendor, nullptr, nullptr, nullptr,
                                        nullptr);
  HBITMAP logo = logoBitmap(vendor);
  RECT client = {};
  GetClientRect(page, &client);
  const int x = client.right - gpuLogoRightOffset(screenDpiX());
  const int y = 12;
  // The frame sits where the logo is drawn; moving it only when it is not
  // there yet keeps the painting from invalidating the page again.
  HWND frame = GetDlgItem(page, IDC_GPU_LOGO);
  RECT at = {};
  GetWindowRect(frame, &at);
  // GetWindowRect gives screen coordinates, but MoveWindow and the comparison below need the
  // page's. The rectangle is converted as its two corner points.
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&at), 2);
  if (at.left != x || at.top != y || at.right - at.left != kLogoSize || at.bottom - at.top != kLogoSize)
    MoveWindow(frame, x, y, kLogoSize, kLogoSize, TRUE);

  PAINTSTRUCT ps;
  // BeginPaint and EndPaint must run even when there is no logo to draw: they mark the page as
  // painted, and without them Windows would keep sending WM_PAINT.
  HDC dc = BeginPaint(page, &ps);
  if (dc && logo) {
    BITMAP info = {};
    GetObjectA(logo, sizeof(info), &info);
    HDC memory = CreateCompatibleDC(dc);
    if (memory) {
      HGDIOBJ previous = SelectObject(memory, logo);
      BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
      // The logo has to be taken out of the memory context before that is deleted, since it is
      // kept for later paintings and must be free to be selected again.
      SelectObject(memory, previous);
      DeleteDC(memory);
    }
  }
  EndPaint(page, &ps);
}

// The GPU monitor is started through "orvanta.bat" in the program's own
// folder, never through a file of that name in whatever directory is
// current.
void startGpuMonitor() {
  char path[MAX_PATH + 32];
  // Nothing is put between folder and file name, so moduleFolder must end with a backslash.
  const int n = snprintf(path, sizeof(path), "%sorvanta.bat", gAppState.moduleFolder);
  // snprintf returns the length the full path would need, so a result of at least the buffer's
  // size means it was cut. An empty folder is refused too, because the bare file name would be
  // looked up in the current directory.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof(path) || !gAppState.moduleFolder[0]) {
    gAppLog.print("GPU page: the program's folder is not known; the GPU monitor is not started");
    return;
  }
  const HINSTANCE result =
      ShellExecuteA(nullptr, "open", path, nullptr, gAppState.moduleFolder, SW_SHOWNORMAL);
  // ShellExecute reports success with a value above 32; smaller values are error codes, so the
  // result is logged as a number.
  if (reinterpret_cast<INT_PTR>(result) <= 32)
    gAppLog.print("GPU page: %s could not be started (%d)", path,
                  static_cast<int>(reinterpret_cast<INT_PTR>(result)));
}

} // namespace

// Handles the page's messages. TRUE tells the dialog manager that a message is dealt with, FALSE
// leaves it to the default handling.
INT_PTR CALLBACK gpuPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
  case WM_INITDIALOG:
    fillGpuCombo(page);
    return TRUE;
  case WM_PAINT:
    onPaint(page);
    return TRUE;
  case WM_COMMAND:
    if (LOWORD(wParam) == IDC_GPU_MONITOR_BUTTON && HIWORD(wParam) == BN_CLICKED) {
      startGpuMonitor();
      return TRUE;
    }
    if (LOWORD(wParam) == IDC_GPU_LIST && HIWORD(wParam) == CBN_SELCHANGE) {
      HWND combo = GetDlgItem(page, IDC_GPU_LIST);
      // The row number is used directly as the GPU index, which holds as long as the list keeps
      // the order in which fillGpuCombo added the GPUs. CB_ERR is negative and means that no row
      // is selected.
      const LRESULT sel = SendMessageA(combo, CB_GETCURSEL, 0, 0);
      if (sel >= 0) {
        gAppState.selectedGpuIndex = static_cast<int>(sel);
        selectGpu(page, gAppState.selectedGpuIndex);
        // Has to come after the new index is stored, as the WM_PAINT it causes reads that index to
        // pick the logo. Erasing the background removes the previous one.
        InvalidateRect(page, nullptr, TRUE);
      }
      return TRUE;
    }
    return FALSE;
  }
  return FALSE;
}
