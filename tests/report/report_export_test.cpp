// The real spectrine.exe exporting its report unattended, staged alone in a
// fresh folder (with the fake vendor DLLs beside it where a case needs them),
// checked against what the runtimes answer this test program directly.
#include <gtest/gtest.h>

#include <windows.h>

#include <CL/cl.h>
#include <GL/gl.h>
#include <vulkan/vulkan.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TestDriver.h"
#include "XmlCheck.h"

namespace {

using testdrv::TempDir;

// One minute for a single start of spectrine.exe, given to testdrv::run and to Process::wait
// alike.
const DWORD kRunTimeoutMs = 60000;

// spectrine.exe and the DLLs it needs, without any vendor library.
void stageSpectrine(const TempDir& dir) {
  // ASSERT_ macros need a function that returns void, so this helper reports a failed copy through
  // gtest and not through a result.
  const std::string bin = testdrv::installDir();
  ASSERT_TRUE(testdrv::copyFileTo(bin + "\\spectrine.exe", dir.path()));
  WIN32_FIND_DATAA fd;
  HANDLE find = FindFirstFileA((bin + "\\*.dll").c_str(), &fd);
  // An install folder without DLLs is accepted: the program is then staged alone.
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = fd.cFileName;
    // Leaves out names that begin with atiadl or nv in upper or lower case, such as atiadlxx.dll
    // or nvapi.dll. The vendor libraries beside the staged program are then only those a case adds
    // with stageFake.
    if (_strnicmp(name.c_str(), "atiadl", 6) == 0 || _strnicmp(name.c_str(), "nv", 2) == 0) continue;
    testdrv::copyFileTo(bin + "\\" + name, dir.path());
  } while (FindNextFileA(find, &fd));
  FindClose(find);
}

// Copies a fake library from the fakes' output folder beside the staged program.
void stageFake(const TempDir& dir, const std::string& fakeDir, const std::string& dll) {
  ASSERT_TRUE(testdrv::copyFileTo(testdrv::exeDir() + "\\" + fakeDir + "\\" + dll, dir.path()))
      << fakeDir << "\\" << dll;
}

// Starts the staged copy and not the installed one, and hands over the same folder, where the
// cases then look for reports with default names and for the log.
testdrv::RunResult runSpectrine(const TempDir& dir, const std::string& args) {
  return testdrv::run(dir.file("spectrine.exe"), args, dir.path(), kRunTimeoutMs);
}

// Uses EXPECT because ASSERT cannot stand in a function that returns a value. After a parse error
// the caller gets the tree as far as it was built, so the cases check a section for null before
// they go deeper.
xmlcheck::Element parseReport(const std::string& path) {
  xmlcheck::Element root;
  std::string error;
  const std::string text = testdrv::readFile(path);
  EXPECT_TRUE(xmlcheck::parse(text, &root, &error)) << path << ": " << error;
  EXPECT_EQ(root.name, "spectrine");
  return root;
}

// Demands a line break on both sides, so the match is a whole line: a search for "Size: 1638" does
// not accept "Size: 16384". The first line of the text, and a last line without a break, can
// therefore not be found this way.
bool hasLine(const std::string& text, const std::string& line) {
  return text.find("\r\n" + line + "\r\n") != std::string::npos;
}

// ---- what the runtimes answer this program ----

struct GLFacts {
  std::string renderer;
  int maxTextureSize = 0;
  int maxGeometryTextureUnits = 0;
};

// Without a current context the defaults are returned, so an empty renderer is the sign of failure
// that the caller asserts on.
GLFacts queryGL() {
  GLFacts facts;
  testdrv::GLWindow gl;
  if (gl.current()) {
    facts.renderer = testdrv::glText(GL_RENDERER);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &facts.maxTextureSize);
    const GLenum kMaxGeometryTextureImageUnits = 0x8C29;  // core from 3.2 on
    glGetIntegerv(kMaxGeometryTextureImageUnits, &facts.maxGeometryTextureUnits);
  }
  return facts;
}

// Filled by queryVulkan from the first device the runtime lists. found becomes true only once that
// device's properties were read, so the zeros below are not mistaken for real limits.
struct VkFacts {
  bool found = false;
  std::string name;
  uint32_t maxImageDimension2D = 0;
  uint32_t maxComputeWorkGroupSize[3] = {};
  uint32_t maxPerStageDescriptorStorageBuffers = 0;
  // The two offset limits are signed, unlike the others, and the export test relies on that to
  // check the minus sign.
  int32_t minTexelOffset = 0;
  int32_t minTexelGatherOffset = 0;
};

VkFacts queryVulkan() {
  VkFacts facts;
  HMODULE lib = LoadLibraryA("vulkan-1.dll");
  if (!lib) return facts;
  auto getProc = reinterpret_cast<PFN_vkGetInstanceProcAddr>(
      reinterpret_cast<void*>(GetProcAddress(lib, "vkGetInstanceProcAddr")));
  auto create = reinterpret_cast<PFN_vkCreateInstance>(
      reinterpret_cast<void*>(getProc(nullptr, "vkCreateInstance")));
  VkInstanceCreateInfo ci = {};
  ci.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
  VkInstance instance = VK_NULL_HANDLE;
  // Success here is what makes the instance valid. On any other outcome the block is skipped, and
  // only the library has to be released.
  if (create && create(&ci, nullptr, &instance) == VK_SUCCESS) {
    auto enumerate = reinterpret_cast<PFN_vkEnumeratePhysicalDevices>(
        reinterpret_cast<void*>(getProc(instance, "vkEnumeratePhysicalDevices")));
    auto props = reinterpret_cast<PFN_vkGetPhysicalDeviceProperties>(
        reinterpret_cast<void*>(getProc(instance, "vkGetPhysicalDeviceProperties")));
    auto destroy = reinterpret_cast<PFN_vkDestroyInstance>(
        reinterpret_cast<void*>(getProc(instance, "vkDestroyInstance")));
    // count goes in as the room in the array, one handle. With several devices the call fills that
    // handle and returns VK_INCOMPLETE, which is accepted below; with none, count comes back as 0.
    uint32_t count = 1;
    VkPhysicalDevice device = VK_NULL_HANDLE;
    VkResult r = enumerate(instance, &count, &device);
    if ((r == VK_SUCCESS || r == VK_INCOMPLETE) && count > 0) {
      VkPhysicalDeviceProperties p;
      props(device, &p);
      facts.found = true;
      facts.name = p.deviceName;
      facts.maxImageDimension2D = p.limits.maxImageDimension2D;
      std::memcpy(facts.maxComputeWorkGroupSize, p.limits.maxComputeWorkGroupSize,
                  sizeof(facts.maxComputeWorkGroupSize));
      facts.maxPerStageDescriptorStorageBuffers = p.limits.maxPerStageDescriptorStorageBuffers;
      facts.minTexelOffset = p.limits.minTexelOffset;
      facts.minTexelGatherOffset = p.limits.minTexelGatherOffset;
    }
    // The instance goes before FreeLibrary, because destroy points into the code of that library.
    // What the caller needs has been copied into facts by now.
    destroy(instance, nullptr);
  }
  FreeLibrary(lib);
  return facts;
}

