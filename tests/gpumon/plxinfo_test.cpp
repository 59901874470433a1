// Runs plxinfo (the library started exactly as both programs start it) and
// checks what it prints against what the machine says.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <sstream>
#include <string>

#include "TestDriver.h"

namespace {

// Splits each line at its first colon and space, so a value may hold further colons, and drops
// lines without one. The first line with a given label wins; a repeat leaves the stored value
// alone.
std::map<std::string, std::string> parse(const std::string& output) {
  std::map<std::string, std::string> lines;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    // getline cuts at the line feed only, so the carriage return of a Windows line end would stay
    // in the value and break the exact comparisons.
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    size_t colon = line.find(": ");
    if (colon != std::string::npos && lines.count(line.substr(0, colon)) == 0)
      lines[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return lines;
}

testdrv::RunResult runPlxinfo(const std::string& args) {
  return testdrv::run(testdrv::exeDir() + "\\plxinfo.exe", args, testdrv::exeDir(), 30000);
}

std::string registryCpuName() {
  char name[257] = {0};
  // One byte less than the zeroed buffer, so the name stays terminated even if the registry value
  // carries no closing zero.
  DWORD size = 256;
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return "n.a";
  if (RegQueryValueExA(key, "ProcessorNameString", nullptr, nullptr,
                       reinterpret_cast<BYTE*>(name), &size) != ERROR_SUCCESS)
    name[0] = '\0';
  RegCloseKey(key);
  return std::string(name).substr(0, 127);
}

}  // namespace

TEST(Plxinfo, ReportsTheMachineAsItIs) {
  testdrv::RunResult r = runPlxinfo("");
  ASSERT_TRUE(r.finished);
  ASSERT_EQ(r.exitCode, 0u) << r.output;
  // Indexing this map with an absent label yields an empty string, so a missing line shows up as a
  // failed expectation below.
  auto v = parse(r.output);

  EXPECT_EQ(v["CPU"], registryCpuName());
  EXPECT_NE(v["OS"].find("Windows"), std::string::npos) << v["OS"];

  DEVMODEA mode = {};
  mode.dmSize = sizeof(mode);
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
  char expected[64];
  snprintf(expected, sizeof(expected), "%lux%lu %lu bpp %lu Hz", mode.dmPelsWidth,
           mode.dmPelsHeight, mode.dmBitsPerPel, mode.dmDisplayFrequency);
  EXPECT_EQ(v["Display mode"], expected);

  EXPECT_NE(v["OpenGL renderer"].find("llvmpipe"), std::string::npos) << v["OpenGL renderer"];
  EXPECT_EQ(v["OpenGL version"], "4.5");
  EXPECT_EQ(v["OpenGL version string"].rfind("4.5", 0), 0u) << v["OpenGL version string"];
  EXPECT_EQ(v["OpenGL context"], "4.5 flags 2 (debug), profile compatibility");

  // Wine's one adapter, found as a display device only.
  EXPECT_EQ(v["GPUs"], "1");
  EXPECT_EQ(v["GPU 0"], "Wine Adapter");
  EXPECT_EQ(v["Primary adapter"], "Wine Adapter");
  EXPECT_EQ(v["Primary ids"], "0000:0000 vendor code 5");
}

TEST(Plxinfo, MeasuresTheCpuSpeedOnRequest) {
  testdrv::RunResult r = runPlxinfo("--cpu-speed");
  ASSERT_TRUE(r.finished);
  ASSERT_EQ(r.exitCode, 0u);
  // atoi gives 0 for an absent or non-numeric value, which the lower bound rejects.
  int mhz = atoi(parse(r.output)["CPU speed"].c_str());
  EXPECT_GT(mhz, 100);
  EXPECT_LT(mhz, 20000);
}

TEST(Plxinfo, StartsAgainAfterShutdownWithTheSameResult) {
  testdrv::RunResult r = runPlxinfo("--restart");
  ASSERT_TRUE(r.finished);
  ASSERT_EQ(r.exitCode, 0u) << r.output;
  // Finds where the second report starts, just after the line feed before its OS line. Without a
  // second report npos + 1 wraps to 0 and the next assertion stops the test. With two reports of
  // 13 characters the line feed is at 12 and half is 13.
  size_t half = r.output.find("\nOS: ") + 1;
  ASSERT_GT(half, 0u);
  EXPECT_EQ(r.output.substr(0, half), r.output.substr(half));
}
