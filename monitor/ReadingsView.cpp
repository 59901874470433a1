/*
 * Paints the GPU readings and keeps the window's scroll range and width in step with what was
 * painted. repaintView prepares the back buffer, drawGpuReadings lays out the header and calls
 * drawBlock for each record, and every text line ends in vdrawTextLine, which draws, measures and
 * collects it. The measured edges then feed updateScrollRange and fitWindowToContent. The handles,
 * content edges and text are file-wide state without a lock of their own, so these functions
 * belong on one thread; only the record table is read under gRecordsLock.
 */
#include "ReadingsView.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "LibraryLock.h"
#include "MonitorThread.h"
#include "Orvanta.h"
#include "version.h"

// Rebuilt by each paint, whether or not a copy was requested; the copy header is added only when
// one was.
std::string gClipboardText;

namespace {

// Created together by the first repaintView and kept between paints. A null gWindowDC means
// nothing exists yet, so the next repaint creates the whole set.
HDC gWindowDC = nullptr;
HDC gMemoryDC = nullptr;
HBITMAP gBackBuffer = nullptr;
// The bitmap the memory DC was born with. It must go back in before the DC and the back buffer are
// deleted, because GDI does not delete a bitmap that is still selected.
HGDIOBJ gOldBitmap = nullptr;

// Fixed distance between drawn lines in pixels; it is independent of gLineHeight, which is the
// scrolling unit.
constexpr int kLineStep = 15;
constexpr int kVendorNvidia = 0x10DE;
constexpr int kVendorAmd = 0x1002;
constexpr int kContentMargin = 10;  // right of the longest line, below the last

// What the last paint drew, in client pixels as if not scrolled: the right
// edge of its widest line or title bar and the bottom of its last line; and
// whether it drew the GPU blocks (the whole layout).
int gContentRight = 0;
int gContentBottom = 0;
bool gContentComplete = false;
// The window's width is fitted to the content once after start-up and after
// each change of view.
bool gWidthFitPending = true;

// The edges only grow during a paint; drawGpuReadings sets them back to 0 at its start, so content
// that got shorter also shrinks the scroll range.
void extendContent(int right, int bottom) {
  if (right > gContentRight) gContentRight = right;
  if (bottom > gContentBottom) gContentBottom = bottom;
}

// Writes the copied text to the clipboard, owned by the main window.
void copyToClipboard(const std::string& text) {
  // SetClipboardData needs a movable block, and CF_TEXT ends at a null byte, hence the one extra
  // byte.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (!mem) return;
  void* p = GlobalLock(mem);
  if (!p) {
    GlobalFree(mem);
    return;
  }
  memcpy(p, text.c_str(), text.size() + 1);
  GlobalUnlock(mem);
  // Another program (a clipboard viewer, a paste in progress) may hold the
  // clipboard for a moment: a copy must not be lost to that.
  bool opened = false;
  // Up to 20 tries with 25 ms after each failure, so the wait ends after about half a second and
  // the block is freed.
  for (int attempt = 0; attempt < 20 && !opened; ++attempt) {
    opened = OpenClipboard(gMainWindow) != 0;
    if (!opened) Sleep(25);
  }
  if (!opened) {
    GlobalFree(mem);
    return;
  }
  // Emptying also makes the window given to OpenClipboard the owner. After a successful
  // SetClipboardData the block belongs to the system and must not be freed here.
  EmptyClipboard();
  if (!SetClipboardData(CF_TEXT, mem)) GlobalFree(mem); // still ours when refused
  CloseClipboard();
}

// Fill rate in G units per second from an unsigned unit count.
double fillRate(int units, float clockMHz) {
  // MHz times units gives millions per second, and the division by 1000 makes it G units: 64 units
  // at 1500 MHz give 96.0. A zero count or clock gives 0, which most callers use to leave the line
  // out.
  return static_cast<double>(static_cast<float>(static_cast<unsigned>(units)) * clockMHz / 1000.0f);
}
// Bits become whole bytes first, then the clock is doubled: 256 bits at 1750 MHz give 32 * 1750 *
// 2 / 1000 = 112 GB/s. A width below 8 bits, or an unknown 0, gives 0 and the callers draw no
// line.
double bandwidth(int busWidth, float memoryMHz) {
  return static_cast<double>(static_cast<float>(busWidth / 8) * memoryMHz * 2.0f / 1000.0f);
}

// Line cursor of one paint.
struct Cursor {
  // The text color is stored in the DC, not here, so a color stays in force for all later lines
  // until the next color() call, also across helper functions.
  HDC dc;
  int x;
  int y;
  void color(int r, int g, int b) { SetTextColor(dc, RGB(r, g, b)); }
  // The format is argument 2 because the hidden this pointer counts as argument 1; the attribute
  // lets the compiler check the values against the format.
  void line(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void skip(int pixels) { y += pixels; }
};

// The single exit for all text: it draws the line, widens the content edges and appends to
// gClipboardText. Text drawn by another route would be missing from the copy and from the scroll
// range.
void vdrawTextLine(HDC dc, int x, int y, const char* format, va_list args) {
  char buf[4096];
  vsnprintf(buf, sizeof(buf), format, args); // longer lines are cut at 4,095
  // vsnprintf returns the length the full line would have had, which may exceed the buffer, so the
  // length is taken from the cut text.
  const int length = static_cast<int>(strlen(buf));
  TextOutA(dc, x, y, buf, length);
  SIZE extent = {};
  if (GetTextExtentPoint32A(dc, buf, length, &extent))
    extendContent(x + extent.cx, y - gScrollOffset + extent.cy);
  gClipboardText += buf;
  gClipboardText += "\n";
}

// Moves down by kLineStep even for an empty text, so callers that want a different gap correct it
// with skip() afterwards.
void Cursor::line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vdrawTextLine(dc, x, y, format, args);
  va_end(args);
  y += kLineStep;
}

// Fallback when the library lists no GPU: it asks for the primary adapter's data item by item and
// leaves out each one that comes back null or zero. It needs no record table and so no lock.
void drawNoGpu(Cursor& c) {
  c.color(150, 150, 150);
  c.line("No monitorable GPU found.");
  c.line("Trying to load available information...");
  // line() has already moved 15 pixels, so adding 10 makes the gap 25.
  c.skip(25 - kLineStep);
  c.color(250, 250, 250);
  if (!plx()->hasGraphicsHardware()) {
    c.line("- Loading graphics adapter data failed... Please check your graphics driver.");
    return;
  }
  if (const char* s = plx()->getPrimaryAdapterName()) c.line("- Graphics card: %s", s);
  if (const char* s = plx()->getPrimaryDriverDescription()) c.line("- Graphics driver: %s", s);
  if (const char* s = plx()->getPrimaryGpuCodename()) c.line("- GPU: %s", s);
  if (const char* s = plx()->getPrimaryBiosVersion()) c.line("- BIOS: %s", s);
  if (int v = plx()->getPrimaryShaderCores()) c.line("- Unified shader cores: %d", v);
  if (int v = plx()->getPrimaryTdp()) c.line("- TDP: %dW", v);
  if (int v = plx()->getPrimaryMemorySize()) c.line("- Memory size: %dMB", v);
  int vendor = plx()->getPrimaryVendorId(), device = plx()->getPrimaryDeviceId();
  // Hexadecimal, padded with spaces to four places; shown only when both halves of the ID are
  // known.
  if (vendor != 0 && device != 0) c.line("- Device ID: %4X-%4X", vendor, device);
  if (const char* version = plx()->getOpenGLVersionString()) {
    const char* renderer = plx()->getOpenGLRenderer();
    if (renderer)
      c.line("- OpenGL renderer: %s", renderer);
    else
      c.line("- OpenGL renderer: not available");
    c.line("- OpenGL %s with %d extensions", version,
           static_cast<int>(plx()->getNumOpenGLExtensions()));
    if (const char* glsl = plx()->getGlslVersion()) c.line("- GLSL %s", glsl);
  }
}

// One line when both values are known, a shorter one when only one is, and none when both are
// unknown. A stopped fan reads 0, which counts as known and is drawn.
void drawFan(Cursor& c, const char* label, float percent, float rpm) {
  // -1.0 is stored exactly in a float, so the direct comparison is reliable for this marker.
  bool pctKnown = percent != -1.0f, rpmKnown = rpm != -1.0f;
  if (pctKnown && rpmKnown)
    c.line("- %s speed: %.1f%% / %.1f RPM", label, double(percent), double(rpm));
  else {
    if (pctKnown) c.line("- %s speed: %.1f%%", label, double(percent));
    if (rpmKnown) c.line("- %s speed: %.1f RPM", label, double(rpm));
  }
}

void drawClockSet(Cursor& c, const GpuMonitorRecord& r, const char* title, float gpuMHz,
                  float memMHz, bool detailed) {
  // Both layouts show clocks and fill rates, but only the detailed one adds the memory bandwidth.
  // The clocks arrive with any offset already added by the caller.
  if (detailed) {
    c.color(200, 200, 200);
    c.line("%s", title);
    c.color(220, 200, 150);
    c.line("  - GPU core: %.1fMHz", double(gpuMHz));
    c.color(180, 140, 40);
    double tex = fillRate(r.textureUnits, gpuMHz), pix = fillRate(r.rops, gpuMHz);
    if (tex > 0) c.line("  - Texture fillrate: %.1f GTexel/s", tex);
    if (pix > 0) c.line("  - Pixel fillrate: %.1f GPixel/s", pix);
    c.color(220, 200, 150);
    c.line("  - Mem: %.1fMHz", double(memMHz));
    c.color(180, 140, 40);
    double bw = bandwidth(r.memoryBusWidth, memMHz);
    if (bw > 0) c.line("  - Mem bandwidth: %.1fGB/s", bw);
  } else {
    c.color(255, 255, 255);
    c.line("%s", title);
    c.color(180, 220, 255);
    c.line("  - GPU: %.1fMHz", double(gpuMHz));
    c.line("  - Mem: %.1fMHz", double(memMHz));
    c.color(200, 200, 210);
    double tex = fillRate(r.textureUnits, gpuMHz), pix = fillRate(r.rops, gpuMHz);
    if (tex > 0) c.line("  - Texture fillrate: %.1f GTexel/s", tex);
    if (pix > 0) c.line("  - Pixel fillrate: %.1f GPixel/s", pix);
  }
}

void drawPowerLine(Cursor& c, const char* label, float mw, float pct) {
  // Without a positive milliwatt figure only the percentage is shown, so the line itself is never
  // dropped.
  if (mw > 0)
    c.line("  - %s: %.1fmW (%.1f%% TDP)", label, double(mw), double(pct));
  else
    c.line("  - %s: %.1f%% TDP", label, double(pct));
}

// Draws one GPU's block downwards from the cursor and leaves the cursor below it, which is where
// the simplified view continues. r refers straight into the shared table, so the caller must hold
// gRecordsLock for the whole call. i is both the number shown, plus one, and the index passed to
// the library. appsShown carries over from block to block.
void drawBlock(Cursor& c, int i, const GpuMonitorRecord& r, bool detailed, bool& appsShown) {
  const bool nv = r.vendorId == kVendorNvidia, amd = r.vendorId == kVendorAmd;
  // Gates the hotspot temperature and the ASIC and SOC power lines, which are shown for no other
  // card.
  const bool od8 = amd && r.overdriveVersion >= 8;

  // Title bar.
  HBRUSH frame = CreateSolidBrush(RGB(250, 250, 250));
  HBRUSH fill = CreateSolidBrush(nv ? RGB(100, 160, 0) : amd ? RGB(209, 0, 8) : RGB(140, 140, 140));
  // The bar is 300 by 20 pixels inside a one-pixel frame: the larger rectangle is filled first and
  // the smaller one over it, so only the rim of the first stays visible.
  RECT outer = {c.x - 1, c.y - 3, c.x + 301, c.y + 19};
  // The bar counts towards the content width even when its title is short. Only y is corrected for
  // scrolling, since the view does not scroll sideways.
  extendContent(outer.right, outer.bottom - gScrollOffset);
  RECT inner = {c.x, c.y - 2, c.x + 300, c.y + 18};
  FillRect(c.dc, &outer, frame);
  FillRect(c.dc, &inner, fill);
  DeleteObject(frame);
  DeleteObject(fill);
  c.color(255, 255, 255);
  c.line("  GPU %d - %s", i + 1, r.name);
  c.skip(25 - kLineStep);

  // Identity.
  c.color(200, 200, 200);
  if (detailed) {
    if (r.revision != 0)
      c.line("- GPU: %s (rev: %2X)", r.codename, r.revision);
    else
      c.line("- GPU: %s", r.codename);
    if (r.brand[0]) c.line("- GPU brand type: %s", r.brand);
    // 0 is a valid bus number, so only negative values count as unknown.
    if (r.busId >= 0) c.line("- Bus ID: %d", r.busId);
    c.line("- Device ID: %4X-%4X", r.vendorId, r.deviceId);
    c.line("- Subvendor: %s (%4X-%4X)", r.boardVendor, r.subsystemVendorId, r.subsystemDeviceId);
    if (r.driverVersion[0]) c.line("- Driver version: %s", r.driverVersion);
    if (nv) c.line("- NV driver branch: %s", r.nvDriverBranch);
    if (amd) {
      c.line("- Overdrive version: %d", r.overdriveVersion);
      if (r.radeonSoftwareEdition) {
        if (r.radeonSoftwareEditionText[0])
          c.line("-- %s %s", r.radeonSoftwareEditionText, r.catalystVersion);
        else
          c.line("-- Radeon Software %s", r.catalystVersion);
        c.line("-- release date: %s", r.driverDate);
      } else {
        c.line("-- Catalyst rel date: %s", r.driverDate);
      }
    }
    if (r.biosVersion[0]) {
      c.line("- Bios version:");
      c.line("  %s", r.biosVersion);
    }
    c.color(150, 180, 210);
    if (r.memorySizeMB != 0) c.line("- GPU memory size: %dMB", r.memorySizeMB);
    if (r.memoryVendor[0]) c.line("- GPU memory vendor: %s", r.memoryVendor);
    // Either half may be missing: with a width of 256 and type GDDR6 the line reads "- GPU memory
    // type: 256-bit GDDR6", with only one known the other is left out. The buffer holds the
    // prefix, the longest int and a full memoryType, so len stays a true offset.
    if (r.memoryBusWidth > 0 || r.memoryType[0]) {
      char text[300] = "- GPU memory type:";
      size_t len = strlen(text);
      if (r.memoryBusWidth > 0)
        len += snprintf(text + len, sizeof(text) - len, " %d-bit", r.memoryBusWidth);
      if (r.memoryType[0]) snprintf(text + len, sizeof(text) - len, " %s", r.memoryType);
      c.line("%s", text);
    }
    if (r.memoryLocation[0]) c.line("- GPU memory location: %s", r.memoryLocation);
  } else {
    if (!r.temperatureAvailable) {
      c.color(100, 100, 100);
      c.line("- GPU monitoring not available");
    }
    // Here the IDs are padded with zeros, unlike in the detailed view, where spaces are used.
    if (r.codename[0]) c.line("- GPU: %s (%.4X-%.4X)", r.codename, r.vendorId, r.deviceId);
    if (r.shaderCores != 0)
      c.line("- Config (Cores/TMUs/ROPs): %d / %d / %d", r.shaderCores, r.textureUnits, r.rops);
  }

  // Temperatures.
  c.color(250, 60, 20);
  // Holds references, not copies, so the table of rows is valid only while the record is. A
  // reading of 0 means never read and hides its row; the hotspot row depends on od8 instead and
  // may show 0.
  struct Temp {
    const char* label;
    const MinMaxReading& t;
    bool show;
  } temps[] = {{"GPU", r.gpuTemp, r.gpuTemp.current > 0},
               {"GPU hotspot", r.hotspotTemp, od8},
               {"PCB", r.pcbTemp, r.pcbTemp.current > 0},
               {"Memory", r.memoryTemp, r.memoryTemp.current > 0},
               {"VRM", r.vrmTemp, r.vrmTemp.current > 0}};
  for (const Temp& t : temps) {
    if (!t.show) continue;
    // The literal is split after \xB0 because C is a hexadecimal digit: written together, the
    // compiler would read \xB0C as one character code. The byte is the degree sign in the Western
    // Windows code page used by TextOutA.
    if (detailed)
      c.line("- %s temp: %.1f\xB0""C (min:%.1f\xB0""C - max:%.1f\xB0""C)", t.label,
             double(t.t.current), double(t.t.minimum), double(t.t.maximum));
    else
      c.line("- %s temp: %.1f\xB0""C", t.label, double(t.t.current));
  }

  // Fans.
  c.color(255, 160, 10);
  if (r.fanCount > 1) {
    drawFan(c, "Fan 1", r.fan1Percent, r.fan1Rpm);
    drawFan(c, "Fan 2", r.fan2Percent, r.fan2Rpm);
  } else {
    drawFan(c, "Fan", r.fan1Percent, r.fan1Rpm);
  }

  // Units.
  if (detailed) {
    c.color(200, 200, 200);
    // Cards with unified shader cores show that count; the separate vertex and pixel pipelines are
    // the alternative for cards that report no cores.
    if (r.shaderCores != 0) {
      c.line("- GPU cores: %d", r.shaderCores);
    } else if (r.vertexPipes != 0 || r.pixelPipes != 0) {
      c.line("- Vertex pipelines: %d", r.vertexPipes);
      c.line("- Pixel pipelines: %d", r.pixelPipes);
    }
    if (r.rops != 0) c.line("- GPU ROPs: %d", r.rops);
    if (r.textureUnits != 0) c.line("- GPU Texture units: %d", r.textureUnits);
    if (nv) {
      c.color(150, 150, 150);
      if (r.tpcCount) c.line("  - TPC: %d (NV)", r.tpcCount);
      if (r.tpcMask) c.line("  - TPC mask: %.4X (NV)", r.tpcMask);
      if (r.smCount) c.line("  - SM: %d (NV)", r.smCount);
      if (r.spCount) c.line("  - SP: %d (NV)", r.spCount);
    }
    c.color(200, 200, 200);
    if (r.tdpW != 0) c.line("- TDP: %d Watts", r.tdpW);
  }

  // AMD power and clocks.
  if (amd) {
    if (od8) {
      c.color(200, 100, 30);
      c.line("- ASIC power: %d W", r.asicPowerW);
      if (r.socPowerW >= 0) c.line("- SOC power: %d W", r.socPowerW);
    }
    // The heading appears when at least one of the three limits is known, and each line then tests
    // its own value. The marker is -1000 because 0 and small negative percentages can be real
    // settings.
    if (r.powerTuneLimit != -1000 || r.powerTuneMin != -1000 || r.powerTuneMax != -1000) {
      c.color(200, 200, 200);
      c.line("- GPU power:");
      c.color(200, 100, 30);
      if (r.powerTuneLimit != -1000) c.line("  - Power limit: %d%% TDP", r.powerTuneLimit);
      if (r.powerTuneMin != -1000) c.line("  - Power min: %d%% TDP", r.powerTuneMin);
      if (r.powerTuneMax != -1000) c.line("  - Power max: %d%% TDP", r.powerTuneMax);
    }
    if (r.agsCoreClockMHz > 0) {
      c.color(255, 255, 255);
      c.line("- Clock speeds:");
      c.color(180, 220, 255);
      c.line("  - GPU: %d MHz", r.agsCoreClockMHz);
      c.color(230, 230, 255);
      // Whole numbers: unsigned integer arithmetic, shown as a float.
      unsigned tex = unsigned(r.textureUnits) * unsigned(r.agsCoreClockMHz) / 1000u;
      // The division drops the fraction: 36 units at 1266 MHz give 45576 / 1000 = 45, shown as
      // 45.0, where fillRate would give 45.6.
      unsigned pix = unsigned(r.rops) * unsigned(r.agsCoreClockMHz) / 1000u;
      c.line("  - Texture fillrate: %.1f GTexel/s", double(tex));
      c.line("  - Pixel fillrate: %.1f GPixel/s", double(pix));
      c.color(180, 220, 255);
      c.line("  - Memory: %d MHz", r.agsMemoryClockMHz);
    }
    c.line("- Current clock speeds:");
    c.color(10, 200, 255);
    // AMD cards take their current clocks from the current P-state fields, NVIDIA cards from
    // currentGpuClockMHz and its companions below. These lines are drawn even at 0.
    c.line("  - GPU: %.1fMHz", double(r.currentPstateGpuMHz));
    c.color(150, 200, 255);
    double tex = fillRate(r.textureUnits, r.currentPstateGpuMHz);
    double pix = fillRate(r.rops, r.currentPstateGpuMHz);
    if (tex > 0) c.line("  - Texture fillrate: %.1f GTexel/s", tex);
    if (pix > 0) c.line("  - Pixel fillrate: %.1f GPixel/s", pix);
    c.color(10, 200, 255);
    c.line("  - Mem: %.1fMHz", double(r.currentPstateMemoryMHz));
    double bw = bandwidth(r.memoryBusWidth, r.currentPstateMemoryMHz);
    c.color(150, 200, 255);
    if (bw > 0) c.line("  - Mem bandwidth: %.1fGB/s", bw);
    c.color(10, 200, 255);
    c.line("  - VDDC: %.3fV", double(r.currentPstateVoltageV));
  }

  // NVIDIA current clocks.
  if (nv && r.currentGpuClockMHz > 0) {
    c.color(240, 240, 240);
    c.line("- Current clock speeds:");
    c.color(10, 200, 255);
    c.line("  - Core: %.1fMHz", double(r.currentGpuClockMHz));
    double tex = fillRate(r.textureUnits, r.currentGpuClockMHz);
    double pix = fillRate(r.rops, r.currentGpuClockMHz);
    c.color(150, 200, 255);
    if (tex > 0) c.line("  - Texture fillrate: %.1f GTexel/sec", tex);
    if (pix > 0) c.line("  - Pixel fillrate: %.1f GPixel/sec", pix);
    c.color(10, 200, 255);
    c.line("  - Mem: %.1fMHz", double(r.currentMemoryClockMHz));
    double bw = bandwidth(r.memoryBusWidth, r.currentMemoryClockMHz);
    if (bw > 0) {
      c.color(150, 200, 255);
      c.line("  - Mem bandwidth: %.1fGB/s", bw);
    }
    if (r.coreVoltageV > 0) c.line("  - VDDC: %.3fV", double(r.coreVoltageV));
  }

  // Usage.
  if (nv || amd) {
    c.color(50, 250, 10);
    if (detailed) {
      c.line("- Usage:");
      c.line("  - GPU: %.1f%%, max: %.1f%%", double(r.gpuUsage), double(r.maxGpuUsage));
      if (r.memoryUsage >= 0) c.line("  - Mem usage: %.1f%%", double(r.memoryUsage));
      if (nv && r.memoryControllerUsage >= 0)
        c.line("  - Mem controller: %.1f%%", double(r.memoryControllerUsage));
    } else if (r.memoryUsage >= 0) {
      c.line("- Usage:");
      c.line("  - GPU: %.1f%%", double(r.gpuUsage));
      c.line("  - Mem: %.1f%%", double(r.memoryUsage));
    } else {
      c.line("- GPU usage: %.1f%%", double(r.gpuUsage));
    }
  }

  // Base and boost clocks (NVIDIA).
  if (r.baseBoostKnown) {
    // The presence test uses the clock without its offset, so an offset alone cannot make an
    // unknown clock appear. The drawn value is the sum: 1500 MHz with an offset of 100 shows
    // 1600.0, and the fill rates follow from the sum.
    if (r.baseGpuClockMHz > 0)
      drawClockSet(c, r, detailed ? "- Base clock speeds:" : "- Base clock speed:",
                   r.baseGpuClockMHz + r.gpuClockOffsetMHz,
                   r.baseMemoryClockMHz + r.memoryClockOffsetMHz, detailed);
    if (r.boostGpuClockMHz > 0)
      drawClockSet(c, r, detailed ? "- Boost clock speeds:" : "- Boost clock speed:",
                   r.boostGpuClockMHz + r.gpuClockOffsetMHz,
                   r.boostMemoryClockMHz + r.memoryClockOffsetMHz, detailed);
    if (detailed) {
      c.color(160, 110, 28);
      c.line("- Clock speeds offsets:");
      c.line("  - GPU core: %.1fMHz", double(r.gpuClockOffsetMHz));
      c.line("  - GPU voltage: %.3fV", double(r.voltageOffsetV));
      c.line("  - Mem: %.1fMHz", double(r.memoryClockOffsetMHz));
    }
  }

  // NVIDIA power.
  if (nv && r.power[0] > 0) {
    c.line("- GPU power:");
    c.color(255, 160, 10);
    drawPowerLine(c, "Current power", r.power[1], r.power[0]);
    if (detailed) {
      c.color(200, 100, 30);
      drawPowerLine(c, "Min power", r.power[3], r.power[2]);
      drawPowerLine(c, "Max power", r.power[5], r.power[4]);
      drawPowerLine(c, "Default power", r.power[7], r.power[6]);
      c.color(255, 30, 10);
      drawPowerLine(c, "Power target", r.power[9], r.power[8]);
    }
  }

  // NVIDIA limiting policies.
  if (nv) {
    c.color(200, 200, 200);
    c.line("- Limiting policies (NVIDIA):");
    // All four queries are made before anything is drawn, because the "no limitation" line needs
    // the total. The reasons come live from the library, not from the record, so the record's
    // index must match the library's GPU index.
    int limited = 0;
    char labels[4][128] = {};
    bool set[4] = {};
    for (int k = 0; k < 4; ++k) {
      int value = 0;
      // A reason counts only when the query succeeds and its value is nonzero; its label is kept
      // for the second loop.
      if (plx()->getGpuPerfLimitReason(i, k, &value, labels[k]) && value != 0) {
        set[k] = true;
        ++limited;
      }
    }
    if (limited == 0) {
      c.line("  - no limitation");
    } else {
      c.color(255, 30, 10);
      for (int k = 0; k < 4; ++k)
        if (set[k]) c.line("  - GPU %s limit reached", labels[k]);
    }
  }

  // P-states.
  if (detailed && r.pstateCount != 0 &&
      !(nv && r.baseGpuClockMHz > 0 && r.boostGpuClockMHz > 0)) {
    // Detailed view only. An NVIDIA card gets this list only when its base or boost clock is
    // missing, since otherwise the clock sets above already cover it.
    c.line("- # Pstates: %d", static_cast<int>(r.pstateCount));
    // The pointer is tested as well as the count, so a count without a table draws just the
    // number.
    for (uint32_t p = 0; p < r.pstateCount && r.pstates; ++p) {
      const PstateReading& e = r.pstates[p];
      // NVIDIA states are named by their own id, which need not equal the position in the table;
      // other vendors' states are numbered by position.
      if (nv && e.id == r.currentPstateId)
        c.line("- Pstate P%d (current)", e.id);
      else if (nv)
        c.line("- Pstate P%d", e.id);
      else
        c.line("- Pstate %d", static_cast<int>(p));
      // Zero clocks and voltages are left out one by one, so a state may consist of its heading
      // alone.
      if (e.gpuClockMHz != 0) {
        c.color(220, 200, 150);
        c.line("  - GPU: %.1fMHz", double(e.gpuClockMHz));
        c.color(180, 140, 40);
        double tex = fillRate(r.textureUnits, e.gpuClockMHz), pix = fillRate(r.rops, e.gpuClockMHz);
        if (tex > 0) c.line("  - Texture fillrate: %.1f GTexel/s", tex);
        if (pix > 0) c.line("  - Pixel fillrate: %.1f GPixel/s", pix);
      }
      if (e.memoryClockMHz != 0) {
        c.color(220, 200, 150);
        c.line("  - Mem: %.1fMHz", double(e.memoryClockMHz));
        double bw = bandwidth(r.memoryBusWidth, e.memoryClockMHz);
        c.color(180, 140, 40);
        if (bw > 0) c.line("  - Mem bandwidth: %.1fGB/s", bw);
      }
      if (e.coreVoltageV != 0) {
        c.color(220, 200, 150);
        c.line("  - VDDC: %.3fV", double(e.coreVoltageV));
      }
      c.color(200, 200, 200);
    }
  }

  // Active applications.
  if (detailed && !appsShown && r.activeAppCount > 0) {
    appsShown = true;
    c.color(200, 200, 200);
    c.line("- Current active 3D applications:");
    for (int j = 0; j < r.activeAppCount && j < kMaxMonitorApps; ++j)
      c.line("  --> %s (PID: %d)", r.activeApps[j].name, r.activeApps[j].pid);
  }
}

} // namespace