// platform can be filled while found is still false: found is set only after a device of that
// platform has been read too.
struct CLFacts {
  bool found = false;
  std::string platform;
  std::string device;
  cl_uint computeUnits = 0;
};

CLFacts queryOpenCL() {
  CLFacts facts;
  HMODULE lib = LoadLibraryA("OpenCL.dll");
  if (!lib) return facts;
  typedef cl_int(CL_API_CALL * GetPlatforms)(cl_uint, cl_platform_id*, cl_uint*);
  typedef cl_int(CL_API_CALL * GetPlatformInfo)(cl_platform_id, cl_platform_info, size_t, void*, size_t*);
  typedef cl_int(CL_API_CALL * GetDevices)(cl_platform_id, cl_device_type, cl_uint, cl_device_id*, cl_uint*);
  typedef cl_int(CL_API_CALL * GetDeviceInfo)(cl_device_id, cl_device_info, size_t, void*, size_t*);
  auto getPlatforms = reinterpret_cast<GetPlatforms>(reinterpret_cast<void*>(GetProcAddress(lib, "clGetPlatformIDs")));
  auto platformInfo = reinterpret_cast<GetPlatformInfo>(reinterpret_cast<void*>(GetProcAddress(lib, "clGetPlatformInfo")));
  auto getDevices = reinterpret_cast<GetDevices>(reinterpret_cast<void*>(GetProcAddress(lib, "clGetDeviceIDs")));
  auto deviceInfo = reinterpret_cast<GetDeviceInfo>(reinterpret_cast<void*>(GetProcAddress(lib, "clGetDeviceInfo")));
  cl_platform_id platform = nullptr;
  cl_uint n = 0;
  // One handle is asked for, while n receives the number of platforms there are, so n may be
  // larger than 1. The first platform is the one compared with the first platform element of the
  // report.
  if (getPlatforms && getPlatforms(1, &platform, &n) == CL_SUCCESS && n > 0) {
    char text[256] = {};
    platformInfo(platform, CL_PLATFORM_NAME, sizeof(text) - 1, text, nullptr);
    facts.platform = text;
    cl_device_id device = nullptr;
    // n is used again and now counts the devices of this platform.
    if (getDevices(platform, CL_DEVICE_TYPE_ALL, 1, &device, &n) == CL_SUCCESS && n > 0) {
      char name[256] = {};
      deviceInfo(device, CL_DEVICE_NAME, sizeof(name) - 1, name, nullptr);
      deviceInfo(device, CL_DEVICE_MAX_COMPUTE_UNITS, sizeof(facts.computeUnits), &facts.computeUnits, nullptr);
      facts.device = name;
      facts.found = true;
    }
  }
  FreeLibrary(lib);
  return facts;
}

// Looks the limit up by its name attribute, since the elements all share one tag. Null stands for
// a missing section as well as a missing limit. The pointer leads into the tree of the given
// device, which must stay alive while it is used.
const xmlcheck::Element* vulkanLimit(const xmlcheck::Element& device, const std::string& name) {
  const xmlcheck::Element* limits = device.child("device_limits");
  if (!limits) return nullptr;
  for (const auto& limit : limits->children)
    if (limit.attr("name") == name) return &limit;
  return nullptr;
}

// ---- cases ----
// Default export names carry a timestamp; "/append_timestamp_to_report" alone
// turns it off, which gives the plain "_report.xml" and "_report.txt".

