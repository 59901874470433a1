// The "Tools" and "3D Demos" pages' rules: the memory figure and its
// fall-back, the display mode, the active-applications box and its bounds,
// the system fields through a facts source of the test's own, the OpenGL
// demos' requirements and the OpenCL demo rows.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "AppState.h"
#include "DemosPage.h"
#include "GLCaps.h"
#include "ToolsPage.h"
#include "spectrine_res.h"

namespace {

// Exercises the page rules inside the test process, without starting the program. Formatting and
// lookup functions get literal inputs; the field filler writes into a bare window that carries the
// page's control identifiers, fed by a replaceable facts function; the demo requirements are asked
// against a fake OpenGL whose state each case rebuilds. The facts source, gAppState and gFake are
// shared by the whole process, so a test sets what it needs first and takes its facts source out
// again after the fill. The helper here gives a null text a printable form, so null and non-null
// results compare as strings.
std::string orNull(const char* text) { return text ? text : "(null)"; }

// ---- Tools page ---------------------------------------------------------------------

TEST(ToolsRules, MemoryFallsBackToKilobytes) {
  // A non-zero MB figure wins even when KB is 0, as the last case shows. With MB at 0 the KB
  // figure is divided by 1024: 16777216 gives 16384, and 1048575, one short of 1024 MB, gives
  // 1023.
  const struct {
    int mb, kb, expected;
  } cases[] = {
      {16384, 16777216, 16384},
      {0, 16777216, 16384},
      {0, 1048575, 1023},  // shifted, not rounded
      {0, 0, 0},
      {1, 0, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(toolsMemoryMB(c.mb, c.kb), c.expected) << c.mb << " MB, " << c.kb << " KB";
}

TEST(ToolsRules, DisplayMode) {
  char text[64];
  formatDisplayMode(text, sizeof(text), 1280, 1024, 60, 32);
  EXPECT_STREQ(text, "1280x1024 @ 60Hz - 32bpp");
}

const char kFooter[] = "\n\r\n\rReal time monitoring available in Orvanta!";

TEST(ToolsRules, ActiveApplicationsBox) {
  // The extra character is for the terminator; kActiveAppsTextLength counts text alone.
  char text[kActiveAppsTextLength + 1];
  formatActiveApplications(text, sizeof(text), nullptr, 0);
  // Spelled out in full here, while the next check uses the constant, so a change to the
  // constant's wording is noticed.
  EXPECT_STREQ(text, "No 3D application detected.\n\r\n\rReal time monitoring available in Orvanta!");

  const ActiveApplication one = {"game.exe", 42};
  // A negative count is treated as an empty list, even with a valid array behind it.
  formatActiveApplications(text, sizeof(text), &one, -1);
  EXPECT_STREQ(text, kNoActiveApplicationText);

  // A null name prints as nothing but keeps its line and PID: "- (PID: 7)".
  const ActiveApplication two[] = {{"game.exe", 42}, {nullptr, 7}};
  formatActiveApplications(text, sizeof(text), two, 2);
  EXPECT_EQ(std::string(text),
            std::string("Current active 3D applications:\n\r-game.exe (PID: 42)\n\r- (PID: 7)") + kFooter);
}

TEST(ToolsRules, ActiveApplicationsStayWithinTheirBounds) {
  // A name longer than a line is cut at the line's length.
  const std::string longName(600, 'n');
  const ActiveApplication cut = {longName.c_str(), 1};
  char text[kActiveAppsTextLength + 1];
  formatActiveApplications(text, sizeof(text), &cut, 1);
  const std::string header = "Current active 3D applications:";
  // The limit counts the whole line, with its leading "\n\r-" and the PID after the name. The
  // three leading characters use up part of it and the PID is cut away, while the header and
  // footer stay whole.
  EXPECT_EQ(std::string(text), header + ("\n\r-" + longName).substr(0, kActiveAppLineLength) + kFooter);

  // Many applications: lines that no longer fit are dropped, the closing
  // line stays, and the text never passes its limit.
  std::vector<std::string> names;
  std::vector<ActiveApplication> apps;
  for (int i = 0; i < 40; ++i) names.push_back(std::string(200, char('a' + i % 26)));
  // The entries keep bare pointers into names, so names is filled completely first; growing it
  // afterwards could move the strings and leave the pointers dangling.
  for (int i = 0; i < 40; ++i) apps.push_back({names[i].c_str(), i});
  // The filling of 'x' makes a missing terminator visible, as the text would then run on past its
  // end.
  std::vector<char> big(8192, 'x');
  formatActiveApplications(big.data(), big.size(), apps.data(), int(apps.size()));
  const std::string all = big.data();
  EXPECT_LE(all.size(), kActiveAppsTextLength);
  EXPECT_EQ(all.compare(0, header.size(), header), 0);
  EXPECT_EQ(all.substr(all.size() - strlen(kFooter)), kFooter);
  // A line takes 3 + 200 + 9 = 212 characters with a one-digit PID and 213 with two digits. The
  // spare characters of 40 lines add up to less than one line, so the integer division still
  // counts whole lines.
  const size_t lines = (all.size() - header.size() - strlen(kFooter)) / (3 + 200 + std::string(" (PID: 0)").size());
  // The lower bound catches lines dropped too early, the upper one proves that some were dropped
  // at all.
  EXPECT_GE(lines, 18u);
  EXPECT_LT(lines, 40u);

  // A small buffer is never overrun.
  char small[16];
  // Sixteen bytes cannot hold even the header, so just the length is checked, not what the text
  // says.
  formatActiveApplications(small, sizeof(small), apps.data(), int(apps.size()));
  EXPECT_LT(strlen(small), sizeof(small));
}

// The page's controls as plain children of a window of the test.
class FieldWindow {
public:
  FieldWindow() {
    // The built-in STATIC class needs no registration, and without WS_VISIBLE nothing appears on
    // screen.
    wnd = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    // For a child window the menu argument is its control identifier, which lets code written for
    // the dialog page find these controls by number.
    for (int id : {IDC_TOOLS_CPU, IDC_TOOLS_MEMORY, IDC_TOOLS_OS, IDC_TOOLS_DISPLAY_MODE, IDC_TOOLS_CPU_SPEED,
                   IDC_TOOLS_CPU_CORES})
      CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, wnd, reinterpret_cast<HMENU>(INT_PTR(id)), nullptr,
                      nullptr);
  }
  // Destroying the parent destroys its child controls too.
  ~FieldWindow() { DestroyWindow(wnd); }
  // A missing control reads as an empty string, and text beyond 511 characters is cut.
  std::string text(int id) const {
    char buffer[512] = "";
    GetDlgItemTextA(wnd, id, buffer, sizeof(buffer));
    return buffer;
  }
  HWND wnd;
};

ToolsSystemFacts factsWithoutMegabytes() {
  ToolsSystemFacts f;
  f.cpuName = "Test CPU @ 3.00GHz";
  f.cpuSpeedMhz = 2999;
  f.cpuLogicalCores = 12;
  f.memoryMB = 0;  // the library could not give MB
  // 8388608 / 1024 = 8192, the figure the memory field has to show.
  f.memoryKB = 8388608;
  f.osDescription = "Windows 10 64-bit build 19045";
  f.displayWidth = 1920;
  f.displayHeight = 1080;
  f.displayFrequency = 144;
  f.displayBitsPerPixel = 32;
  return f;
}

TEST(ToolsFields, ZeroMegabytesShowTheKilobytesShifted) {
  FieldWindow page;
  ASSERT_NE(page.wnd, nullptr);
  // The source must be in place before the fill, which asks it for the values. It is taken out
  // before the checks, so a failing check cannot leave it behind for another test.
  setToolsFactsSource(factsWithoutMegabytes);
  fillToolsSystemFields(page.wnd);
  setToolsFactsSource(nullptr);

  EXPECT_EQ(page.text(IDC_TOOLS_MEMORY), "8192 MB");
  // The fill leaves the text in two places, the control and a gAppState buffer, and both have to
  // agree.
  EXPECT_STREQ(gAppState.toolsMemoryText, "8192 MB");
  EXPECT_EQ(page.text(IDC_TOOLS_CPU), "Test CPU @ 3.00GHz");
  EXPECT_STREQ(gAppState.toolsCpuName, "Test CPU @ 3.00GHz");
  EXPECT_EQ(page.text(IDC_TOOLS_OS), "Windows 10 64-bit build 19045");
  EXPECT_STREQ(gAppState.toolsOsText, "Windows 10 64-bit build 19045");
  EXPECT_EQ(page.text(IDC_TOOLS_DISPLAY_MODE), "1920x1080 @ 144Hz - 32bpp");
  EXPECT_EQ(page.text(IDC_TOOLS_CPU_SPEED), "2999 MHz");
  EXPECT_EQ(page.text(IDC_TOOLS_CPU_CORES), "12");
}

ToolsSystemFacts factsWithLongTexts() {
  // Static, because the returned facts hold pointers to these characters after the function has
  // ended.
  static const std::string cpu(2000, 'c');
  static const std::string os(2000, 'o');
  ToolsSystemFacts f;
  f.cpuName = cpu.c_str();
  f.osDescription = os.c_str();
  return f;
}

TEST(ToolsFields, LongTextsStayInThePageBuffers) {
  FieldWindow page;
  setToolsFactsSource(factsWithLongTexts);
  fillToolsSystemFields(page.wnd);
  setToolsFactsSource(nullptr);
  // Exactly sizeof - 1 characters means the 2000-character text was cut to fill the buffer, with
  // the last byte kept for the terminator.
  EXPECT_EQ(strlen(gAppState.toolsCpuName), sizeof(gAppState.toolsCpuName) - 1);
  EXPECT_EQ(strlen(gAppState.toolsOsText), sizeof(gAppState.toolsOsText) - 1);
  // The source above sets neither memory figure, so this also relies on both defaulting to zero.
  EXPECT_EQ(page.text(IDC_TOOLS_MEMORY), "0 MB");
}

// ---- 3D Demos page ------------------------------------------------------------------

// What the test's implementation supports, per case.
struct FakeGL {
  // A flag counts as supported while it is in the set; erasing it takes the feature away.
  std::set<int> features;
  std::set<std::string> extensions;
  int drawBuffers = 8;
  int vertexTextureUnits = 16;
};
FakeGL gFake;

// The lambdas read gFake when they are called, so this one constant source follows whatever state
// the current case has set.
const GLDemoFeatureSource kFakeSource = {
    [](int flag) { return gFake.features.count(flag) != 0; },
    [](const char* name) { return gFake.extensions.count(name) != 0; },
    [] { return gFake.drawBuffers; },
    [] { return gFake.vertexTextureUnits; },
};

// Holds the features and the extension that the cases below take away; the two counts keep their
// defaults, well above what a demo asks for.
FakeGL fullGL() {
  FakeGL f;
  f.features = {GLFeatureVersion20, GLFeatureFramebufferObject, GLFeaturePointSprite, GLFeatureDrawInstanced};
  f.extensions = {"GL_EXT_gpu_shader4"};
  return f;
}

// A demo has one message for its whole set of needs: soft shadows name both OpenGL 2.0 and FBO
// whichever is missing. Instancing needs the draw feature and GL_EXT_gpu_shader4 together, despite
// the slashes in its text, yet not version 2.0. The counts are tried on both sides of their
// limits: 1 and 2 draw buffers, 0 and 1 vertex texture units.
TEST(DemosRules, OpenGLDemoRequirements) {
  const char kGL20[] = "This demo requires the support of OpenGL 2.0.";
  const char kFbo[] = "This demo requires the support of OpenGL 2.0 and FBO.";
  const char kTargets[] = "This demo requires the support of OpenGL 2.0 and two render targets.";
  const char kInstancing[] =
      "This demo requires the support of GL_EXT_gpu_shader4 / GL_ARB_draw_instanced / GL_EXT_draw_instanced.";
  const char kSprites[] = "This demo requires the support of OpenGL 2.0 and Point Sprite.";
  const char kVtf[] = "This demo requires the support of OpenGL 2.0 and one vertex texture unit.";

  // What each case takes away from a full implementation.
  const struct {
    const char* demo;
    int withoutFeature;         // 0: none
    const char* withoutExtension;
    // Zero is a real value to test here, so "unchanged" needs a negative number.
    int drawBuffers, vertexTextureUnits;  // -1: as full
    const char* expected;       // null: the demo starts
  } cases[] = {
      {"GL 2.1 - Soft Shadows", GLFeatureFramebufferObject, nullptr, -1, -1, kFbo},
      {"GL 2.1 - Soft Shadows", GLFeatureVersion20, nullptr, -1, -1, kFbo},
      {"GL 2.1 - Soft Shadows", 0, nullptr, -1, -1, nullptr},
      {"GL 2.1 - Furry Cube", GLFeatureVersion20, nullptr, -1, -1, kGL20},
      {"GL 2.1 - Furry Cube", GLFeatureFramebufferObject, nullptr, -1, -1, nullptr},
      {"GL 2.1 - HDR, DoF and RadialBlur", 0, nullptr, 1, -1, kTargets},
      {"GL 2.1 - HDR, DoF and RadialBlur", 0, nullptr, 2, -1, nullptr},
      {"GL 2.1 - HDR, DoF and RadialBlur", GLFeatureVersion20, nullptr, -1, -1, kTargets},
      {"GL 2.1 - HW Geometry Instancing", GLFeatureDrawInstanced, nullptr, -1, -1, kInstancing},
      {"GL 2.1 - HW Geometry Instancing", 0, "GL_EXT_gpu_shader4", -1, -1, kInstancing},
      {"GL 2.1 - HW Geometry Instancing", GLFeatureVersion20, nullptr, -1, -1, nullptr},
      {"GL 2.1 - GLSL Point Sprite Particles", GLFeaturePointSprite, nullptr, -1, -1, kSprites},
      {"GL 2.1 - Vertex Displacement Mapping", 0, nullptr, -1, 0, kVtf},
      {"GL 2.1 - Vertex Displacement Mapping", 0, nullptr, -1, 1, nullptr},
      {"GL 2.1 - CEL-SHADING", GLFeatureVersion20, nullptr, -1, -1, kGL20},
      // No requirement: they start on anything.
      {"GL 4.x - Tessellation", GLFeatureVersion20, nullptr, 0, 0, nullptr},
      {"GL 3.x - Illuminated Torus", GLFeatureVersion20, nullptr, 0, 0, nullptr},
      {"GL 3.x - Triangle of Death", GLFeatureVersion20, nullptr, 0, 0, nullptr},
      {"GL 1.2 - Simple Mesh", GLFeatureVersion20, nullptr, 0, 0, nullptr},
  };
  for (const auto& c : cases) {
    // Rebuilt for each case, or what one case removed would still be missing in the next.
    gFake = fullGL();
    if (c.withoutFeature) gFake.features.erase(c.withoutFeature);
    if (c.withoutExtension) gFake.extensions.erase(c.withoutExtension);
    if (c.drawBuffers >= 0) gFake.drawBuffers = c.drawBuffers;
    if (c.vertexTextureUnits >= 0) gFake.vertexTextureUnits = c.vertexTextureUnits;
    const int row = findGLDemoRow(c.demo);
    ASSERT_GE(row, 0) << c.demo;
    EXPECT_EQ(orNull(glDemoMissingRequirement(row, kFakeSource)), orNull(c.expected))
        << c.demo << " without feature " << c.withoutFeature << " / " << orNull(c.withoutExtension);
  }
}

TEST(DemosRules, OpenGLDemoRowsInListOrder) {
  // The size ties the list to kGLDemoCount: an extra name does not compile, and a forgotten one
  // leaves a null that finds -1 instead of its row.
  const char* const names[kGLDemoCount] = {
      "GL 4.x - Tessellation",         "GL 3.x - Illuminated Torus",
      "GL 3.x - Triangle of Death",    "GL 2.1 - Furry Cube",
      "GL 2.1 - HDR, DoF and RadialBlur", "GL 2.1 - HW Geometry Instancing",
      "GL 2.1 - Soft Shadows",         "GL 2.1 - GLSL Point Sprite Particles",
      "GL 2.1 - Vertex Displacement Mapping", "GL 2.1 - CEL-SHADING",
      "GL 1.2 - Simple Mesh",
  };
  for (int row = 0; row < kGLDemoCount; ++row) EXPECT_EQ(findGLDemoRow(names[row]), row) << names[row];
  // One letter short of a real name, so a prefix match is not enough.
  EXPECT_EQ(findGLDemoRow("GL 2.1 - Soft Shadow"), -1);
  EXPECT_EQ(findGLDemoRow(nullptr), -1);
  // A row that does not exist never starts.
  gFake = fullGL();
  // The fake supports everything asked for, so the refusal can come from the row alone. Row
  // kGLDemoCount is the first past the end, and -1 is what findGLDemoRow returns for an unknown
  // name.
  EXPECT_NE(glDemoMissingRequirement(kGLDemoCount, kFakeSource), nullptr);
  EXPECT_NE(glDemoMissingRequirement(-1, kFakeSource), nullptr);
}

// The page lists glDemoTable's rows and checks each with the requirement of
// the same row: both tables must name the same demo in every row, and the
// catalogue's row past them is the empty one.
TEST(DemosRules, RequirementsFollowTheCatalogueRowByRow) {
  // Two constants that differ in the case of one letter: kGLDemoCount sizes the requirements,
  // kGlDemoCount the catalogue with its closing empty row. A mismatch stops the test before the
  // loop indexes either table.
  ASSERT_EQ(kGLDemoCount + 1, kGlDemoCount);
  for (int row = 0; row < kGLDemoCount; ++row)
    EXPECT_STREQ(kGLDemoRequirements[row].demo, glDemoTable[row].name) << "row " << row;
  EXPECT_STREQ(glDemoTable[kGLDemoCount].name, "");
  ASSERT_EQ(kCLDemoCount, kClDemoCount);
  for (int row = 0; row < kCLDemoCount; ++row) {
    // The pair's GPU row names the same demo with "GPU" for "CPU".
    std::string name = clDemoTable[row].name;
    // Even rows are GPU and odd rows CPU; both prefixes are 9 characters long, so one can replace
    // the other in place.
    const char* variant = row % 2 ? "CL CPU - " : "CL GPU - ";
    ASSERT_EQ(name.compare(0, 9, variant), 0) << "row " << row << ": " << name;
    name.replace(0, 9, "CL GPU - ");
    // The kind is used as a row index, so its value must be the row of the pair's GPU entry: rows
    // 2 and 3 both lead to row 2.
    EXPECT_EQ(name, clDemoTable[clDemoKindOfRow(row)].name) << "row " << row;
  }
}

TEST(DemosRules, OpenCLDemoRows) {
  const struct {
    int row;
    ClDemoRow kind;
    int deviceType;
  } cases[] = {
      {0, CL_DEMO_JULIA, kClDeviceTypeGpu},          {1, CL_DEMO_JULIA, kClDeviceTypeCpu},
      {2, CL_DEMO_PARTICLES, kClDeviceTypeGpu},      {3, CL_DEMO_PARTICLES, kClDeviceTypeCpu},
      {4, CL_DEMO_DEFORMER, kClDeviceTypeGpu}, {5, CL_DEMO_DEFORMER, kClDeviceTypeCpu},
      {6, CL_DEMO_POSTFX, kClDeviceTypeGpu},         {7, CL_DEMO_POSTFX, kClDeviceTypeCpu},
  };
  for (const auto& c : cases) {
    // Neighbouring rows share a kind and differ in device: rows 4 and 5 are both CL_DEMO_DEFORMER,
    // first on the GPU, then on the CPU.
    EXPECT_EQ(clDemoKindOfRow(c.row), c.kind) << c.row;
    EXPECT_EQ(clDemoDeviceTypeOfRow(c.row), c.deviceType) << c.row;
  }
}

TEST(DemosRules, VersionText) {
  char text[512];
  // Date and time are passed in, so the expected text does not depend on when the test was built.
  formatDemosVersionText(text, sizeof(text), "Dec 17 2026", "12:00:00");
  const std::string first = "Spectrine 1.44.0 (build: Dec 17 2026@12:00:00)\n";
  // Compares the first line with its line break and leaves open what follows it.
  EXPECT_EQ(std::string(text).substr(0, first.size()), first);
}

} // namespace