void clearClipboardText() { gClipboardText.clear(); }

// Callable from outside this view's own layout, yet it shares its effects: the line extends the
// content edges and joins gClipboardText. drawGpuReadings clears both at its start, so lines meant
// to count must come after it.
void drawTextLine(HDC dc, int x, int y, const char* format, ...) {
  va_list args;
  va_start(args, format);
  vdrawTextLine(dc, x, y, format, args);
  va_end(args);
}

// Draws the header lines, then either the fallback text or one block per record. Each early return
// leaves gContentComplete false, so the one-time width fit waits for a paint that shows the
// blocks.
void drawGpuReadings(HDC dc) {
  clearClipboardText();
  gContentRight = gContentBottom = 0;
  gContentComplete = false;
  // Read once, because the header must come before the first line. A request that arrives during a
  // paint without one stays set and is served by the next paint.
  const bool copying = gCopyRequested.load();
  if (copying) {
    char header[64];
    snprintf(header, sizeof(header), "%s v%d.%d.%d\n", "Orvanta", ORVANTA_VERSION_MAJOR,
             ORVANTA_VERSION_MINOR, ORVANTA_VERSION_BUILD);
    gClipboardText += header;
    gClipboardText += kMakerLine;
    gClipboardText += "\n";
    gClipboardText += std::string(40, '-') + "\n";
  }
  SetBkMode(dc, TRANSPARENT);
  const bool detailed = gDetailedView != 0;
  // gScrollOffset is zero or negative, so scrolling down moves the start above the visible area.
  Cursor c = {dc, 10, gScrollOffset + 5};
  c.color(100, 100, 100);
  // Hours, minutes and seconds from one counter: 3725 seconds give 01:02:05.
  c.line("- Elapsed time: %.2d:%.2d:%.2d", gElapsedSeconds / 3600, (gElapsedSeconds % 3600) / 60,
         gElapsedSeconds % 60);
  if (detailed) {
    if (const char* os = plx()->getOsDescription()) {
      c.color(240, 240, 240);
      c.line("- %s", os);
    }
  }
  if (plx()->getNumGpus() == 0) {
    drawNoGpu(c);
    return;
  }

  // Held until the function returns, as every block reads the records in place; the monitoring
  // thread cannot store or free them meanwhile.
  RecordsLock lock;
  if (!gGpuRecords) return;
  if (detailed) {
    if (const char* version = plx()->getOpenGLVersionString()) {
      c.color(200, 200, 200);
      c.line("- GL_VERSION: %s (# ext: %d)", version,
             static_cast<int>(plx()->getNumOpenGLExtensions()));
      if (const char* renderer = plx()->getOpenGLRenderer()) c.line("- GL_RENDERER: %s", renderer);
    }
  }
  const GpuMonitorRecord& first = gGpuRecords[0];
  // Zero and the -1 of a figure not yet read both hide the line.
  if (first.glMemoryTotalMB > 0) {
    c.color(200, 200, 200);
    if (first.glMemoryUsedMB > 0)
      c.line("- GL memory - total:%dMB, usage:%dMB", first.glMemoryTotalMB, first.glMemoryUsedMB);
    else
      c.line("- GL memory - total:%dMB", first.glMemoryTotalMB);
  }

  bool appsShown = false;
  for (int i = 0; i < gGpuRecordCount; ++i) {
    if (detailed) {
      // Detailed blocks stand side by side in columns 400 pixels wide, the second at x = 410. All
      // start at y = 110, which leaves room for the header: its five lines at most, from y = 5,
      // end at 80.
      c.x = 10 + 400 * i;
      c.y = gScrollOffset + 110;
    } else {
      // Simplified blocks stack below each other. The last line already moved 15 pixels, so the
      // first block begins 25 and later ones 40 below the line before them.
      c.x = 10;
      c.y += (i == 0 ? 25 : 40) - kLineStep;
    }
    drawBlock(c, i, gGpuRecords[i], detailed, appsShown);
  }
  // Until the monitoring thread has finished one pass, readings may still be missing and lines
  // shorter than they will be, so such a paint must not settle the window width.
  gContentComplete = gGpuRecordCount > 0 && gMonitorReady.load();

  if (copying && gGpuRecordCount > 0) {
    // The request is taken back before the copy, so it is served once whatever the clipboard does.
    gCopyRequested = false;
    copyToClipboard(gClipboardText);
    clearClipboardText();
  }
}