TEST(ReportExportRun, BothExportsAgreeWithTheRuntimes) {
  TempDir dir("report_both");
  stageSpectrine(dir);
  // The difference of two unsigned tick counts stays right even when the counter wraps to 0 in
  // between. The time is printed for information and not checked.
  const DWORD start = GetTickCount();
  testdrv::RunResult run = runSpectrine(dir, "/exp_txt_report /exp_xml_report /append_timestamp_to_report /no_online_check");
  const DWORD elapsed = GetTickCount() - start;
  // An exit code means something only for a run that ended, so this is asserted before it is
  // compared.
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  std::printf("unattended export of both reports: %lu ms\n", static_cast<unsigned long>(elapsed));

  ASSERT_TRUE(testdrv::fileExists(dir.file("_report.xml")));
  ASSERT_TRUE(testdrv::fileExists(dir.file("_report.txt")));
  const std::string text = testdrv::readFile(dir.file("_report.txt"));
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') {
      // ASSERT ends the test at the first bare line feed instead of reporting one failure for each
      // line. The check of i comes first so that text[i - 1] never reaches before the start.
      ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
    }
  // Position 0 means that the heading opens the file with nothing in front of it.
  EXPECT_EQ(text.find("===================================================\r\nSpectrine v1.44.0.0 report\r\n"), 0u);

  xmlcheck::Element root = parseReport(dir.file("_report.xml"));
  ASSERT_NE(root.child("system"), nullptr);
  ASSERT_NE(root.child("system")->child("cpu"), nullptr);

  // The expected values are asked of the runtime by this program, so no driver version or limit
  // has to be written into the test.
  const GLFacts gl = queryGL();
  ASSERT_FALSE(gl.renderer.empty());
  const xmlcheck::Element* caps = root.child("opengl_caps");
  ASSERT_NE(caps, nullptr);
  EXPECT_EQ(caps->attr("GL_RENDERER"), gl.renderer);
  EXPECT_EQ(caps->attr("max_texture_size"), std::to_string(gl.maxTextureSize));
  EXPECT_TRUE(hasLine(text, "- GL_RENDERER: " + gl.renderer));
  // The same number is written in two ways: a size of 16384 is "16384" in the XML attribute and
  // "16384x16384" in the text line.
  EXPECT_TRUE(hasLine(text, "- Max Texture Size: " + std::to_string(gl.maxTextureSize) + "x" +
                                std::to_string(gl.maxTextureSize)));
  // llvmpipe has geometry shaders (core 3.2) without GL_EXT_geometry_shader4.
  EXPECT_GT(gl.maxGeometryTextureUnits, 0);
  EXPECT_TRUE(hasLine(text, "- Geometry Shader Texture Units: " + std::to_string(gl.maxGeometryTextureUnits)));
  EXPECT_EQ(caps->attr("geometry_texture_units"), std::to_string(gl.maxGeometryTextureUnits));
  ASSERT_NE(caps->child("gl_core_caps"), nullptr);
  EXPECT_GT(std::stoi(caps->child("gl_core_caps")->attr("num_caps")), 0);

  const VkFacts vk = queryVulkan();
  ASSERT_TRUE(vk.found);
  const xmlcheck::Element* vulkan = root.child("vulkan");
  ASSERT_NE(vulkan, nullptr);
  const xmlcheck::Element* device = vulkan->child("physical_devices")->child("device");
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->attr("name"), vk.name);
  const xmlcheck::Element* dim = vulkanLimit(*device, "maxImageDimension2D");
  ASSERT_NE(dim, nullptr);
  EXPECT_EQ(dim->attr("x"), std::to_string(vk.maxImageDimension2D));
  const xmlcheck::Element* wg = vulkanLimit(*device, "maxComputeWorkGroupSize");
  ASSERT_NE(wg, nullptr);
  // The three sizes appear as x, y and z, so z has to equal index 2 of the array.
  EXPECT_EQ(wg->attr("z"), std::to_string(vk.maxComputeWorkGroupSize[2]));
  // These counts are exact, so a feature or limit row that is added to the report or dropped from
  // it fails here.
  EXPECT_EQ(device->child("device_features")->count("feature"), 55);
  EXPECT_EQ(device->child("device_limits")->count("limit"), 106);
  EXPECT_TRUE(hasLine(text, "    - maxImageDimension2D: " + std::to_string(vk.maxImageDimension2D)));
  // Every limit the Vulkan page lists, the signed offsets with their sign.
  const struct {
    const char* name;
    std::string value;
  } exact[] = {
      {"maxPerStageDescriptorStorageBuffers", std::to_string(vk.maxPerStageDescriptorStorageBuffers)},
      {"minTexelOffset", std::to_string(vk.minTexelOffset)},
      {"minTexelGatherOffset", std::to_string(vk.minTexelGatherOffset)},
  };
  // Makes sure that the sign is really tested. A limit of -8 printed as an unsigned 32-bit number
  // would read 4294967288 and miss the comparison below, while a limit of 0 would look the same
  // either way.
  EXPECT_LT(vk.minTexelOffset, 0);
  for (const auto& row : exact) {
    const xmlcheck::Element* limit = vulkanLimit(*device, row.name);
    // Stops before limit is used, and names the row, since the loop gives the same source line for
    // each of them.
    ASSERT_NE(limit, nullptr) << row.name;
    EXPECT_EQ(limit->attr("x"), row.value) << row.name;
    EXPECT_TRUE(hasLine(text, std::string("    - ") + row.name + ": " + row.value)) << row.name;
  }

  // OpenCL follows the same pattern as the two sections above: ask directly, make sure there was
  // an answer, then compare both exports with it.
  const CLFacts cl = queryOpenCL();
  ASSERT_TRUE(cl.found);
  const xmlcheck::Element* opencl = root.child("opencl");
  ASSERT_NE(opencl, nullptr);
  EXPECT_EQ(opencl->child("platform")->attr("CL_PLATFORM_NAME"), cl.platform);
  ASSERT_NE(opencl->child("device"), nullptr);
  EXPECT_EQ(opencl->child("device")->attr("CL_DEVICE_NAME"), cl.device);
  EXPECT_EQ(opencl->child("device")->attr("CL_DEVICE_MAX_COMPUTE_UNITS"), std::to_string(cl.computeUnits));
  EXPECT_TRUE(hasLine(text, "  - CL_DEVICE_NAME: " + cl.device));
}

// Runs with the two switches that turn OpenCL and Vulkan off, and looks for both sections in the
// XML and in the text.
TEST(ReportExportRun, DisabledApisLeaveTheirSectionsOut) {
  TempDir dir("report_disabled");
  stageSpectrine(dir);
  testdrv::RunResult run =
      runSpectrine(dir, "/exp_xml_report /exp_txt_report /append_timestamp_to_report /disable_cl_support /disable_vulkan_support /no_online_check");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0u);
  xmlcheck::Element root = parseReport(dir.file("_report.xml"));
  EXPECT_EQ(root.child("vulkan"), nullptr);
  EXPECT_EQ(root.child("opencl"), nullptr);
  // Shows that the run still wrote a normal report. Without this an almost empty file would pass
  // the two checks above.
  EXPECT_NE(root.child("opengl_caps"), nullptr);
  const std::string text = testdrv::readFile(dir.file("_report.txt"));
  EXPECT_EQ(text.find("[ Vulkan Capabilities ]"), std::string::npos);
  EXPECT_EQ(text.find("[ OpenCL Capabilities ]"), std::string::npos);
}

