// The sections of the full report, in the order they appear: header, system,
// graphics adapters (or the no-driver section), OpenGL, Vulkan, CUDA, OpenCL.
// Each value is written once through the writer: a text line and, where the
// XML form has one, an attribute. The developer section is text only.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <vulkan/vulkan.h>

#include "CudaCollector.h"
#include "OpenCLCollector.h"
#include "Probelux.h"
#include "Report.h"
#include "VulkanCapsTable.h"
#include "VulkanCollector.h"
#include "version.h"

namespace {

// Shown in place of a value whose query gave nothing.
const char kQueryFailed[] = "not available (query failed)";

// Replaces null only; an empty string passes through unchanged. Callers that also treat empty as
// missing test for it themselves.
const char *orFailed(const char *text) { return text ? text : kQueryFailed; }

const char *yesNo(bool value) { return value ? "yes" : "no"; }

// PCI vendor IDs. They are compared with the vendor from getGpuPciIds, and kNvidia also with the
// vendor ID in a Vulkan device record.
constexpr int kNvidia = 0x10DE;
constexpr int kAmd = 0x1002;
constexpr int kIntel = 0x8086;
// Start value for the PowerTune queries: a variable that still holds it afterwards was not filled
// in. It lies far from a believable percentage, so zero and small negative offsets stay usable as
// real values.
constexpr int kPowerTuneNotRead = -1000;

// ---- header and system ----

void writeHeader(ReportWriter &w) {
  // An array rather than a pointer, so sizeof gives the string's size at compile time. The size
  // includes the terminator, hence the minus one in the check.
  const char rule[] = "===================================================";
  static_assert(sizeof(rule) - 1 == 51, "header rule is 51 characters");
  w.line(rule);
  w.linef("%s v%d.%d.%d.%d report", "Spectrine", SPECTRINE_VERSION_MAJOR,
          SPECTRINE_VERSION_MINOR, SPECTRINE_VERSION_BUILD, SPECTRINE_VERSION_REVISION);
  w.line("http://www.spectrine.net/");
  w.line("http://www.spectrine.net/forum/");
  w.line(rule);
  w.emptyLines(2);
}

void writeSystem(ReportWriter &w, const ReportSources &src) {
  Probelux *plx = Probelux::getInstance();
  // Each ReportSection below lives in its own block and ends at the closing brace, before the next
  // one starts. That keeps cpu, memory and operating_system side by side within system instead of
  // nested in one another.
  w.heading("System / CPU");
  ReportSection system(w, "system");
  {
    ReportSection cpu(w, "cpu");
    char scratch[256];
    // Copies the name into a local buffer, cut to 255 characters, and uses the same copy for the
    // text line and the attribute so both forms agree.
    std::snprintf(scratch, sizeof(scratch), "%s", orFailed(plx->getCpuName()));
    w.linef("- CPU Name: %s", scratch);
    w.attribute("name", scratch);
    w.linef("- CPU Core Speed: %d MHz", src.cpuSpeedMhz);
    w.valuef("core_speed_mhz", "%d", src.cpuSpeedMhz);
    const int cores = plx->getCpuLogicalCores();
    w.linef("- CPU logical cores: %d", cores);
    w.valuef("num_logical_cores", "%d", cores);
    const int family = plx->getCpuFamily(), model = plx->getCpuModel(),
              stepping = plx->getCpuStepping();
    w.linef("- Family: %d - Model: %d - Stepping: %d", family, model, stepping);
    w.valuef("family", "%d", family);
    w.valuef("model", "%d", model);
    w.valuef("stepping", "%d", stepping);
  }
  {
    ReportSection memory(w, "memory");
    int mb = plx->getPhysicalMemoryMB();
    // Falls back to the kilobyte query when the megabyte one gives 0. The shift by 10 divides by
    // 1024: 16777216 KB gives 16384 MB.
    if (mb == 0)
      mb = plx->getPhysicalMemoryKB() >> 10;
    w.linef("- Physical Memory Size: %d MB", mb);
    w.valuef("megabytes_physical_amount", "%d", mb);
  }
  {
    ReportSection os(w, "operating_system");
    const char *description = orFailed(plx->getOsDescription());
    w.linef("- Operating System: %s", description);
    w.attribute("description", description);
    // Values below 1 count as not installed. The text says so in words, while the XML keeps a
    // numeric 0 so that the attribute is present in both cases.
    if (src.physXVersion < 1) {
      w.line("- PhysX Version: drivers not installed");
      w.attribute("physx_version", "0");
    } else {
      w.linef("- PhysX Version: %d", src.physXVersion);
      w.valuef("physx_version", "%d", src.physXVersion);
    }
  }
}

void writeNoDriver(ReportWriter &w) {
  Probelux *plx = Probelux::getInstance();
  w.heading("Graphics Adapter / GPU");
  w.line("***");
  w.line("*** NO GRAPHICS DRIVERS DETECTED ***");
  w.line("***");
  // Uses the element "renderer" instead of "graphics_cards", so a reader of the XML can tell this
  // case apart. writeReportSections stops after this section.
  ReportSection renderer(w, "renderer");
  const char *model = orFailed(plx->getOpenGLRenderer());
  w.linef("- Renderer: %s", model);
  w.attribute("model", model);
}

// ---- graphics adapters ----

void writeAmdDriver(ReportWriter &w, int i) {
  Probelux *plx = Probelux::getInstance();
  const char *catalyst = plx->getGpuCatalystVersion(i);
  const char *driver = plx->getGpuDriverVersion(i);
  // The adapter's own driver version is preferred; the primary adapter's description is used only
  // when there is none.
  if (!driver)
    driver = plx->getPrimaryDriverDescription();
  // The line needs both parts. If either is missing, neither the text line nor the attribute is
  // written.
  if (!driver || !catalyst)
    return;
  char text[512];
  if (plx->hasGpuRadeonSoftwareEdition(i)) {
    const char *edition = plx->getGpuRadeonSoftwareEdition(i);
    // The edition may be flagged but have no name; "Crimson" then takes its place. All three forms
    // end with the driver in brackets, as in "Catalyst <version> (<driver>)".
    if (edition && *edition)
      std::snprintf(text, sizeof(text), "%s %s (%s)", edition, catalyst, driver);
    else
      std::snprintf(text, sizeof(text), "Crimson %s (%s)", catalyst, driver);
  } else {
    std::snprintf(text, sizeof(text), "Catalyst %s (%s)", catalyst, driver);
  }
  w.linef("  - Driver: %s", text);
  w.attribute("driver", text);
}

void writeGpuClocks(ReportWriter &w, int i, int vendor) {
  Probelux *plx = Probelux::getInstance();
  if (vendor == kNvidia) {
    // The results of these four calls are not tested. The values start at 0 instead, so one that
    // was not filled in fails the test below or, for the minimum and maximum, prints as 0.
    float base = 0, boost = 0, target = 0, minimum = 0, maximum = 0;
    plx->getGpuClocks(i, 1, &base, nullptr);
    plx->getGpuClocks(i, 2, &boost, nullptr);
    plx->getGpuPowerTarget(i, &target, nullptr);
    plx->getGpuPowerLimits(i, &minimum, nullptr, &maximum, nullptr, nullptr, nullptr);
    // Base clock, boost clock and power target must all be known for this form. It replaces the
    // list of performance states; if one is missing, an NVIDIA GPU goes on to that list like the
    // others.
    if (base > 0 && boost > 0 && target > 0) {
      {
        ReportSection gtx(w, "gtx600");
        // The casts drop the fraction: 1404.9 MHz is written as 1404, in the XML and in the text
        // alike.
        w.valuef("gpu_base_clock", "%d", static_cast<int>(base));
        w.valuef("gpu_boost_clock", "%d", static_cast<int>(boost));
        w.valuef("gpu_power_target", "%d", static_cast<int>(target));
        w.valuef("gpu_min_power_target", "%d", static_cast<int>(minimum));
        w.valuef("gpu_max_power_target", "%d", static_cast<int>(maximum));
      }
      w.linef("  - GPU base clock: %d MHz", static_cast<int>(base));
      w.linef("  - GPU boost clock: %d MHz", static_cast<int>(boost));
      w.linef("  - GPU power target: %d %% TDP", static_cast<int>(target));
      w.linef("  - GPU min power target: %d %% TDP", static_cast<int>(minimum));
      w.linef("  - GPU max power target: %d %% TDP", static_cast<int>(maximum));
      return;
    }
  }
  const int count = plx->getGpuNumPerformanceStates(i);
  for (int j = 0; j < count; ++j) {
    int id = 0;
    float gpu = 0, memory = 0, voltage = 0;
    // A state that cannot be read is skipped before its section is opened, so it leaves no empty
    // element behind.
    if (!plx->getGpuPerformanceState(i, j, &id, &gpu, &memory, nullptr, &voltage))
      continue;
    ReportSection pstate(w, "pstate");
    // Only NVIDIA entries carry the state's id, in the text and as nv_pstate. For other vendors
    // the order of the entries is all that tells them apart.
    if (vendor == kNvidia) {
      w.linef("  - PState %d - GPU clock: %d MHz, memory: %d MHz, VDDC: %.3fV", id,
              static_cast<int>(gpu), static_cast<int>(memory), static_cast<double>(voltage));
      w.valuef("nv_pstate", "%d", id);
    } else {
      w.linef("  - GPU clock: %d MHz, memory: %d MHz, VDDC: %.3fV", static_cast<int>(gpu),
              static_cast<int>(memory), static_cast<double>(voltage));
    }
    w.valuef("gpu_clock", "%d", static_cast<int>(gpu));
    w.valuef("mem_clock", "%d", static_cast<int>(memory));
    w.valuef("vddc", "%.3f", static_cast<double>(voltage));
  }
}

void writePowerTune(ReportWriter &w, int i) {
  int limit = kPowerTuneNotRead, minimum = kPowerTuneNotRead, maximum = kPowerTuneNotRead;
  if (!Probelux::getInstance()->getGpuPowerTuneInfo(i, nullptr, &limit, &minimum, &maximum))
    return;
  // The call can succeed without filling in a value. Leaving here avoids a heading and an element
  // with nothing in them.
  if (limit == kPowerTuneNotRead && minimum == kPowerTuneNotRead && maximum == kPowerTuneNotRead)
    return;
  w.line("  - Radeon PowerTune info:");
  ReportSection powertune(w, "radeon_powertune");
  const struct {
    int value;
    const char *line;
    const char *key;
  } rows[] = {{limit, "    - GPU power limit: %d %% TDP", "limit"},
              {minimum, "    - GPU power min: %d %% TDP", "min"},
              {maximum, "    - GPU power max: %d %% TDP", "max"}};
  // The format comes from the table, so each line there must hold exactly one %d. "%%" becomes a
  // single percent sign in snprintf, and the finished text then goes to line(), not linef().
  for (const auto &row : rows) {
    if (row.value == kPowerTuneNotRead)
      continue;
    char text[128];
    // The values are offsets from 100 percent: 20 is written as 120 and -50 as 50. The test above
    // must come first, since a value that was not read would appear as -900.
    std::snprintf(text, sizeof(text), row.line, row.value + 100);
    w.line(text);
    w.valuef(row.key, "%d", row.value + 100);
  }
}

void writeGpu(ReportWriter &w, int i) {
  Probelux *plx = Probelux::getInstance();
  ReportSection gpu(w, "gpu");
  // Here a missing name or codename leaves out the line and the attribute, unlike in the OpenGL
  // section, where the words for a failed query are written.
  if (const char *name = plx->getGpuName(i)) {
    w.linef("  - Name: %s", name);
    w.attribute("name", name);
  }
  if (const char *codename = plx->getGpuCodename(i)) {
    w.linef("  - GPU codename: %s", codename);
    w.attribute("gpu_codename", codename);
  }
  int vendor = 0, device = 0, subVendor = 0, subDevice = 0, revision = 0;
  if (plx->getGpuPciIds(i, &vendor, &device, &subVendor, &subDevice, &revision)) {
    // "%4X" fills up with blanks on the left, so ID 0x2 appears as three blanks and a 2, in the
    // attribute too.
    w.linef("  - Device ID: %4X-%4X", vendor, device);
    w.valuef("vendor_id", "%4X", vendor);
    w.valuef("device_id", "%4X", device);
    w.linef("  - Subdevice ID: %4X-%4X", subVendor, subDevice);
    w.valuef("subvendor_id", "%4X", subVendor);
    w.valuef("subdevice_id", "%4X", subDevice);
    w.linef("  - Revision ID: %4X", revision);
    w.valuef("revision_id", "%4X", revision);
  } else {
    // The call may have written to vendor before failing. Setting it back to 0 makes the code
    // below treat the GPU as one of unknown vendor: no NVIDIA or AMD branch, and the general
    // driver description.
    vendor = 0;
  }
  if (vendor == kNvidia) {
    if (const char *brand = plx->getGpuBrand(i)) {
      w.linef("  - GPU brand type: %s", brand);
      w.attribute("brand_type", brand);
    }
    {
      // The display-driver version is this GPU's own, not the primary
      // adapter's, which may be another maker's.
      const char *own = plx->getGpuDisplayDriverVersion(i);
      // The library gives the version as a whole number in hundredths: 12345 becomes 123.45 and is
      // shown as "R123.45".
      const double nvVersion =
          static_cast<double>(static_cast<float>(plx->getNvidiaDriverVersion()) / 100.0f);
      char text[512];
      // With a display-driver version of its own the GPU gets that text followed by the R number
      // in brackets; otherwise the R number stands alone.
      if (own && own[0])
        std::snprintf(text, sizeof(text), "%s (R%.2f)", own, nvVersion);
      else
        std::snprintf(text, sizeof(text), "R%.2f", nvVersion);
      w.linef("  - Driver: %s", text);
      w.attribute("driver", text);
    }
    if (const char *branch = plx->getNvidiaDriverBranch()) {
      w.linef("  - Branch: %s", branch);
      w.attribute("branch", branch);
    }
  } else if (vendor == kAmd) {
    writeAmdDriver(w, i);
  } else if (const char *driver = plx->getPrimaryDriverDescription()) {
    w.linef("  - Driver: %s", driver);
    w.attribute("driver", driver);
  }
  // All five queries run while the table is built. Each format must hold exactly one %d for the
  // row's value.
  const struct {
    int value;
    const char *line;
    const char *key;
  } numbers[] = {
      {plx->getGpuBusId(i), "  - Bus Id: %d", "bus_id"},
      {plx->getGpuShaderCores(i), "  - Shader cores: %d", "shader_cores"},
      {plx->getGpuTextureUnits(i), "  - Texture units: %d", "texture_units"},
      {plx->getGpuRopUnits(i), "  - ROP units: %d", "rop_units"},
      {plx->getGpuTdp(i), "  - TDP: %dW", "tdp"},
  };
  for (const auto &row : numbers) {
    // 0 stands for an unknown value, so the row is left out of both forms. This also leaves out a
    // real bus ID of 0.
    if (row.value == 0)
      continue;
    char text[128];
    std::snprintf(text, sizeof(text), row.line, row.value);
    w.line(text);
    w.valuef(row.key, "%d", row.value);
  }
  // For an Intel GPU at index 0 the BIOS version and memory size are taken from the primary
  // adapter's queries. Every other GPU, including an Intel one at a later index, is asked by its
  // index.
  const bool intelPrimary = (i == 0 && vendor == kIntel);
  if (const char *bios = intelPrimary ? plx->getPrimaryBiosVersion() : plx->getGpuBiosVersion(i)) {
    w.linef("  - BIOS version: %s", bios);
    w.attribute("bios_version", bios);
  }
  const int memory = intelPrimary ? plx->getPrimaryMemorySize() : plx->getGpuMemorySize(i);
  if (memory != 0) {
    w.linef("  - Memory size: %dMB", memory);
    w.valuef("memory_size", "%d", memory);
  }
  if (const char *type = plx->getGpuMemoryType(i)) {
    w.linef("  - Memory type: %s", type);
    w.attribute("memory_type", type);
  }
  int busWidth = 0;
  if (plx->getGpuMemoryBusWidth(i, &busWidth, nullptr)) {
    w.linef("  - Memory bus width: %d-bit", busWidth);
    w.valuef("memory_bus_width", "%d", busWidth);
  }
  // Both calls depend on the vendor settled above, so a GPU whose PCI IDs could not be read gets
  // the plain list of clocks and no PowerTune block.
  writeGpuClocks(w, i, vendor);
  if (vendor == kAmd)
    writePowerTune(w, i);
}

void writeGraphicsAdapters(ReportWriter &w) {
  Probelux *plx = Probelux::getInstance();
  w.heading("Graphics Adapters / GPUs");
  ReportSection cards(w, "graphics_cards");
  char mode[256];
  // Built once as text and used for both forms, for example "1920x1080 @ 60 Hz - 32 bpp".
  std::snprintf(mode, sizeof(mode), "%dx%d @ %d Hz - %d bpp", plx->getDisplayWidth(),
                plx->getDisplayHeight(), plx->getDisplayFrequency(), plx->getDisplayBitsPerPixel());
  w.linef("- Current Display Mode: %s", mode);
  w.attribute("cur_display_mode", mode);
  const int count = static_cast<int>(plx->getNumGpus());
  // With no GPU counted, the count line and the attribute are left out and the loop does not run;
  // the section then holds only the display mode.
  if (count != 0) {
    w.linef("- Num GPUs: %d", count);
    w.valuef("num_gpus", "%d", count);
  }
  for (int i = 0; i < count; ++i) {
    w.line("");
    // The text counts GPUs from 1, while the library is asked with the index from 0.
    w.linef("- GPU %d", i + 1);
    writeGpu(w, i);
  }
}

// ---- OpenGL ----

struct GLCapValue {
  // One limit as getGLCap fills it in. kind says which field holds the value: 2 is valueFloat, 4
  // is value64, 5 is the three numbers of values3, and anything else is value. group is the
  // extension's name and may be empty. The initializers matter, because readGLCap does not reset a
  // record before the call.
  char name[128] = {};
  char group[128] = {};
  int kind = 0;
  int value = 0;
  int values3[3] = {};
  int64_t value64 = 0;
  float valueFloat = 0;
};

bool readGLCap(int i, GLCapValue *cap) {
  // The library writes straight into the record's fields. Callers use the record only when this
  // returns true and declare a fresh one for each limit, so nothing carries over from the limit
  // before.
  return Probelux::getInstance()->getGLCap(i, cap->name, &cap->kind, &cap->value, cap->values3,
                                           &cap->value64, &cap->valueFloat, cap->group);
}

// The value as the report shows it ("%d", "%f", 64-bit, "a/b/c").
void formatGLCapValue(const GLCapValue &cap, char *out, std::size_t size) {
  // Three numbers such as 1024, 1024 and 64 become "1024/1024/64". An unknown kind is printed from
  // value as a plain integer.
  switch (cap.kind) {
  case 2: std::snprintf(out, size, "%f", static_cast<double>(cap.valueFloat)); break;
  case 4: std::snprintf(out, size, "%lld", static_cast<long long>(cap.value64)); break;
  case 5:
    std::snprintf(out, size, "%d/%d/%d", cap.values3[0], cap.values3[1], cap.values3[2]);
    break;
  default: std::snprintf(out, size, "%d", cap.value); break;
  }
}

// Text form of one limit; extension limits name their extension.
void formatGLCapLine(const GLCapValue &cap, bool withGroup, char *out, std::size_t size) {
  char value[128];
  formatGLCapValue(cap, value, sizeof(value));
  // With a group the line reads like "NAME: 16 (GROUP)". Without one it is "NAME: 16", and kind 1
  // in the extension list keeps a trailing blank. Core limits are called with withGroup false and
  // never show the group.
  if (withGroup && cap.group[0])
    std::snprintf(out, size, "%s: %s (%s)", cap.name, value, cap.group);
  else if (withGroup && cap.kind == 1)
    std::snprintf(out, size, "%s: %s ", cap.name, value);
  else
    std::snprintf(out, size, "%s: %s", cap.name, value);
}

// Core limits are the entries before the separator, extension limits those
// after it; without a separator every entry counts as core.
void glCapRanges(int *separator, int *count) {
  Probelux *plx = Probelux::getInstance();
  *count = plx->getNumGLCaps();
  // A negative count is turned into 0 here, so the loops and counts of the callers need no test of
  // their own.
  if (*count < 0)
    *count = 0;
  int s = *count;
  // Ensures 0 <= separator <= count whatever the lookup returns. With 200 entries and the
  // separator at 150, the core limits are 0 to 149 and the extension limits 151 to 199. Without a
  // separator both results are 200 and the extension range is empty.
  if (!plx->findGLCap("GL_CAP_SEPARATOR_01", &s) || s < 0 || s > *count)
    s = *count;
  *separator = s;
}

void writeGLCapGroup(ReportWriter &w, const char *tag, const char *title, int first, int last,
                     bool withGroup) {
  // The range runs from first up to but not including last. The number is the size of that range,
  // so limits that cannot be read are counted too; each still gets a text line below, but no
  // attribute.
  w.linef("%s: %d caps listed", title, last - first);
  ReportSection caps(w, tag);
  w.valuef("num_caps", "%d", last - first);
  for (int i = first; i < last; ++i) {
    GLCapValue cap;
    if (!readGLCap(i, &cap)) {
      char text[160];
      std::snprintf(text, sizeof(text), "  - GL cap %d: %s", i, kQueryFailed);
      w.line(text);
      continue;
    }
    char line[512], value[128];
    formatGLCapLine(cap, withGroup, line, sizeof(line));
    formatGLCapValue(cap, value, sizeof(value));
    w.linef("  - %s", line);
    // The attribute is named after the limit and holds the bare value; the extension's name
    // appears only in the text line.
    w.attribute(cap.name, value);
  }
}

void writeOpenGL(ReportWriter &w) {
  Probelux *plx = Probelux::getInstance();
  w.heading("OpenGL GPU Capabilities");
  // Attributes belong to an element's start tag in XML, so everything written directly to
  // opengl_caps comes before the first child element (msaa) further down. Put new attributes above
  // that loop.
  ReportSection gl(w, "opengl_caps");
  const char *vendor = orFailed(plx->getOpenGLVendor());
  w.linef("- GL_VENDOR: %s", vendor);
  w.attribute("GL_VENDOR", vendor);
  const char *renderer = orFailed(plx->getOpenGLRenderer());
  w.linef("- GL_RENDERER: %s", renderer);
  w.attribute("GL_RENDERER", renderer);
  const char *version = plx->getOpenGLVersionString();
  // The two forms differ here: the text reports the malformed string, while the XML gets "1.1", so
  // its version attribute still holds a number.
  if (!version || !*version) {
    w.line("- GL_VERSION: ***N.A.*** - The graphics driver has returned a malformed string version!");
    w.attribute("GL_VERSION", "1.1");
  } else {
    w.linef("- GL_VERSION: %s", version);
    w.attribute("GL_VERSION", version);
  }
  const char *glsl = plx->getGlslVersion();
  if (!glsl || !*glsl)
    glsl = "Not Supported";
  w.linef("- GL_SHADING_LANGUAGE_VERSION: %s", glsl);
  w.attribute("GL_SHADING_LANGUAGE_VERSION", glsl);

  // Unlike the adapter's table, this one writes zeros as well: a GPU without a unit type shows 0.
  // The formats are chosen at run time, so each needs exactly one %d.
  const struct {
    int value;
    const char *line;
    const char *key;
  } counts[] = {
      {plx->getMaxTextureUnits(), "- ARB Texture Units: %d", "arb_texture_units"},
      {plx->getMaxVertexTextureUnits(), "- Vertex Shader Texture Units: %d", "vertex_texture_units"},
      {plx->getMaxPixelTextureUnits(), "- Pixel Shader Texture Units: %d", "pixel_texture_units"},
      {plx->getMaxGeometryTextureUnits(), "- Geometry Shader Texture Units: %d",
       "geometry_texture_units"},
  };
  for (const auto &row : counts) {
    char text[256];
    std::snprintf(text, sizeof(text), row.line, row.value);
    w.line(text);
    w.valuef(row.key, "%d", row.value);
  }
  // The library gives one number, which the text shows as a square: 16384 is written as
  // "16384x16384" but as a plain 16384 in the XML. The viewport below is handled the same way.
  const int textureSize = plx->getMaxTextureSize();
  w.linef("- Max Texture Size: %dx%d", textureSize, textureSize);
  w.valuef("max_texture_size", "%d", textureSize);
  // The text keeps one decimal and the XML only the whole part: 16.0 is written as "X16.0" and 16.
  // For the point size below, 63.375 gives "63.4" in the text and 63 in the XML.
  const float anisotropy = plx->getMaxAnisotropy();
  w.linef("- Max Anisotropic Filtering Value: X%.1f", static_cast<double>(anisotropy));
  w.valuef("anisotropy", "%d", static_cast<int>(anisotropy));
  const float pointSize = plx->getMaxPointSpriteSize();
  w.linef("- Max Point Sprite Size: %.1f", static_cast<double>(pointSize));
  w.valuef("point_sprite_size", "%d", static_cast<int>(pointSize));
  const int lights = plx->getMaxLights();
  w.linef("- Max Dynamic Lights: %d", lights);
  w.valuef("num_dynamic_lights", "%d", lights);
  const int viewport = plx->getMaxViewportSize();
  w.linef("- Max Viewport Size: %dx%d", viewport, viewport);
  w.valuef("max_viewport_size", "%d", viewport);

  const struct {
    int value;
    const char *line;
    const char *key;
  } limits[] = {
      {plx->getMaxVertexUniformComponents(), "- Max Vertex Uniform Components: %d",
       "max_vertex_uniform_components"},
      {plx->getMaxFragmentUniformComponents(), "- Max Fragment Uniform Components: %d",
       "max_fragment_uniform_components"},
      {plx->getMaxGeometryUniformComponents(), "- Max Geometry Uniform Components: %d",
       "max_geometry_uniform_components"},
      {plx->getMaxVaryingFloats(), "- Max Varying Float: %d", "max_varying_float"},
      {plx->getMaxVertexBindableUniforms(), "- Max Vertex Bindable Uniforms: %d",
       "max_vertex_bindable_uniforms"},
      {plx->getMaxFragmentBindableUniforms(), "- Max Fragment Bindable Uniforms: %d",
       "max_fragment_bindable_uniforms"},
      {plx->getMaxGeometryBindableUniforms(), "- Max Geometry Bindable Uniforms: %d",
       "max_geometry_bindable_uniforms"},
  };
  for (const auto &row : limits) {
    char text[256];
    std::snprintf(text, sizeof(text), row.line, row.value);
    w.line(text);
    w.valuef(row.key, "%d", row.value);
  }
  // The number selects the feature inside the library, here and in the table below. Number, text
  // and key belong together and must be changed together.
  const bool fbo = plx->isOpenGLFeatureSupported(20);
  w.linef("- Frame Buffer Objects (FBO) Support:[%s]", yesNo(fbo));
  w.attribute("fbo", yesNo(fbo));
  const int drawBuffers = plx->getMaxDrawBuffers();
  w.linef("- Multiple Render Targets / Max draw buffers: %d", drawBuffers);
  w.valuef("max_mrt_draw_buffers", "%d", drawBuffers);
  const struct {
    int flag;
    const char *line;
    const char *key;
  } features[] = {
      {26, "- Pixel Buffer Objects (PBO) Support:[%s]", "pbo"},
      {11, "- S3TC Texture Compression Support:[%s]", "s3tc"},
      {39, "- ATI 3Dc Texture Compression Support:[%s]", "ati_3dc"},
      {21, "- Texture Rectangle Support:[%s]", "texture_rectangle"},
      {22, "- Floating Point Textures Support:[%s]", "floating_texture"},
  };
  for (const auto &row : features) {
    const char *answer = yesNo(plx->isOpenGLFeatureSupported(row.flag));
    char text[256];
    std::snprintf(text, sizeof(text), row.line, answer);
    w.line(text);
    w.attribute(row.key, answer);
  }

  const unsigned msaaModes = plx->getNumMsaaModes();
  for (unsigned i = 0; i < msaaModes; ++i) {
    const int samples = plx->getMsaaSamples(i);
    // Each mode gets a line and an element of its own, in the order the library lists them.
    // Without any mode neither form mentions MSAA.
    w.linef("- MSAA: %dX", samples);
    ReportSection msaa(w, "msaa");
    w.valuef("samples", "%d", samples);
  }

  const unsigned extensions = plx->getNumOpenGLExtensions();
  w.linef("- OpenGL Extensions: %u extensions (GL=%d and WGL=%d)", extensions,
          plx->getNumGLExtensions(), plx->getNumWGLExtensions());
  {
    ReportSection list(w, "opengl_extensions");
    w.valuef("num_extensions", "%u", extensions);
    w.valuef("num_gl_extensions", "%d", plx->getNumGLExtensions());
    w.valuef("num_wgl_extensions", "%d", plx->getNumWGLExtensions());
    for (unsigned i = 0; i < extensions; ++i) {
      // A name that cannot be read still yields a line and an element, so the number of entries
      // matches num_extensions.
      const char *name = orFailed(plx->getOpenGLExtensionName(i));
      w.linef("  - %s", name);
      w.element("li", name);
    }
  }
  const unsigned spirv = plx->getNumOpenGLSpirvExtensions();
  // Written even when the count is 0; the element is then there with num_extensions 0 and no
  // entries.
  w.linef("- OpenGL SPIR-V Extensions: %u", spirv);
  {
    ReportSection list(w, "opengl_spirv_extensions");
    w.valuef("num_extensions", "%u", spirv);
    for (unsigned i = 0; i < spirv; ++i) {
      const char *name = orFailed(plx->getOpenGLSpirvExtensionName(i));
      w.linef("  - %s", name);
      w.element("li", name);
    }
  }
  int separator = 0, count = 0;
  glCapRanges(&separator, &count);
  writeGLCapGroup(w, "gl_core_caps", "- OpenGL core capabilities", 0, separator, false);
  // Steps over the separator entry itself, which is not a limit. Without a separator both numbers
  // are equal, so the range starts and ends at count and the group reports 0 caps.
  const int firstExtension = separator < count ? separator + 1 : count;
  writeGLCapGroup(w, "gl_caps_by_ext", "- OpenGL extension capabilities", firstExtension, count,
                  true);
}

// ---- Vulkan ----

// The features and limits come from the rows the Vulkan page walks too
// (VulkanCapsTable.h), so page and report never list different members.
void writeVulkanLimit(ReportWriter &w, const VkPhysicalDeviceLimits &limits,
                      const VulkanLimitRow &row) {
  // One limit element per row: the name first, then one to three attributes x, y and z by the
  // row's kind, and a text line with the same numbers. Pairs and triples stand in square brackets
  // in the text.
  ReportSection limit(w, "limit");
  w.attribute("name", row.name);
  const VulkanLimitValue v = readVulkanLimit(limits, row);
  // The kind decides which member of the value is read: u for unsigned and size values, i for
  // signed ones, f for floats. A new kind needs a case here, or its row would give only a name and
  // no text line.
  switch (row.kind) {
  case VulkanLimitKind::U32: {
    const unsigned x = static_cast<unsigned>(v.u[0]);
    w.valuef("x", "%u", x);
    w.linef("    - %s: %u", row.name, x);
    break;
  }
  case VulkanLimitKind::I32:
    // The minimum texel offsets are negative: printed unsigned they read 4294967264.
    w.valuef("x", "%d", static_cast<int>(v.i));
    w.linef("    - %s: %d", row.name, static_cast<int>(v.i));
    break;
  case VulkanLimitKind::Size:
  case VulkanLimitKind::U64: {
    // Sizes and 64-bit values share one path. Printing both with %llu avoids a format that depends
    // on how wide size_t is on the platform.
    const unsigned long long x = v.u[0];
    w.valuef("x", "%llu", x);
    w.linef("    - %s: %llu", row.name, x);
    break;
  }
  case VulkanLimitKind::F32:
    w.valuef("x", "%f", v.f[0]);
    w.linef("    - %s: %f", row.name, v.f[0]);
    break;
  case VulkanLimitKind::U32x2: {
    // Values of the 32-bit kinds are cast to unsigned so that the argument matches %u in both the
    // attribute and the text.
    const unsigned x = static_cast<unsigned>(v.u[0]), y = static_cast<unsigned>(v.u[1]);
    w.valuef("x", "%u", x);
    w.valuef("y", "%u", y);
    w.linef("    - %s: [%u; %u]", row.name, x, y);
    break;
  }
  case VulkanLimitKind::F32x2:
    w.valuef("x", "%f", v.f[0]);
    w.valuef("y", "%f", v.f[1]);
    w.linef("    - %s: [%f ; %f]", row.name, v.f[0], v.f[1]);
    break;
  case VulkanLimitKind::U32x3: {
    const unsigned x = static_cast<unsigned>(v.u[0]), y = static_cast<unsigned>(v.u[1]),
                   z = static_cast<unsigned>(v.u[2]);
    w.valuef("x", "%u", x);
    w.valuef("y", "%u", y);
    w.valuef("z", "%u", z);
    w.linef("    - %s: [%u; %u; %u]", row.name, x, y, z);
    break;
  }
  }
}

void writeVulkanLayer(ReportWriter &w, const VulkanLayerInfo &layer, const char *linePrefix) {
  // linePrefix carries the indent and the dash, so the same function serves the instance list ("
  // - ") and the deeper device list ("    - ").
  w.linef("%s%s (version: %u.%u.%u, impl: %u)", linePrefix, layer.name.c_str(), layer.specMajor,
          layer.specMinor, layer.specPatch, layer.implementationVersion);
  ReportSection element(w, "layer");
  w.attribute("name", layer.name.c_str());
  w.valuef("version", "%u.%u.%u", layer.specMajor, layer.specMinor, layer.specPatch);
  w.valuef("impl", "%u", layer.implementationVersion);
}

void writeVulkanExtension(ReportWriter &w, const VulkanExtensionInfo &ext, const char *linePrefix) {
  w.linef("%s%s (version: %u)", linePrefix, ext.name.c_str(), ext.specVersion);
  ReportSection element(w, "extension");
  w.attribute("name", ext.name.c_str());
  // The version attribute is a single number here, while a layer has three parts joined by dots.
  w.valuef("version", "%u", ext.specVersion);
}

void writeVulkanDevice(ReportWriter &w, int index, const VulkanDeviceInfo &d) {
  w.linef("  - [Vulkan device %d]: %s ------------------", index, d.name.c_str());
  w.linef("    - API version: %u.%u.%u", d.apiMajor, d.apiMinor, d.apiPatch);
  // The text gives the IDs in decimal and the XML in hexadecimal: an NVIDIA device shows 4318 in
  // the text and 10DE in vendor_id.
  w.linef("    - vendorID: %u", d.vendorId);
  w.linef("    - deviceID: %u", d.deviceId);
  w.linef("    - driver version: %u", d.driverVersion);
  // The text has this line for NVIDIA devices only, but the XML attribute driver_version_nv is
  // written for every device. A reader of the XML has to look at vendor_id before using it.
  if (d.vendorId == static_cast<uint32_t>(kNvidia))
    w.linef("    - NVIDIA driver version: %u.%u", d.nvDriverMajor, d.nvDriverMinor);
  ReportSection device(w, "device");
  // The device's own attributes are complete before driver_properties, the first child element, is
  // opened. Keep new ones in this group.
  w.valuef("index", "%d", index);
  w.attribute("name", d.name.c_str());
  w.valuef("vendor_id", "%4X", d.vendorId);
  w.valuef("device_id", "%4X", d.deviceId);
  w.valuef("api_version", "%u.%u.%u", d.apiMajor, d.apiMinor, d.apiPatch);
  w.attribute("type", d.deviceTypeName.c_str());
  w.valuef("driver_version", "%u", d.driverVersion);
  w.valuef("driver_version_nv", "%u.%u", d.nvDriverMajor, d.nvDriverMinor);

  const VkPhysicalDeviceDriverPropertiesKHR &props = d.driverProperties;
  // 0 means that the driver properties were not filled in, since Vulkan's driver IDs start at 1.
  // Neither the text lines nor the element are written then.
  if (static_cast<int>(props.driverID) >= 1) {
    // The arrays are one longer than Vulkan's and start zeroed. The copies fill everything but the
    // last character, so the text is terminated even if the driver used its whole array.
    char name[VK_MAX_DRIVER_NAME_SIZE + 1] = {}, info[VK_MAX_DRIVER_INFO_SIZE + 1] = {};
    std::memcpy(name, props.driverName, VK_MAX_DRIVER_NAME_SIZE);
    std::memcpy(info, props.driverInfo, VK_MAX_DRIVER_INFO_SIZE);
    const char *idName = vulkanDriverIdName(static_cast<uint32_t>(props.driverID));
    const VkConformanceVersion &cv = props.conformanceVersion;
    w.line("    - driver properties (VK_KHR_driver_properties):");
    w.linef("      -> driver name: %s", name);
    w.linef("      -> driver ID: %s (%d)", idName, static_cast<int>(props.driverID));
    w.linef("      -> driver conformance version: %d.%d.%d.%d:", cv.major, cv.minor, cv.patch,
            cv.subminor);
    w.linef("      -> driver info: %s", info);
    ReportSection element(w, "driver_properties");
    w.attribute("name", name);
    w.attribute("id_str", idName);
    w.valuef("id", "%d", static_cast<int>(props.driverID));
    w.valuef("conformance_version", "%d.%d.%d.%d", cv.major, cv.minor, cv.patch, cv.subminor);
    w.attribute("info", info);
  }
  {
    w.linef("  - memory heap count: %u", static_cast<unsigned>(d.memoryHeaps.size()));
    ReportSection heaps(w, "memory_heap");
    w.valuef("count", "%u", static_cast<unsigned>(d.memoryHeaps.size()));
    for (std::size_t j = 0; j < d.memoryHeaps.size(); ++j) {
      const unsigned long long mb = d.memoryHeaps[j].sizeMB;
      // Heaps are numbered from 1 in the text, while the heap index of a memory type below is
      // printed as recorded. The XML has no number at all: the order of the heap elements tells
      // them apart.
      w.linef("    - heap%u: %lluMB", static_cast<unsigned>(j + 1), mb);
      ReportSection heap(w, "heap");
      w.valuef("size", "%llu", mb);
    }
  }
  {
    w.linef("  - memory type count: %u", static_cast<unsigned>(d.memoryTypes.size()));
    ReportSection types(w, "memory_type");
    w.valuef("count", "%u", static_cast<unsigned>(d.memoryTypes.size()));
    for (const VulkanMemoryTypeInfo &type : d.memoryTypes) {
      // The type's index, heap and flags appear only in the text. In the XML the mem elements of
      // all types follow each other directly within memory_type, one per property.
      w.linef("    - mem type %u - heap index : %u - property flag : %u", type.index,
              type.heapIndex, type.propertyFlags);
      for (const std::string &property : type.propertyNames) {
        w.linef("      > mem property: %s", property.c_str());
        ReportSection mem(w, "mem");
        w.attribute("property", property.c_str());
      }
    }
  }
  {
    w.linef("  - extensions: %u", static_cast<unsigned>(d.extensions.size()));
    // The list element is opened even when there are no extensions, so the XML has the same
    // structure for every device. The layers below follow the same pattern.
    ReportSection list(w, "device_extensions");
    for (const VulkanExtensionInfo &ext : d.extensions)
      writeVulkanExtension(w, ext, "    - ");
  }
  {
    w.linef("  - device layers: %u", static_cast<unsigned>(d.layers.size()));
    ReportSection list(w, "device_layers");
    for (const VulkanLayerInfo &layer : d.layers)
      writeVulkanLayer(w, layer, "    - ");
  }
  {
    w.line("  - device features:");
    ReportSection features(w, "device_features");
    for (const VulkanFeatureRow &row : kVulkanFeatures) {
      // The answer is read once and written as "true" or "false" in the text and as 1 or 0 in the
      // XML.
      const bool on = vulkanFeatureEnabled(d.features, row);
      w.linef("    - %s: %s", row.name, on ? "true" : "false");
      ReportSection feature(w, "feature");
      w.attribute("name", row.name);
      w.valuef("x", "%u", on ? 1u : 0u);
    }
  }
  {
    w.line("  - device limits");
    ReportSection limits(w, "device_limits");
    // The text line for the heading is written above; each row adds its own line and limit element
    // through writeVulkanLimit.
    for (const VulkanLimitRow &row : kVulkanLimits)
      writeVulkanLimit(w, d.limits, row);
  }
}

void writeVulkan(ReportWriter &w, const VulkanInfo &vk) {
  w.heading("Vulkan Capabilities");
  ReportSection vulkan(w, "vulkan");
  {
    // The count is written as text only; in the XML it follows from the number of child elements.
    // The blocks close each list before the next starts.
    w.linef("- Instance extensions: %u", static_cast<unsigned>(vk.instanceExtensions.size()));
    ReportSection list(w, "instance_extensions");
    for (const VulkanExtensionInfo &ext : vk.instanceExtensions)
      writeVulkanExtension(w, ext, "  - ");
  }
  {
    w.linef("- Instance layers: %u", static_cast<unsigned>(vk.instanceLayers.size()));
    ReportSection list(w, "instance_layers");
    for (const VulkanLayerInfo &layer : vk.instanceLayers)
      writeVulkanLayer(w, layer, "  - ");
  }
  w.linef("- Physical devices: %u", static_cast<unsigned>(vk.devices.size()));
  ReportSection devices(w, "physical_devices");
  for (std::size_t i = 0; i < vk.devices.size(); ++i)
    writeVulkanDevice(w, static_cast<int>(i), vk.devices[i]);
}

// ---- CUDA ----

void writeCuda(ReportWriter &w, const CudaDeviceInfo *devices, int count) {
  w.heading("NVIDIA CUDA Capabilities");
  ReportSection cuda(w, "nvidia_cuda");
  for (int i = 0; i < count; ++i) {
    const CudaDeviceInfo &d = devices[i];
    w.linef("- CUDA Device %d", i);
    ReportSection device(w, "cuda_device");
    w.linef("  - Device name: %s", d.name);
    w.attribute("name", d.name);
    // One row per whole-number value, in the order of the text. The units are converted in the
    // table: totalMem is shifted by 20 from bytes to MB (8589934592 gives 8192), the L2 size is
    // divided by 1048576, and the clock rates by 1000, so 1770000 becomes 1770 MHz. The memory
    // size is shifted before it is cast, because the byte count does not fit an int.
    const struct {
      int value;
      const char *line;
      const char *key;
    } rows[] = {
        {d.pciBusId, "  - PCI bus ID: %d", "pci_bus_id"},
        {-1, nullptr, nullptr}, // compute capability, below
        {static_cast<int>(d.totalMem >> 20), "  - Total memory: %d MB", "total_memory_mb"},
        {d.memoryBandwidth, "  - Peak memory bandwidth: %d GB/s", "peak_memory_bandwidth"},
        {d.l2CacheSize / 1048576, "  - L2 cache: %d MB", "l2_cache_mb"},
        {d.clockRate / 1000, "  - Core clock rate: %d MHz", "core_clock_rate_mhz"},
        {d.memoryClockRate / 1000, "  - Memory clock rate: %d MHz", "mem_clock_rate_mhz"},
        {d.multiprocessorCount, "  - Multiprocessors (SMs): %d", "multiprocessors"},
        {d.coresPerMultiprocessor, "  - CUDA cores per SM: %d", "cuda_cores_per_sm"},
        {d.totalCores, "  - CUDA cores: %d", "cuda_cores"},
        {d.asyncEngineCount, "  - Async engines: %d", "async_engines"},
        {d.warpSize, "  - Warp Size: %d", "warp_size"},
        {d.maxThreadsPerBlock, "  - Max Threads Per Block: %d", "max_threads_per_block"},
    };
    for (const auto &row : rows) {
      // A row without a format only marks a place. The compute capability has two parts and does
      // not fit the single number of a row, so it is written here to appear second in the list.
      // This test must come before row.line is used.
      if (!row.line) {
        w.linef("  - Compute Capability: %d.%d", d.computeCapabilityMajor,
                d.computeCapabilityMinor);
        w.valuef("compute_capability", "%d.%d", d.computeCapabilityMajor,
                 d.computeCapabilityMinor);
        continue;
      }
      char text[256];
      std::snprintf(text, sizeof(text), row.line, row.value);
      w.line(text);
      w.valuef(row.key, "%d", row.value);
    }
    // The three dimensions share one text line, but get separate attributes ending in _x, _y and
    // _z. The grid size below is done the same way.
    w.linef("  - Threads Per Block: %d x %d x %d", d.maxThreadsDim[0], d.maxThreadsDim[1],
            d.maxThreadsDim[2]);
    w.valuef("max_threads_per_block_x", "%d", d.maxThreadsDim[0]);
    w.valuef("max_threads_per_block_y", "%d", d.maxThreadsDim[1]);
    w.valuef("max_threads_per_block_z", "%d", d.maxThreadsDim[2]);
    w.linef("  - Grid Size: %d x %d x %d", d.maxGridDim[0], d.maxGridDim[1], d.maxGridDim[2]);
    w.valuef("grid_size_x", "%d", d.maxGridDim[0]);
    w.valuef("grid_size_y", "%d", d.maxGridDim[1]);
    w.valuef("grid_size_z", "%d", d.maxGridDim[2]);
    w.linef("  - Registers Per Block: %d", d.regsPerBlock);
    w.valuef("registers_per_block", "%d", d.regsPerBlock);
    w.linef("  - Texture Alignment: %d byte", d.textureAlign);
    w.valuef("texture_alignment_bytes", "%d", d.textureAlign);
    // Bytes to kilobytes by whole division: 65536 gives 64. Text and attribute repeat the same
    // expression and must stay alike.
    w.linef("  - Total Constant Memory: %d Kb", d.totalConstantMemory / 1024);
    w.valuef("total_constant_memory_kb", "%d", d.totalConstantMemory / 1024);
  }
}

// ---- OpenCL ----

void writeOpenCLDevice(ReportWriter &w, const OpenCLDeviceInfo &d) {
  ReportSection device(w, "device");
  // Sets the devices apart with an empty line.
  w.line("");
  const struct {
    const char *label;
    const char *value;
  } texts[] = {{"CL_DEVICE_NAME", d.name},
               {"CL_DEVICE_VENDOR", d.vendor},
               {"CL_DRIVER_VERSION", d.driverVersion},
               {"CL_DEVICE_PROFILE", d.profile},
               {"CL_DEVICE_VERSION", d.version}};
  for (const auto &row : texts) {
    // For these rows the label is also the attribute's name, so changing a label changes the XML
    // as well.
    w.linef("  - %s: %s", row.label, row.value);
    w.attribute(row.label, row.value);
  }
  const std::string type = openCLDeviceTypeText(d.type);
  w.linef("  - CL_DEVICE_TYPE: %s", type.c_str());
  w.attribute("CL_DEVICE_TYPE", type.c_str());
  // "%.4X" pads with zeros, unlike the "%4X" used for the adapters: 0x2 is written as 0x0002 here.
  w.linef("  - CL_DEVICE_VENDOR_ID: 0x%.4X", d.vendorId);
  w.valuef("CL_DEVICE_VENDOR_ID", "0x%.4X", d.vendorId);
  w.linef("  - CL_DEVICE_MAX_COMPUTE_UNITS: %u", d.maxComputeUnits);
  w.valuef("CL_DEVICE_MAX_COMPUTE_UNITS", "%u", d.maxComputeUnits);
  w.linef("  - CL_DEVICE_MAX_CLOCK_FREQUENCY: %uMHz", d.maxClockFrequency);
  w.valuef("CL_DEVICE_MAX_CLOCK_FREQUENCY_MHZ", "%u", d.maxClockFrequency);
  // One numeric property. key is the attribute's name where it differs from the label, mostly to
  // carry a unit; null means the label is used. value is already converted to the unit shown,
  // since the loops do not scale it.
  struct Row {
    const char *label;
    const char *key;
    unsigned long long value;
    const char *unit; // text form only
  };
  // These properties exist only for devices that list this extension. Without the test every other
  // device would show them with values that say nothing about it.
  if (openCLDeviceHasExtension(&d, "cl_nv_device_attribute_query")) {
    const Row nv[] = {
        {"CL_NV_DEVICE_COMPUTE_CAPABILITY_MAJOR", nullptr, d.nvComputeCapabilityMajor, ""},
        {"CL_NV_DEVICE_COMPUTE_CAPABILITY_MINOR", nullptr, d.nvComputeCapabilityMinor, ""},
        {"CL_NV_DEVICE_REGISTERS_PER_BLOCK", nullptr, d.nvRegistersPerBlock, ""},
        {"CL_NV_DEVICE_WARP_SIZE", nullptr, d.nvWarpSize, ""},
        {"CL_NV_DEVICE_GPU_OVERLAP", nullptr, d.nvGpuOverlap, ""},
        {"CL_NV_DEVICE_KERNEL_EXEC_TIMEOUT", nullptr, d.nvKernelExecTimeout, ""},
        {"CL_NV_DEVICE_INTEGRATED_MEMORY", nullptr, d.nvIntegratedMemory, ""},
    };
    for (const Row &row : nv) {
      w.linef("  - %s: %llu", row.label, row.value);
      // Uses the label directly, because no row of this table has a key of its own.
      w.valuef(row.label, "%llu", row.value);
    }
  }
  const Row rows[] = {
      {"CL_DEVICE_ADDRESS_BITS", nullptr, d.addressBits, ""},
      {"CL_DEVICE_MAX_MEM_ALLOC_SIZE", "CL_DEVICE_MAX_MEM_ALLOC_SIZE_KB", d.maxMemAllocSize >> 10, "KB"},
      {"CL_DEVICE_GLOBAL_MEM_SIZE", "CL_DEVICE_GLOBAL_MEM_SIZE_MB", d.globalMemBytes >> 20, "MB"},
      {"CL_DEVICE_MAX_PARAMETER_SIZE", nullptr, d.maxParameterSize, ""},
      {"CL_DEVICE_GLOBAL_MEM_CACHELINE_SIZE", nullptr, d.globalMemCachelineSize, " Bytes"},
      {"CL_DEVICE_GLOBAL_MEM_CACHE_SIZE", nullptr, d.globalMemCacheSize >> 10, "KB"},
  };
  for (const Row &row : rows) {
    // The unit is joined to the number in the text and left out of the XML. An allocation size of
    // 4294967296 bytes is shifted by 10 in the table and gives "4194304KB" in the text, with
    // 4194304 under the name that ends in _KB.
    w.linef("  - %s: %llu%s", row.label, row.value, row.unit);
    w.valuef(row.key ? row.key : row.label, "%llu", row.value);
  }
  const char *ecc = d.errorCorrectionSupport ? "YES" : "NO";
  w.linef("  - CL_DEVICE_ERROR_CORRECTION_SUPPORT: %s", ecc);
  w.attribute("CL_DEVICE_ERROR_CORRECTION_SUPPORT", ecc);
  // An empty type means that the query gave nothing. The test is on the first character because
  // the missing value is an empty text here, which orFailed would let through.
  const char *localType = d.localMemType[0] ? d.localMemType : kQueryFailed;
  w.linef("  - CL_DEVICE_LOCAL_MEM_TYPE: %s", localType);
  w.attribute("CL_DEVICE_LOCAL_MEM_TYPE", localType);
  // Separate from the table above only to keep the order of the lines: the error correction and
  // local memory type entries come in between.
  const Row memory[] = {
      {"CL_DEVICE_LOCAL_MEM_SIZE", "CL_DEVICE_LOCAL_MEM_SIZE_KB", d.localMemBytes >> 10, "KB"},
      {"CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE", "CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE_KB",
       d.maxConstantBufferSize >> 10, "KB"},
      {"CL_DEVICE_MAX_WORK_ITEM_DIMENSIONS", nullptr, d.maxWorkItemDimensions, ""},
  };
  for (const Row &row : memory) {
    w.linef("  - %s: %llu%s", row.label, row.value, row.unit);
    w.valuef(row.key ? row.key : row.label, "%llu", row.value);
  }
  char sizes[128];
  // Three sizes are written, whatever number of dimensions the row above reports, for example
  // "[1024 ; 1024 ; 1024]". Both forms use the same text.
  std::snprintf(sizes, sizeof(sizes), "[%llu ; %llu ; %llu]",
                static_cast<unsigned long long>(d.workItemMaxSizes[0]),
                static_cast<unsigned long long>(d.workItemMaxSizes[1]),
                static_cast<unsigned long long>(d.workItemMaxSizes[2]));
  w.linef("  - CL_DEVICE_MAX_WORK_ITEM_SIZES: %s", sizes);
  w.attribute("CL_DEVICE_MAX_WORK_ITEM_SIZES", sizes);
  w.linef("  - CL_DEVICE_MAX_WORK_GROUP_SIZE: %llu",
          static_cast<unsigned long long>(d.maxWorkGroupSize));
  w.valuef("CL_DEVICE_MAX_WORK_GROUP_SIZE", "%llu",
           static_cast<unsigned long long>(d.maxWorkGroupSize));
  w.linef("  - CL_EXEC_NATIVE_KERNEL: %u", d.executeNative ? 1u : 0u);
  w.valuef("CL_EXEC_NATIVE_KERNEL", "%u", d.executeNative ? 1u : 0u);
  // These answers are written in capitals as YES or NO, unlike the lower-case ones from yesNo in
  // the OpenGL section.
  const char *images = d.imageSupport ? "YES" : "NO";
  w.linef("  - CL_DEVICE_IMAGE_SUPPORT: %s", images);
  w.attribute("CL_DEVICE_IMAGE_SUPPORT", images);
  // The last row gives the number of extensions; their names follow below. The image rows are
  // written even for a device without image support.
  const Row imageRows[] = {
      {"CL_DEVICE_MAX_READ_IMAGE_ARGS", nullptr, d.maxReadImageArgs, ""},
      {"CL_DEVICE_MAX_WRITE_IMAGE_ARGS", nullptr, d.maxWriteImageArgs, ""},
      {"CL_DEVICE_IMAGE2D_MAX_WIDTH", nullptr, d.image2dMaxWidth, ""},
      {"CL_DEVICE_IMAGE2D_MAX_HEIGHT", nullptr, d.image2dMaxHeight, ""},
      {"CL_DEVICE_IMAGE3D_MAX_WIDTH", nullptr, d.image3dMaxWidth, ""},
      {"CL_DEVICE_IMAGE3D_MAX_HEIGHT", nullptr, d.image3dMaxHeight, ""},
      {"CL_DEVICE_IMAGE3D_MAX_DEPTH", nullptr, d.image3dMaxDepth, ""},
      {"CL_DEVICE_MAX_SAMPLERS", nullptr, d.maxSamplers, ""},
      {"CL_DEVICE_PREFERRED_VECTOR_WIDTH_CHAR", nullptr, d.preferredVectorWidthChar, ""},
      {"CL_DEVICE_PREFERRED_VECTOR_WIDTH_SHORT", nullptr, d.preferredVectorWidthShort, ""},
      {"CL_DEVICE_PREFERRED_VECTOR_WIDTH_INT", nullptr, d.preferredVectorWidthInt, ""},
      {"CL_DEVICE_PREFERRED_VECTOR_WIDTH_LONG", nullptr, d.preferredVectorWidthLong, ""},
      {"CL_DEVICE_PREFERRED_VECTOR_WIDTH_FLOAT", nullptr, d.preferredVectorWidthFloat, ""},
      {"CL_DEVICE_PREFERRED_VECTOR_WIDTH_DOUBLE", nullptr, d.preferredVectorWidthDouble, ""},
      {"CL_DEVICE_EXTENSIONS", nullptr, d.extensions.size(), ""},
  };
  for (const Row &row : imageRows) {
    w.linef("  - %s: %llu%s", row.label, row.value, row.unit);
    w.valuef(row.key ? row.key : row.label, "%llu", row.value);
  }
  // With no extensions both the heading line and the element are left out; the count of 0 above
  // still tells the reader.
  if (!d.extensions.empty()) {
    w.line("  - Extensions:");
    ReportSection list(w, "extensions");
    for (const std::string &name : d.extensions) {
      w.linef("    - %s", name.c_str());
      w.element("li", name.c_str());
    }
  }
}

void writeOpenCL(ReportWriter &w, const OpenCLInventory &cl) {
  w.heading("OpenCL Capabilities");
  ReportSection opencl(w, "opencl");
  w.valuef("num_platforms", "%d", cl.platformCount);
  w.linef("- Num OpenCL platforms: %d", cl.platformCount);
  // The platform element is closed before the devices are written, so device elements are siblings
  // of platform, not its children. A reader of the XML assigns them by order: the "devices"
  // attribute says how many of the elements that follow belong to that platform.
  for (const OpenCLPlatformInfo &p : cl.platforms) {
    {
      ReportSection platform(w, "platform");
      const struct {
        const char *label;
        const char *value;
      } rows[] = {{"CL_PLATFORM_NAME", p.name},
                  {"CL_PLATFORM_VENDOR", p.vendor},
                  {"CL_PLATFORM_VERSION", p.version},
                  {"CL_PLATFORM_PROFILE", p.profile}};
      for (const auto &row : rows) {
        w.linef("- %s: %s", row.label, row.value);
        w.attribute(row.label, row.value);
      }
      w.linef("- Num devices: %u", static_cast<unsigned>(p.devices.size()));
      w.valuef("devices", "%u", static_cast<unsigned>(p.devices.size()));
    }
    for (const OpenCLDeviceInfo &d : p.devices)
      writeOpenCLDevice(w, d);
  }
}

// ---- developer section (text only) ----

void writeDeveloperSection(ReportWriter &w, const ReportSources &src) {
  Probelux *plx = Probelux::getInstance();
  // An array for the same reason as in writeHeader: its length is checked at compile time.
  const char rule[] = "=====================================================================";
  static_assert(sizeof(rule) - 1 == 69, "developer rule is 69 characters");
  w.line("");
  w.line(rule);
  w.line(rule);
  w.line("[ Wexlo / Brennick stuff ]");
  w.line(rule);
  w.line(rule);
  const unsigned count = plx->getNumOpenGLExtensions();
  char headingLine[160];
  // The text starts with a line feed that is not printed: both uses below pass headingLine + 1 to
  // step over it. Removing it here without changing those two places would cut off the dash.
  std::snprintf(headingLine, sizeof(headingLine),
                "\n- OpenGL Extensions: %u extensions (GL=%d and WGL=%d)", count,
                plx->getNumGLExtensions(), plx->getNumWGLExtensions());
  // The heading starts with an empty line of its own.
  w.line("");
  w.line(headingLine + 1);
  w.line("<ul>");
  for (unsigned i = 0; i < count; ++i) {
    const char *name = orFailed(plx->getOpenGLExtensionName(i));
    // The lookup is optional. Without it, or when it returns null or an empty text, the extension
    // is listed by its name alone.
    const char *core = src.findExtensionSpec ? src.findExtensionSpec(name) : nullptr;
    if (core && *core)
      w.linef("  <li>%s (%s)</li>", name, core);
    else
      w.linef("  <li>%s</li>", name);
  }
  w.line("</ul>");
  w.line(headingLine + 1);
  w.line("<ul>");
  // The same extensions a second time, by name alone, under the same heading line.
  for (unsigned i = 0; i < count; ++i)
    w.linef("  <li>%s</li>", orFailed(plx->getOpenGLExtensionName(i)));
  w.line("</ul>");
  int separator = 0, capCount = 0;
  glCapRanges(&separator, &capCount);
  const int firstExtension = separator < capCount ? separator + 1 : capCount;
  // The ranges are the ones writeOpenGL uses, with the separator entry skipped in the same way, so
  // both places list the same limits.
  const struct {
    const char *title;
    int first, last;
    bool withGroup;
  } groups[] = {{"- OpenGL core capabilities: %d caps listed", 0, separator, false},
                {"- OpenGL extension capabilities: %d caps listed", firstExtension, capCount, true}};
  for (const auto &group : groups) {
    char title[128];
    std::snprintf(title, sizeof(title), group.title, group.last - group.first);
    w.line(title);
    w.line("<ul>");
    for (int i = group.first; i < group.last; ++i) {
      GLCapValue cap;
      char text[512];
      // An unreadable limit still gets a list entry that names its index, so the number of entries
      // matches the count in the title.
      if (readGLCap(i, &cap))
        formatGLCapLine(cap, group.withGroup, text, sizeof(text));
      else
        std::snprintf(text, sizeof(text), "GL cap %d: %s", i, kQueryFailed);
      w.linef("\t<li>%s</li>", text);
    }
    w.line("</ul>");
  }
}

} // namespace

