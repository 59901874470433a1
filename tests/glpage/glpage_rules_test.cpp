// The OpenGL page's rules: the extension table and its lookup, the list and
// caps-tree texts, the memory line, and reading a list box line into a
// fixed buffer.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "GLExtensionTable.h"
#include "OpenGLPage.h"

namespace {

// Makes a null result comparable and printable, since a std::string cannot be built from null.
// Null and an empty text stay different, so a lookup that returned "" instead of null would fail.
std::string orNull(const char* text) { return text ? text : "(null)"; }

TEST(GLExtensionTable, FindExtensionSpec) {
  // Matching must be exact: GL_ARB_multitexture2 is longer than a known name and GL_ARB is only
  // the start of many, and neither may match. A null result covers both an unknown name and a row
  // without a text; findExtensionRow tells the two apart.
  const struct {
    const char* name;
    const char* expected;  // null: no text
  } cases[] = {
      {"GL_ARB_arrays_of_arrays", "OpenGL 4.3"},
      {"GL_ARB_multitexture", "OpenGL 1.3"},
      {"GL_SGIS_multitexture", "See GL_ARB_multitexture"},
      {"GL_EXT_texture_filter_anisotropic", "Requires OpenGL 1.2"},
      {"WGL_ARB_create_context", "OpenGL 3.0"},
      // Names that stand twice: the first row wins.
      {"GL_ARB_shader_stencil_export", "OpenGL 4.0"},
      {"GL_ATI_element_array", "Requires OpenGL 1.2.1"},
      {"WGL_EXT_pixel_format_packed_float", "OpenGL 2.0"},
      // Rows without a text.
      {"GL_3DFX_multisample", nullptr},
      {"GL_NV_point_sprite", nullptr},
      // Names the table does not know, and no name.
      {"GL_MESA_no_such_extension", nullptr},
      {"GL_ARB_multitexture2", nullptr},
      {"GL_ARB", nullptr},
      {"", nullptr},
      {nullptr, nullptr},
  };
  for (const auto& c : cases)
    EXPECT_EQ(orNull(findExtensionSpec(c.name)), orNull(c.expected)) << orNull(c.name);
}

TEST(GLExtensionTable, FirstRowOfANameAndItsLink) {
  const struct {
    const char* name;
    bool found;
    bool hasLink;
  } cases[] = {
      {"GL_ARB_texture_cube_map_array", true, true},
      {"WGL_ARB_pixel_format", true, true},
      // The six names without a registry page.
      {"GL_ATI_shader_texture_lod", true, false},
      {"GL_ATI_texture_compression_3dc", true, false},
      {"GL_EXT_texgen_reflection", true, false},
      {"GL_EXT_texture_cube_map", true, false},
      {"GL_EXT_texture_rectangle", true, false},
      {"GL_SGIS_multitexture", true, false},
      // Names once kept with a trailing blank, so that no driver name matched.
      {"GL_EXT_shared_texture_palette", true, true},
      {"GL_NV_point_sprite", true, true},
      {"GL_NV_register_combiners", true, true},
      {"GL_SGIX_depth_texture", true, true},
      {"GL_NV_point_sprite ", false, false},
      {"GL_KHR_no_such_thing", false, false},
  };
  for (const auto& c : cases) {
    const int row = findExtensionRow(c.name);
    EXPECT_EQ(row >= 0, c.found) << c.name;
    // A negative row means that the name was not found and must not be used as an index.
    if (row < 0) continue;
    EXPECT_STREQ(kGLExtensionTable[row].name, c.name);
    EXPECT_EQ(kGLExtensionTable[row].link[0] != '\0', c.hasLink) << c.name;
  }
  const int cubeArray = findExtensionRow("GL_ARB_texture_cube_map_array");
  ASSERT_GE(cubeArray, 0);
  EXPECT_STREQ(kGLExtensionTable[cubeArray].link,
               "https://registry.khronos.org/OpenGL/extensions/ARB/ARB_texture_cube_map_array.txt");
  const int stencil = findExtensionRow("GL_ARB_shader_stencil_export");
  ASSERT_GE(stencil, 0);
  // The two rows of this name stand next to each other. If the lookup had returned the second one,
  // the row after it would carry another name.
  EXPECT_STREQ(kGLExtensionTable[stencil + 1].name, "GL_ARB_shader_stencil_export");
}

TEST(GLExtensionTable, Shape) {
  // A row with a null name closes the table. It is not part of the row count, so reading this
  // index is valid.
  EXPECT_EQ(kGLExtensionTable[kGLExtensionRowCount].name, nullptr);
  EXPECT_STREQ(kGLExtensionTable[0].name, "GL_3DFX_texture_compression_FXT1");
  EXPECT_STREQ(kGLExtensionTable[kGLExtensionRowCount - 1].name, "WGL_NV_video_out");
  std::map<std::string, int> seen;
  int withoutLink = 0;
  for (int i = 0; i < kGLExtensionRowCount; ++i) {
    const GLExtensionRow& r = kGLExtensionTable[i];
    ASSERT_NE(r.name, nullptr) << i;
    // The text fields are never null, even in rows without a text, for which findExtensionSpec
    // returns null. An absent link is an empty string, so its first character can be tested
    // directly.
    ASSERT_NE(r.coreVersion, nullptr) << r.name;
    ASSERT_NE(r.link, nullptr) << r.name;
    EXPECT_EQ(std::strchr(r.name, ' '), nullptr) << "\"" << r.name << "\"";
    EXPECT_TRUE(std::strncmp(r.name, "GL_", 3) == 0 || std::strncmp(r.name, "WGL_", 4) == 0) << r.name;
    ++seen[r.name];
    if (!r.link[0]) {
      ++withoutLink;
    } else {
      const std::string link = r.link;
      // With start position 0, rfind can match only at the very beginning, which makes this a
      // prefix test.
      EXPECT_EQ(link.rfind("https://registry.khronos.org/OpenGL/extensions/", 0), 0u) << r.name;
      EXPECT_EQ(link.substr(link.size() - 4), ".txt") << r.name;
    }
  }
  EXPECT_EQ(seen.size(), 396u);
  std::set<std::string> twice;
  for (const auto& s : seen)
    if (s.second > 1) twice.insert(s.first);
  // Comparing the whole set catches a new duplicate as well as the loss of a known one. This
  // matters because the lookup only reaches the first row of a name.
  EXPECT_EQ(twice, (std::set<std::string>{"GL_ARB_shader_stencil_export", "GL_ATI_element_array",
                                          "WGL_EXT_pixel_format_packed_float"}));
  EXPECT_EQ(withoutLink, 6);
}

TEST(OpenGLPageRules, Summary) {
  OpenGLSummary s;
  s.vendor = "Mesa/X.org";
  s.renderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
  s.version = "4.5 (Compatibility Profile) Mesa 22.3.6";
  s.maxTextureSize = 16384;
  s.maxColorAttachments = 8;
  s.maxTextureImageUnits = 32;
  s.maxTessGenLevel = 64.0f;
  char text[2048];
  formatOpenGLSummary(text, sizeof(text), s);
  const std::string base =
      "GL_VENDOR: Mesa/X.org\r\nGL_RENDERER: llvmpipe (LLVM 15.0.6, 256 bits)\r\n"
      "GL_VERSION: 4.5 (Compatibility Profile) Mesa 22.3.6\r\nGL_MAX_TEXTURE_SIZE: 16384\r\n"
      "GL_MAX_COLOR_ATTACHMENTS: 8\r\nGL_MAX_TEXTURE_IMAGE_UNITS: 32\r\nGL_MAX_TESS_GEN_LEVEL: 64\r\n";
  EXPECT_EQ(std::string(text), base);

  // The NVIDIA thread-group lines only with a value.
  s.warpSize = 32;
  s.smCount = 20;
  formatOpenGLSummary(text, sizeof(text), s);
  EXPECT_EQ(std::string(text), base + "GL_WARP_SIZE_NV: 32\r\nGL_SM_COUNT_NV: 20\r\n");

  // Driver texts of any length: each line is cut to its 255 characters and
  // keeps its end, and the whole text stays in its buffer.
  const std::string longText(3000, 'r');
  // The summary holds only pointers here, so longText must outlive the calls that format it.
  s.vendor = s.renderer = s.version = longText.c_str();
  // Both members are char arrays, so guard begins right behind text and a write past the end would
  // change its G characters.
  struct {
    char text[2048];
    char guard[64];
  } buffer;
  std::memset(buffer.guard, 'G', sizeof(buffer.guard));
  formatOpenGLSummary(buffer.text, sizeof(buffer.text), s);
  EXPECT_EQ(std::string(buffer.guard, sizeof(buffer.guard)), std::string(sizeof(buffer.guard), 'G'));
  const std::string summary = buffer.text;
  // The label takes 11 characters and the line end 2, which leaves 255 - 13 = 242 for the driver's
  // text. The renderer label has 13 characters, which leaves 240.
  EXPECT_EQ(summary.substr(0, 255), "GL_VENDOR: " + longText.substr(0, 242) + "\r\n");
  EXPECT_EQ(summary.substr(255, 255), "GL_RENDERER: " + longText.substr(0, 240) + "\r\n");
  // Vendor, renderer and version each fill a cut line of 255, so the next line begins at 765. This
  // shows that a cut line keeps its line end and does not run into the following one.
  EXPECT_EQ(summary.find("GL_MAX_TEXTURE_SIZE: 16384\r\n"), 3 * 255u);

  // A buffer too small for the text keeps what fits.
  char small[40];
  formatOpenGLSummary(small, sizeof(small), s);
  // Of the 40 bytes one holds the terminator, so 39 characters fit: the label's 11 and 28 of the
  // text.
  EXPECT_EQ(std::string(small), "GL_VENDOR: " + longText.substr(0, 28));
}

TEST(OpenGLPageRules, ExtensionLines) {
  char text[256];
  formatExtensionLine(text, sizeof(text), "GL_ARB_arrays_of_arrays");
  EXPECT_STREQ(text, "GL_ARB_arrays_of_arrays (OpenGL 4.3)");
  // No brackets appear when there is no text to put in them, whether the table does not know the
  // name or, as in the next case, its row has none.
  formatExtensionLine(text, sizeof(text), "GL_MESA_pack_invert");
  EXPECT_STREQ(text, "GL_MESA_pack_invert");
  formatExtensionLine(text, sizeof(text), "GL_3DFX_multisample");
  EXPECT_STREQ(text, "GL_3DFX_multisample");
  char small[16];
  formatExtensionLine(small, sizeof(small), "GL_ARB_arrays_of_arrays");
  // A 16-byte buffer takes 15 characters and the terminator. A cut name is accepted and the text
  // still ends properly.
  EXPECT_STREQ(small, "GL_ARB_arrays_o");

  const struct {
    const char* line;
    const char* name;
  } names[] = {
      {"GL_ARB_arrays_of_arrays (OpenGL 4.3)", "GL_ARB_arrays_of_arrays"},
      {"GL_MESA_pack_invert", "GL_MESA_pack_invert"},
      {"", ""},
      {" (x)", ""},
  };
  // This reverses formatExtensionLine: the name ends at the first blank, or at the end of the line
  // if there is none. A line that starts with a blank therefore gives an empty name.
  for (const auto& n : names) {
    char name[128];
    extensionNameOfLine(n.line, name, sizeof(name));
    EXPECT_STREQ(name, n.name) << n.line;
  }
  char shortName[8];
  extensionNameOfLine("GL_ARB_arrays_of_arrays (OpenGL 4.3)", shortName, sizeof(shortName));
  EXPECT_STREQ(shortName, "GL_ARB_");
}

TEST(OpenGLPageRules, CapsTreeTexts) {
  char text[256];
  formatGLCapsRoot(text, sizeof(text), "GL_VERSION_1_1", nullptr);
  EXPECT_STREQ(text, "GL_VERSION_1_1");
  formatGLCapsRoot(text, sizeof(text), "GL_ARB_framebuffer_object", "OpenGL 3.0");
  EXPECT_STREQ(text, "GL_ARB_framebuffer_object (OpenGL 3.0)");
  // An empty text counts as none, just like null, so no empty brackets are printed.
  formatGLCapsRoot(text, sizeof(text), "GL_ARB_imaging", "");
  EXPECT_STREQ(text, "GL_ARB_imaging");

  const int three[3] = {16, 32, 64};
  const struct {
    int kind;
    const char* expected;
  } kinds[] = {
      {1, "GL_X: 42"},
      {2, "GL_X: 2.500000"},
      {4, "GL_X: 8589934592"},
      {5, "GL_X: 16/32/64"},
      {0, ""},
      {3, ""},
  };
  // All four values are passed each time and differ, so taking the wrong one for a kind would
  // show. The 64-bit value does not fit in 32 bits, which exposes a narrowing. The buffer is
  // reused, so kinds 0 and 3 must empty it and not leave the previous line.
  for (const auto& k : kinds) {
    formatGLCapsLimit(text, sizeof(text), "GL_X", k.kind, 42, three, 8589934592LL, 2.5f);
    EXPECT_STREQ(text, k.expected) << k.kind;
  }

  // Every node names a group once.
  std::set<std::string> nodes(kGLCapsTreeNodes, kGLCapsTreeNodes + kGLCapsTreeNodeCount);
  EXPECT_EQ(nodes.size(), static_cast<size_t>(kGLCapsTreeNodeCount));
}

// The driver's KB figures as the page reads them, through the page's own
// arithmetic: KB to MB truncated, NVIDIA's load as total minus available,
// each already in MB.
TEST(OpenGLPageRules, MemoryLineFromTheDriversFigures) {
  // The figures are NVIDIA's total and available memory, then AMD's total and used memory. In the
  // first row 8388608 / 1024 = 8192 and 6291456 / 1024 = 6144, so the load is 2048. A load of 0
  // reads N/A, and an AMD total that is negative or below 1024 KB counts as not available.
  const struct {
    const char* name;
    GLVendorClass vendor;
    OpenGLMemoryKB kb;
    const char* expected;
  } cases[] = {
      {"NVIDIA 8 GB, 6 GB available", GL_VENDOR_NVIDIA, {8388608, 6291456, 0, 0},
       "Total GPU memory: 8192MB - GPU memory load: 2048MB"},
      // 9 MB total minus 4 MB available; the load in KB would give 4.
      {"NVIDIA, each figure truncated first", GL_VENDOR_NVIDIA, {10000, 5000, 0, 0},
       "Total GPU memory: 9MB - GPU memory load: 5MB"},
      {"NVIDIA, everything available", GL_VENDOR_NVIDIA, {4194304, 4194304, 0, 0},
       "Total GPU memory: 4096MB - GPU memory load: N/A"},
      {"NVIDIA, AMD's figures are not its own", GL_VENDOR_NVIDIA, {0, 0, 4194304, 1048576}, "not available"},
      {"AMD 4 GB, 1.5 GB used", GL_VENDOR_AMD, {0, 0, 4194304, 1572864 + 1023},
       "Total GPU memory: 4096MB - GPU memory load: 1536MB"},
      {"AMD, nothing used", GL_VENDOR_AMD, {0, 0, 4194304, 0}, "Total GPU memory: 4096MB - GPU memory load: N/A"},
      {"AMD without its WGL entry points", GL_VENDOR_AMD, {0, 0, -1024, 0}, "not available"},
      {"AMD below one MB", GL_VENDOR_AMD, {0, 0, 1023, 0}, "not available"},
      {"Intel", GL_VENDOR_INTEL, {8388608, 6291456, 4194304, 0}, "not available on Intel GPUs"},
      {"other", GL_VENDOR_OTHER, {8388608, 6291456, 4194304, 0}, "not available"},
  };
  for (const auto& c : cases) {
    char text[256];
    openGLMemoryLine(text, sizeof(text), c.vendor, c.kb);
    EXPECT_STREQ(text, c.expected) << c.name;
  }
}

// A list line longer than the selection buffer is cut to the buffer; before,
// the whole line was copied over whatever followed the buffer.
TEST(OpenGLPageRules, ListBoxLineIsBounded) {
  // The window is created without WS_VISIBLE, so it is not shown. It also has no sort style, so
  // the lines keep the order in which they are added and can be read by index.
  HWND list = CreateWindowA("LISTBOX", "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(list, nullptr);
  // At 7 + 300 = 307 characters, this line is far longer than the 128-byte buffer below.
  const std::string longName = "GL_EXT_" + std::string(300, 'x');
  SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("GL_ARB_multitexture (OpenGL 1.3)"));
  SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(longName.c_str()));

  struct {
    char line[128];
    char guard[64];
  } buffer;
  std::memset(buffer.guard, 'G', sizeof(buffer.guard));
  readListBoxLine(list, 1, buffer.line, sizeof(buffer.line));
  // The last byte is kept for the terminator, which leaves 127 characters. The guard check then
  // shows that nothing was written behind the buffer.
  EXPECT_EQ(std::string(buffer.line), longName.substr(0, 127));
  EXPECT_EQ(std::string(buffer.guard, sizeof(buffer.guard)), std::string(sizeof(buffer.guard), 'G'));

  // A shorter line read into the same buffer must end where it should, with no rest of the long
  // one behind it.
  readListBoxLine(list, 0, buffer.line, sizeof(buffer.line));
  EXPECT_STREQ(buffer.line, "GL_ARB_multitexture (OpenGL 1.3)");
  readListBoxLine(list, 7, buffer.line, sizeof(buffer.line));
  EXPECT_STREQ(buffer.line, "");
  DestroyWindow(list);
}

} // namespace