TEST(ReportExportRun, FileNamesAndFailures) {
  TempDir dir("report_names");
  stageSpectrine(dir);
  // One given name for both exports: each keeps its own file.
  const std::string given = dir.file("gpu.xml");
  // The three runs share one folder, so each check below looks for a name that the runs before it
  // did not write.
  testdrv::RunResult run = runSpectrine(
      dir, "/exp_xml_report /exp_txt_report /exp_full_filename=\"" + given + "\" /disable_cl_support /disable_vulkan_support /no_online_check");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0u);
  parseReport(given);
  // Only gpu.xml was given. The text report goes to the same name with its extension changed to
  // .txt.
  const std::string text = testdrv::readFile(dir.file("gpu.txt"));
  EXPECT_EQ(text.find("===="), 0u);

  // Timestamped default name.
  run = runSpectrine(dir, "/exp_xml_report /append_timestamp_to_report=1 /disable_cl_support /disable_vulkan_support /no_online_check");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0u);
  WIN32_FIND_DATAA fd;
  // Each question mark stands for one character: eight for the date, a dot, then six for the time.
  // gpu.xml from the run before does not fit this pattern.
  HANDLE find = FindFirstFileA(dir.file("_report_????????.??????.xml").c_str(), &fd);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  FindClose(find);

  // A folder that does not exist: nothing written, and the run says so.
  run = runSpectrine(dir, "/exp_txt_report /exp_full_filename=\"" + dir.file("missing\\r.txt") +
                              "\" /disable_cl_support /disable_vulkan_support /no_online_check");
  ASSERT_TRUE(run.finished);
  // This case asks only for some failure. The exact code and the messages are checked in
  // FailuresSayWhatFailedAndWhere.
  EXPECT_NE(run.exitCode, 0u);
  EXPECT_FALSE(testdrv::fileExists(dir.file("missing\\r.txt")));
}