void writeReportSections(ReportWriter &w, const ReportSources &src) {
  Probelux *plx = Probelux::getInstance();
  writeHeader(w);
  writeSystem(w, src);
  w.emptyLines(2);
  // Without graphics hardware the report ends after the no-driver section. Vulkan, CUDA, OpenCL
  // and the developer section are all skipped, even if records for them were passed in.
  if (!plx->hasGraphicsHardware()) {
    writeNoDriver(w);
    return;
  }
  writeGraphicsAdapters(w);
  w.emptyLines(2);
  writeOpenGL(w);
  // Both the ready flag and the pointer are tested before the record is used. The empty lines are
  // written inside the branch, so a section that is left out leaves no gap. The next two sections
  // do the same.
  if (isVulkanInfoReady() && getVulkanInfo()) {
    w.emptyLines(2);
    writeVulkan(w, *getVulkanInfo());
  }
  // Needs a count and an array; either one missing drops the section together with its heading.
  if (src.cudaDeviceCount != 0 && src.cudaDevices) {
    w.emptyLines(2);
    writeCuda(w, src.cudaDevices, src.cudaDeviceCount);
  }
  if (src.openCL && src.openCL->platformCount != 0) {
    w.emptyLines(2);
    writeOpenCL(w, *src.openCL);
  }
  // Comes last, after all the sections that also write XML.
  if (src.developerSection)
    writeDeveloperSection(w, src);
}