// Paints a full frame off-screen and shows it with one BitBlt, so the cleared background is never
// visible. The window and memory DCs live on between calls.
void repaintView(HWND wnd) {
  RECT rc;
  GetClientRect(wnd, &rc);
  if (!gWindowDC) {
    gWindowDC = GetDC(wnd);
    gMemoryDC = CreateCompatibleDC(gWindowDC);
    // Made compatible with the window DC, not the memory DC: a new memory DC holds a one-by-one
    // monochrome bitmap, and a bitmap matched to it would have no colors.
    gBackBuffer = CreateCompatibleBitmap(gWindowDC, rc.right, rc.bottom);
    gOldBitmap = SelectObject(gMemoryDC, gBackBuffer);
  }
  FillRect(gMemoryDC, &rc, gBackgroundBrush);
  // Chosen before drawing because the extents measured for each line depend on the selected font.
  // Stock fonts need no deletion.
  HGDIOBJ oldFont = SelectObject(gMemoryDC, GetStockObject(SYSTEM_FONT));
  if (oldFont) {
    drawGpuReadings(gMemoryDC);
    SelectObject(gMemoryDC, oldFont);
  }
  BitBlt(gWindowDC, 0, 0, rc.right, rc.bottom, gMemoryDC, 0, 0, SRCCOPY);
  // Comes last, because it needs the edges this paint measured.
  fitWindowToContent(wnd);
}