// Names of the files in dir that match pattern ("_report_*.xml"), sorted.
std::vector<std::string> filesMatching(const TempDir& dir, const char* pattern) {
  // The entries are bare names, so callers pass them through dir.file() before opening them. No
  // match gives an empty list and not an error.
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE find = FindFirstFileA(dir.file(pattern).c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(fd.cFileName);
  } while (FindNextFileA(find, &fd));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

// Goes on one character after each hit, so overlapping hits would count as well.
size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Begins with a blank so that it can be added straight to other options. That blank also ends an
// unquoted file name in front of it. The switches leave out two sections that these cases do not
// look at.
const char* const kQuick = " /disable_cl_support /disable_vulkan_support /no_online_check";

// A failed export says what failed and where: exit code 2, one line per
// failure on standard error and the same line in the log (which the staged
// program writes beside itself), and no file under another name.
TEST(ReportExportRun, FailuresSayWhatFailedAndWhere) {
  TempDir dir("report_failures");
  stageSpectrine(dir);
  // A folder where the file should go: the name cannot be written.
  ASSERT_TRUE(CreateDirectoryA(dir.file("taken.txt").c_str(), nullptr));
  const std::string missingTxt = dir.file("missing\\r.txt"), missingXml = dir.file("missing\\r.xml");
  // Longer than MAX_PATH: it was cut to 259 characters, so that both
  // exports wrote one file, the text over the XML.
  const std::string longName = dir.file(std::string(300, 'n') + ".xml");
  // Used as the start of a message: occurrences() searches for it as a part, so whatever follows
  // it on the line is left open.
  const std::string tooLong = "Report export failed: the file name given with /exp_full_filename= is too long";
  // lines holds the messages one run must give, one for each failure, so its size is also the
  // expected number of failures.
  struct Case {
    const char* what;
    std::string args;
    std::vector<std::string> lines;
  };
  // Path messages are given up to the opening bracket: the path must then be complete, and the
  // detail inside the brackets is free to differ. In the second case only r.xml is given, yet the
  // text report is expected to fail on r.txt.
  const Case cases[] = {
      {"missing folder", "/exp_txt_report /exp_full_filename=\"" + missingTxt + "\"",
       {"Report export failed: the text report could not be written to " + missingTxt + " ("}},
      {"both exports into a missing folder",
       "/exp_xml_report /exp_txt_report /exp_full_filename=\"" + missingXml + "\"",
       {"Report export failed: the XML report could not be written to " + missingXml + " (",
        "Report export failed: the text report could not be written to " + missingTxt + " ("}},
      {"name taken by a folder", "/exp_txt_report /exp_full_filename=\"" + dir.file("taken.txt") + "\"",
       {"Report export failed: the text report could not be written to " + dir.file("taken.txt") + " ("}},
      {"name longer than MAX_PATH",
       "/exp_xml_report /exp_txt_report /exp_full_filename=\"" + longName + "\"", {tooLong}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testdrv::RunResult run = runSpectrine(dir, c.args + kQuick);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2u) << run.output;
    // The cases share one folder, and the first two expect the same line about r.txt. A count of 1
    // in the log therefore also requires that a run does not add to the log of the run before.
    const std::string log = testdrv::readFile(dir.file("_log.txt"));
    for (const std::string& line : c.lines) {
      EXPECT_EQ(occurrences(run.output, line), 1u) << run.output;
      EXPECT_EQ(occurrences(log, line), 1u) << log;
    }
    // Together with the loop this rules out further failures that are not in the list: the four
    // cases must give 1, 2, 1 and 1 messages.
    EXPECT_EQ(occurrences(run.output, "Report export failed"), c.lines.size()) << run.output;
    // The long name begins with 300 times the letter n, so a file written under a shortened form
    // of it would turn up here.
    EXPECT_TRUE(filesMatching(dir, "nnn*").empty());
    // A run that cannot use the given name must not fall back to the default one.
    EXPECT_TRUE(filesMatching(dir, "_report*").empty());
    EXPECT_FALSE(testdrv::fileExists(missingTxt));
  }
}

// The file name as a user can give it: in quotes, without quotes up to the
// next blank, and in the \" form in which a quote inside a Unix shell's
// argument reaches the program under Wine.
TEST(ReportExportRun, FileNameWithAndWithoutQuotes) {
  TempDir dir("report_quotes");
  stageSpectrine(dir);
  // The folder has to be there first, because an export into a missing folder fails, as the cases
  // above show.
  ASSERT_TRUE(CreateDirectoryA(dir.file("with blank").c_str(), nullptr));
  struct Case {
    const char* what;
    std::string option;
    std::string file;
  };
  // Each row uses a file name of its own, so a file left by an earlier row cannot satisfy a later
  // one. In the C++ text, three backslashes and a quote stand for one backslash and a quote on the
  // command line. The last row also wraps the whole option in plain quotes.
  const Case cases[] = {
      {"quoted", "/exp_full_filename=\"" + dir.file("with blank\\q.xml") + "\"", dir.file("with blank\\q.xml")},
      {"unquoted", "/exp_full_filename=" + dir.file("u.xml"), dir.file("u.xml")},
      {"escaped quotes", "/exp_full_filename=\\\"" + dir.file("with blank\\e.xml") + "\\\"",
       dir.file("with blank\\e.xml")},
      {"escaped quotes in a quoted argument",
       "\"/exp_full_filename=\\\"" + dir.file("with blank\\a.xml") + "\\\"\"", dir.file("with blank\\a.xml")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The option stands before others: an unquoted name ends at the blank.
    testdrv::RunResult run = runSpectrine(dir, "/exp_xml_report " + c.option + kQuick);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    ASSERT_TRUE(testdrv::fileExists(c.file)) << run.output;
    parseReport(c.file);
    // A name that was not understood could still give a good report under the default name. This
    // check would show it.
    EXPECT_TRUE(filesMatching(dir, "_report*").empty());
  }
}

// Timestamped names are new for every run: a name that exists already (the
// files of another run in the same second) is left alone and the run takes
// the first free variant, the same for its two files. The fixed names of
// "/append_timestamp_to_report" replace the last report, as they always did.
TEST(ReportExportRun, TimestampedNamesNeverReplaceAnotherRunsFiles) {
  TempDir dir("report_stamps");
  stageSpectrine(dir);
  // The other run's files, for every second of the next two minutes.
  SYSTEMTIME now;
  // The stamps are built from local time, to collide with the names the program gives its files.
  GetLocalTime(&now);
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&now, &ft));
  // A FILETIME is split into two 32-bit halves. The union joins them to one 64-bit number, so that
  // adding a second carries over correctly.
  ULARGE_INTEGER t;
  t.LowPart = ft.dwLowDateTime;
  t.HighPart = ft.dwHighDateTime;
  int taken = 0;
  // FILETIME counts in steps of 100 ns, so 10,000,000 steps are one second. 120 seconds reach past
  // the 60 seconds a run may last, so its stamp falls on a taken name even after a slow start.
  for (int second = 0; second < 120; ++second, t.QuadPart += 10000000ull) {
    FILETIME f = {t.LowPart, t.HighPart};
    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(&f, &st));
    char stamp[64];
    // The precision pads with zeros, so month 3 becomes "03". Converting back from FILETIME takes
    // care of the change to the next minute, hour or day.
    std::snprintf(stamp, sizeof(stamp), "_report_%.4u%.2u%.2u.%.2u%.2u%.2u", st.wYear, st.wMonth,
                  st.wDay, st.wHour, st.wMinute, st.wSecond);
    for (const char* ext : {".xml", ".txt"})
      ASSERT_TRUE(testdrv::writeFile(dir.file(std::string(stamp) + ext), "another run"));
    ++taken;
  }
  testdrv::RunResult run = runSpectrine(dir, std::string("/exp_xml_report /exp_txt_report") + kQuick);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  const std::vector<std::string> xml = filesMatching(dir, "_report_*.xml");
  const std::vector<std::string> txt = filesMatching(dir, "_report_*.txt");
  // 120 files were placed for each extension, so 121 must be there now: one new file, and none
  // removed.
  ASSERT_EQ(xml.size(), static_cast<size_t>(taken + 1));
  ASSERT_EQ(txt.size(), static_cast<size_t>(taken + 1));
  std::vector<std::string> mine;
  // The new file is told apart by its content, since its name depends on the second in which the
  // run started.
  for (const std::string& name : xml)
    if (testdrv::readFile(dir.file(name)) != "another run") mine.push_back(name);
  ASSERT_EQ(mine.size(), 1u);
  // The plain name is taken, so the first free variant carries _2 between the stamp and the
  // extension.
  EXPECT_EQ(mine[0].substr(mine[0].size() - 6), "_2.xml") << mine[0];
  parseReport(dir.file(mine[0]));
  // Cutting the four characters of ".xml" and adding ".txt" gives the name the text report must
  // have if both files took the same variant.
  const std::string pairTxt = mine[0].substr(0, mine[0].size() - 4) + ".txt";
  EXPECT_EQ(testdrv::readFile(dir.file(pairTxt)).find("===="), 0u) << pairTxt;
  size_t untouched = 0;
  for (const std::string& name : txt) untouched += testdrv::readFile(dir.file(name)) == "another run";
  // The names of the other run must still be there with their old content. A report written over
  // one of them would lower this to 119.
  EXPECT_EQ(untouched, static_cast<size_t>(taken));

  // Fixed names: the last report is replaced.
  ASSERT_TRUE(testdrv::writeFile(dir.file("_report.xml"), "last report"));
  run = runSpectrine(dir, std::string("/exp_xml_report /append_timestamp_to_report") + kQuick);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  parseReport(dir.file("_report.xml"));
  // This pattern has no underscore after "report", so it finds the fixed name too: the 121 stamped
  // files and one _report.xml make 122. A second new file beside the replaced one would give 123.
  EXPECT_EQ(filesMatching(dir, "_report*.xml").size(), xml.size() + 1);
}

// Two runs started together in one folder, most likely in the same second:
// two pairs of files, each a whole report.
TEST(ReportExportRun, TwoRunsAtOnceLeaveTwoPairs) {
  TempDir dir("report_twice");
  stageSpectrine(dir);
  testdrv::Process first, second;
  const std::string args = std::string("/exp_xml_report /exp_txt_report") + kQuick;
  // Both processes are started before either is waited for, so that they compete for the same
  // names.
  ASSERT_TRUE(first.start(dir.file("spectrine.exe"), args, dir.path()));
  ASSERT_TRUE(second.start(dir.file("spectrine.exe"), args, dir.path()));
  ASSERT_TRUE(first.wait(kRunTimeoutMs));
  ASSERT_TRUE(second.wait(kRunTimeoutMs));
  EXPECT_EQ(first.exitCode(), 0u);
  EXPECT_EQ(second.exitCode(), 0u);
  const std::vector<std::string> xml = filesMatching(dir, "_report_*.xml");
  // Holds in either case: different seconds give different stamps, and the same second must give a
  // stamped name and a variant. One run writing over the other would leave a single file.
  ASSERT_EQ(xml.size(), 2u);
  EXPECT_EQ(filesMatching(dir, "_report_*.txt").size(), 2u);
  // Parsing each file shows that the two runs did not mix their output in one of them.
  for (const std::string& name : xml) parseReport(dir.file(name));
}

// Puts both NVIDIA fakes beside the program and checks one board from its ids to its clock rows,
// in the XML and in the text.
TEST(ReportExportRun, NvidiaRowsFromTheFakeDriver) {
  TempDir dir("report_nvidia");
  stageSpectrine(dir);
  stageFake(dir, "fakes", "nvapi.dll");
  stageFake(dir, "fakes", "nvcpl.dll");
  // The variable is set in this process for the child to inherit, so it must be in place before
  // the start. It is cleared straight after the run and before the first ASSERT, since an ASSERT
  // may leave the test and the next case would then start with the old scenario.
  SetEnvironmentVariableA("FAKE_NVAPI_SCENARIO", "one");
  testdrv::RunResult run = runSpectrine(dir, "/exp_xml_report /exp_txt_report /append_timestamp_to_report /disable_cl_support /disable_vulkan_support /no_online_check");
  SetEnvironmentVariableA("FAKE_NVAPI_SCENARIO", nullptr);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0u);
  xmlcheck::Element root = parseReport(dir.file("_report.xml"));
  const xmlcheck::Element* cards = root.child("graphics_cards");
  ASSERT_NE(cards, nullptr);
  // Takes the first gpu element, so the NVIDIA board is expected ahead of Wine's own adapter.
  const xmlcheck::Element* gpu = cards->child("gpu");
  ASSERT_NE(gpu, nullptr);
  // The name comes from the GPU database for this device id.
  EXPECT_EQ(gpu->attr("name"), "NVIDIA GeForce GTX 1080");
  EXPECT_EQ(gpu->attr("vendor_id"), "10DE");
  EXPECT_EQ(gpu->attr("device_id"), "1B80");
  const xmlcheck::Element* clocks = gpu->child("gtx600");
  ASSERT_NE(clocks, nullptr);
  EXPECT_EQ(clocks->attr("gpu_base_clock"), "1607");
  EXPECT_EQ(clocks->attr("gpu_boost_clock"), "1733");
  EXPECT_EQ(clocks->attr("gpu_power_target"), "100");
  // A GPU that has the clock element lists no P-states. The scenarios for the other choice are in
  // NvidiaPstateRowsFromTheFakeDriver.
  EXPECT_EQ(gpu->count("pstate"), 0);
  const std::string text = testdrv::readFile(dir.file("_report.txt"));
  EXPECT_TRUE(hasLine(text, "  - GPU base clock: 1607 MHz"));
  EXPECT_TRUE(hasLine(text, "  - GPU boost clock: 1733 MHz"));
  EXPECT_TRUE(hasLine(text, "  - Name: NVIDIA GeForce GTX 1080"));
}

TEST(ReportExportRun, IdenticalNvidiaBoardsEachHaveTheirOwnRows) {
  // The fake's "pair": two boards with the same PCI ids whose every reading
  // differs. Rows filled from the first board fail here.
  TempDir dir("report_pair");
  stageSpectrine(dir);
  stageFake(dir, "fakes", "nvapi.dll");
  stageFake(dir, "fakes", "nvcpl.dll");
  SetEnvironmentVariableA("FAKE_NVAPI_SCENARIO", "pair");
  testdrv::RunResult run = runSpectrine(dir, "/exp_xml_report /exp_txt_report /append_timestamp_to_report /disable_cl_support /disable_vulkan_support /no_online_check");
  SetEnvironmentVariableA("FAKE_NVAPI_SCENARIO", nullptr);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0u);
  xmlcheck::Element root = parseReport(dir.file("_report.xml"));
  const xmlcheck::Element* cards = root.child("graphics_cards");
  ASSERT_NE(cards, nullptr);
  // The pointers lead into root, which must stay unchanged while they are used.
  std::vector<const xmlcheck::Element*> gpus;
  for (const xmlcheck::Element& e : cards->children)
    if (e.name == "gpu") gpus.push_back(&e);
  ASSERT_EQ(gpus.size(), 3u);  // the two boards and Wine's adapter
  // The two values are for the first and the second board, so the index in values is the same as
  // in gpus.
  struct Row {
    const char* key;
    const char* values[2];
  };
  const Row rows[] = {
      {"bus_id", {"1", "2"}},
      {"memory_size", {"8192", "9216"}},
      {"memory_type", {"GDDR5X", "GDDR5"}},
      {"memory_bus_width", {"256", "384"}},
      {"bios_version", {"86.04.17.00.80", "86.04.17.00.81"}},
      {"rop_units", {"64", "56"}},
      // No display-device entry of their own under Wine: the driver line has
      // the NVIDIA driver alone, never the primary adapter's driver.
      {"driver", {"R441.61", "R441.61"}},
  };
  // Runs over the two boards only. The third element, Wine's adapter, has no expected rows.
  for (int b = 0; b < 2; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(gpus[b]->attr("device_id"), "1B80");
    for (const Row& r : rows) EXPECT_EQ(gpus[b]->attr(r.key), r.values[b]) << r.key;
    const xmlcheck::Element* clocks = gpus[b]->child("gtx600");
    ASSERT_NE(clocks, nullptr);
    EXPECT_EQ(clocks->attr("gpu_base_clock"), b == 0 ? "1607" : "1618");
    EXPECT_EQ(clocks->attr("gpu_boost_clock"), b == 0 ? "1733" : "1744");
    EXPECT_EQ(clocks->attr("gpu_power_target"), b == 0 ? "100" : "90");
    // Both limits differ by board, 120 and 121, so a value copied from the first board shows up
    // here.
    EXPECT_EQ(clocks->attr("gpu_max_power_target"), b == 0 ? "120" : "121");
  }
  // The text has no element per board to look into, so lines that carry the second board's own
  // numbers stand for it.
  const std::string text = testdrv::readFile(dir.file("_report.txt"));
  EXPECT_TRUE(hasLine(text, "  - GPU base clock: 1607 MHz"));
  EXPECT_TRUE(hasLine(text, "  - GPU base clock: 1618 MHz"));
  EXPECT_TRUE(hasLine(text, "  - Memory size: 9216MB"));
}