void requestWidthFit() { gWidthFitPending = true; }

// Sets the bar in units of text lines. Content ending at 400 with a line height of 16 gives (400 +
// 10 + 15) / 16 = 26 lines, so the range is 0 to 25; a client height of 320 gives a page of 20.
void updateScrollRange(HWND wnd) {
  RECT rc;
  GetClientRect(wnd, &rc);
  // A height not yet measured would divide by zero, so 16 stands in for it.
  const int lineHeight = gLineHeight > 0 ? gLineHeight : 16;
  const int lines = (gContentBottom + kContentMargin + lineHeight - 1) / lineHeight;
  SCROLLINFO si = {sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS};
  GetScrollInfo(wnd, SB_VERT, &si);
  const int maximum = lines > 0 ? lines - 1 : 0;
  const UINT page = static_cast<UINT>(rc.bottom / lineHeight);
  // This runs after every paint, so an unchanged range returns early instead of setting the bar
  // again.
  if (si.nMin == 0 && si.nMax == maximum && si.nPage == page) return;
  // Content that fits the page needs no bar: the system hides it.
  SCROLLINFO wanted = {sizeof(wanted), SIF_RANGE | SIF_PAGE};
  wanted.nMin = 0;
  wanted.nMax = maximum;
  wanted.nPage = page;
  SetScrollInfo(wnd, SB_VERT, &wanted, TRUE);
  // A shorter range may have moved the position: the drawn lines follow it.
  SCROLLINFO now = {sizeof(now), SIF_POS};
  GetScrollInfo(wnd, SB_VERT, &now);
  // Position 3 at a line height of 16 means an offset of -48. Only a real change asks for a
  // repaint, otherwise each paint would trigger the next.
  if (-now.nPos * lineHeight != gScrollOffset) {
    gScrollOffset = -now.nPos * lineHeight;
    InvalidateRect(wnd, nullptr, FALSE);
  }
}