// NVIDIA clock rows by what the driver gives. With base clock, boost clock
// and power target the GPU gets the one clock element; without any of them
// it lists its P-states instead, from the driver's legacy P-state table
// (P0 1607/5005 MHz at 1062 mV, P8 139/405 MHz at 650 mV in the fake).
struct PstateCase {
  const char* scenario;  // FAKE_NVAPI_SCENARIO
  bool clockElement;     // <gtx600> and its five text lines
  std::vector<std::string> textRows;  // the P-state lines, in order
  std::vector<std::vector<std::string>> xmlRows;  // nv_pstate, gpu_clock, mem_clock, vddc
};

TEST(ReportExportRun, NvidiaPstateRowsFromTheFakeDriver) {
  // The fake's voltages are in millivolts and the report shows volts with three decimals: 1062
  // becomes 1.062 and 650 becomes 0.650.
  const std::vector<std::string> p0p8Text = {
      "  - PState 0 - GPU clock: 1607 MHz, memory: 5005 MHz, VDDC: 1.062V",
      "  - PState 8 - GPU clock: 139 MHz, memory: 405 MHz, VDDC: 0.650V"};
  const std::vector<std::vector<std::string>> p0p8Xml = {{"0", "1607", "5005", "1.062"},
                                                         {"8", "139", "405", "0.650"}};
  const PstateCase cases[] = {
      {"one", true, {}, {}},               // base, boost and target: no P-state rows
      {"noboost", false, p0p8Text, p0p8Xml},  // no base or boost clock
      {"notarget", false, p0p8Text, p0p8Xml}, // clocks but no power target
  };
  for (const PstateCase& c : cases) {
    SCOPED_TRACE(c.scenario);
    // Each scenario gets a fresh folder, so a report left by the one before cannot be read by
    // mistake.
    TempDir dir("report_pstates");
    stageSpectrine(dir);
    stageFake(dir, "fakes", "nvapi.dll");
    stageFake(dir, "fakes", "nvcpl.dll");
    SetEnvironmentVariableA("FAKE_NVAPI_SCENARIO", c.scenario);
    testdrv::RunResult run = runSpectrine(
        dir, "/exp_xml_report /exp_txt_report /append_timestamp_to_report /disable_cl_support /disable_vulkan_support /no_online_check");
    SetEnvironmentVariableA("FAKE_NVAPI_SCENARIO", nullptr);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);

    xmlcheck::Element root = parseReport(dir.file("_report.xml"));
    const xmlcheck::Element* cards = root.child("graphics_cards");
    ASSERT_NE(cards, nullptr);
    const xmlcheck::Element* gpu = cards->child("gpu");
    ASSERT_NE(gpu, nullptr);
    EXPECT_EQ(gpu->attr("vendor_id"), "10DE");
    // Comparing two booleans covers both directions: the element must be there in the first
    // scenario and must not be in the other two.
    EXPECT_EQ(gpu->child("gtx600") != nullptr, c.clockElement);
    const std::string text = testdrv::readFile(dir.file("_report.txt"));
    EXPECT_EQ(hasLine(text, "  - GPU base clock: 1607 MHz"), c.clockElement);
    // The first and this line stand for the group of text lines that appears or disappears
    // together with the clock element.
    EXPECT_EQ(hasLine(text, "  - GPU max power target: 120 % TDP"), c.clockElement);

    // The P-state lines, whole and in order, are all the text has of them.
    std::vector<std::string> lines;
    // Collects each P-state line from its indent up to the line break. Searching on from at + 1
    // goes past the hit just stored.
    for (size_t at = text.find("  - PState "); at != std::string::npos;
         at = text.find("  - PState ", at + 1))
      lines.push_back(text.substr(at, text.find("\r\n", at) - at));
    EXPECT_EQ(lines, c.textRows);

    std::vector<std::vector<std::string>> elements;
    for (const xmlcheck::Element& e : gpu->children) {
      if (e.name != "pstate") continue;
      // Exactly four attributes, which are the four read below, so an extra one in the report
      // cannot go unnoticed.
      EXPECT_EQ(e.attributes.size(), 4u);
      elements.push_back({e.attr("nv_pstate"), e.attr("gpu_clock"), e.attr("mem_clock"), e.attr("vddc")});
    }
    // Comparing whole lists checks the values, the number of rows and their order at once. For the
    // first scenario both lists must be empty.
    EXPECT_EQ(elements, c.xmlRows);
  }
}

// AMD PowerTune rows through the fake display library, one Overdrive
// generation a row. The report shows each value plus 100 (percent of TDP);
// a value the driver does not give (-1000) has no row, and no value at all
// leaves the block out.
struct PowerTuneCase {
  // The first two fields choose how the fake behaves, the last three are the numbers the report
  // must show. They are strings because they are compared with attribute and line text.
  const char* overdrive;
  const char* powerTune; // FAKE_ADL_POWERTUNE
  const char* limit;     // null: no row
  const char* minimum;
  const char* maximum;
};

// The values already include the added 100. For Overdrive 7, a limit of 15, a minimum of -50 and a
// maximum of 50 from the driver are shown as 115, 50 and 150. Only that row has a limit, and the
// last two rows have no value at all.
const PowerTuneCase kPowerTuneCases[] = {
    {"5", "1", nullptr, "80", "120"},
    {"6", "1", nullptr, "50", "150"},
    {"7", "1", "115", "50", "150"},
    {"8", "1", nullptr, nullptr, nullptr},
    {"6", "0", nullptr, nullptr, nullptr},
};

TEST(ReportExportRun, AmdPowerTuneRowsFromTheFakeDriver) {
  for (const PowerTuneCase& c : kPowerTuneCases) {
    // The rows share the same checks, so the message has to name the Overdrive generation and the
    // PowerTune setting.
    SCOPED_TRACE(std::string("Overdrive ") + c.overdrive + ", PowerTune " + c.powerTune);
    TempDir dir("report_amd");
    stageSpectrine(dir);
    stageFake(dir, "fakes", "atiadlxx.dll");
    SetEnvironmentVariableA("FAKE_ADL_OD", c.overdrive);
    SetEnvironmentVariableA("FAKE_ADL_POWERTUNE", c.powerTune);
    testdrv::RunResult run = runSpectrine(
        dir, "/exp_xml_report /exp_txt_report /append_timestamp_to_report /disable_cl_support /disable_vulkan_support /no_online_check");
    SetEnvironmentVariableA("FAKE_ADL_OD", nullptr);
    SetEnvironmentVariableA("FAKE_ADL_POWERTUNE", nullptr);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);

    xmlcheck::Element root = parseReport(dir.file("_report.xml"));
    const xmlcheck::Element* cards = root.child("graphics_cards");
    ASSERT_NE(cards, nullptr);
    const xmlcheck::Element* gpu = cards->child("gpu");
    ASSERT_NE(gpu, nullptr);
    EXPECT_EQ(gpu->attr("vendor_id"), "1002");
    const xmlcheck::Element* pt = gpu->child("radeon_powertune");
    const std::string text = testdrv::readFile(dir.file("_report.txt"));
    // A row without minimum and limit has no maximum either, so here the whole block must be
    // missing from both exports. The checks of single values below would need the element, so the
    // loop goes on to the next row.
    if (!c.minimum && !c.limit) {
      EXPECT_EQ(pt, nullptr);
      EXPECT_EQ(text.find("Radeon PowerTune info"), std::string::npos);
      continue;
    }
    ASSERT_NE(pt, nullptr);
    EXPECT_TRUE(hasLine(text, "  - Radeon PowerTune info:"));
    // Pairs the attribute name in the XML with the label in the text line and the expected value,
    // so one loop can check both exports.
    const struct {
      const char* key;
      const char* label;
      const char* value;
    } rows[] = {{"limit", "limit", c.limit}, {"min", "min", c.minimum}, {"max", "max", c.maximum}};
    for (const auto& row : rows) {
      const std::string line = std::string("    - GPU power ") + row.label + ": ";
      if (row.value) {
        EXPECT_EQ(pt->attr(row.key), row.value) << row.key;
        EXPECT_TRUE(hasLine(text, line + row.value + " % TDP")) << line;
      } else {
        // attr() returns this marker when the attribute is absent, so an empty attribute fails as
        // well.
        EXPECT_EQ(pt->attr(row.key), "<missing>") << row.key;
        // Searches for the beginning of the line alone, so the row is found whatever value it
        // might carry.
        EXPECT_EQ(text.find(line), std::string::npos) << line;
      }
    }
  }
}

}  // namespace

// Reads the limits of the AMD boards in document order from both exports. A single board or one
// pair of equal readings could not show whose values were used.
TEST(ReportExportRun, EachAmdGpuHasItsOwnPowerTuneRows) {
  // FAKE_ADL_SPREAD gives every AMD GPU readings of its own: the second
  // board's PowerTune limit is one above the first's. Rows filled from the
  // first GPU fail here.
  TempDir dir("report_amd_spread");
  stageSpectrine(dir);
  stageFake(dir, "fakes", "atiadlxx.dll");
  // Overdrive 7 is the generation for which the fake gives a limit, as the table above shows. With
  // another one there would be no limit row to compare.
  SetEnvironmentVariableA("FAKE_ADL_OD", "7");
  SetEnvironmentVariableA("FAKE_ADL_SPREAD", "1");
  testdrv::RunResult run = runSpectrine(
      dir, "/exp_xml_report /exp_txt_report /append_timestamp_to_report /disable_cl_support /disable_vulkan_support /no_online_check");
  SetEnvironmentVariableA("FAKE_ADL_OD", nullptr);
  SetEnvironmentVariableA("FAKE_ADL_SPREAD", nullptr);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0u);

  xmlcheck::Element root = parseReport(dir.file("_report.xml"));
  const xmlcheck::Element* cards = root.child("graphics_cards");
  ASSERT_NE(cards, nullptr);
  std::vector<std::string> limits;
  for (const xmlcheck::Element& e : cards->children) {
    // Passes over GPUs of other vendors. A board without the PowerTune block adds nothing to the
    // list either, so the comparison below fails on a missing entry.
    if (e.name != "gpu" || e.attr("vendor_id") != "1002") continue;
    if (const xmlcheck::Element* pt = e.child("radeon_powertune")) limits.push_back(pt->attr("limit"));
  }
  // Checks the number of boards, their values and their order together: 115 for the first and one
  // more for the second.
  EXPECT_EQ(limits, (std::vector<std::string>{"115", "116"}));

  const std::string text = testdrv::readFile(dir.file("_report.txt"));
  const size_t first = text.find("    - GPU power limit: 115 % TDP");
  const size_t second = text.find("    - GPU power limit: 116 % TDP");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  // The text names no board on these lines, so their order is what ties each limit to its GPU.
  EXPECT_LT(first, second);
}