// The scroll range is updated first because showing or hiding the bar changes the client width
// measured below.
void fitWindowToContent(HWND wnd) {
  updateScrollRange(wnd);
  if (!gWidthFitPending || !gContentComplete) return;
  // Cleared before the resize: SetWindowPos can send size messages that lead back here, and the
  // fit must not run again.
  gWidthFitPending = false;
  RECT client, outer;
  GetClientRect(wnd, &client);
  GetWindowRect(wnd, &outer);
  // The missing client width is added to the outer width, which keeps borders and scroll bar:
  // outer 500, client 480 and wanted 700 give 720.
  const int wanted = gContentRight + kContentMargin;
  if (client.right >= wanted) return;
  // Wider only: the view's own width stays the least the window has.
  SetWindowPos(wnd, nullptr, 0, 0, (outer.right - outer.left) + wanted - client.right,
               outer.bottom - outer.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The new bitmap is selected before the old one is deleted, as a selected bitmap cannot be
// deleted. If creation fails, the old buffer stays in use.
void resizeBackBuffer(HWND wnd) {
  if (!gMemoryDC) return;
  RECT rc;
  GetClientRect(wnd, &rc);
  HBITMAP bitmap = CreateCompatibleBitmap(gWindowDC, rc.right, rc.bottom);
  if (!bitmap) return;
  // The returned handle is ignored on purpose: it is the old back buffer, while gOldBitmap must
  // keep the DC's original bitmap for the release.
  SelectObject(gMemoryDC, bitmap);
  DeleteObject(gBackBuffer);
  gBackBuffer = bitmap;
}

// Expects the same window the DC was taken from. With the handles null again a second call does
// nothing, and a later repaint would build everything anew.
void releaseViewResources(HWND wnd) {
  if (gMemoryDC) {
    SelectObject(gMemoryDC, gOldBitmap);
    DeleteDC(gMemoryDC);
    DeleteObject(gBackBuffer);
  }
  if (gWindowDC) ReleaseDC(wnd, gWindowDC);
  gWindowDC = nullptr;
  gMemoryDC = nullptr;
  gBackBuffer = nullptr;
}
