// spectrine's command line, state record, log, small utilities, demo timer
// statistics and demo-thread stopping, on the real code.

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppLog.h"
#include "AppState.h"
#include "AppUtils.h"
#include "CommandLine.h"
#include "DemoStart.h"
#include "DpiScaler.h"
#include "demos/DemoContext.h"
#include "demos/DemoTimer.h"
#include "halvrend/hvUtils.h"

namespace {

// GetTempPathA returns the folder with its trailing backslash, so the format adds no separator.
// The process id keeps two runs at the same time apart; inside one process each test has to pass a
// different name, and deletes its file itself.
std::string tempPath(const char* name) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  char path[MAX_PATH];
  snprintf(path, sizeof(path), "%sspectrine_%lu_%s", dir, GetCurrentProcessId(), name);
  return path;
}

// Opens in binary mode so that CR arrives here and is removed by this loop. A final line end gives
// no extra empty entry, and a file that cannot be opened gives an empty vector, which the callers
// catch by asserting the line count.
std::vector<std::string> readLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

} // namespace

// ---- command line ------------------------------------------------------------------

struct CommandLineCase {
  const char* name;
  // Not owned: the text has to outlive the table, which matters for the rows built from
  // std::string.
  const char* commandLine;
  // Gets the global state after the line has been parsed. The checks use EXPECT, so one wrong
  // field does not hide the others or stop the rows that follow.
  std::function<void(const AppState&)> check;
};

// All tests here work on the one global gAppState, so the defaults are put back before each test.
// A fatal failure in SetUp keeps the test body from running.
class CommandLineTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(initAppDefaults()); }
};

TEST_F(CommandLineTest, OptionTable) {
  // These strings stand before the table because the rows store their c_str() pointers. Changing
  // or destroying them while the table is in use would leave those rows dangling.
  const std::string longName(5000, 'x');
  const std::string longRun = "/run_vorl_demo=" + longName + " /no_logfile";
  // The opening quote is never closed, so this path is both over-long and unterminated.
  const std::string longPath = "/exp_full_filename=\"" + longName;

  const CommandLineCase cases[] = {
      {"empty line keeps defaults", "",
       [](const AppState& s) {
         EXPECT_EQ(s.logEnabled, 1);
         EXPECT_EQ(s.vkGpuIndex, -1);
         EXPECT_EQ(s.demoMsaaLabel, "Off");
       }},
      {"flags", "/no_logfile /no_online_check /demo_fullscreen /disable_cl_support /cl_particles_sin",
       [](const AppState& s) {
         EXPECT_EQ(s.logEnabled, 0);
         EXPECT_EQ(s.onlineCheckEnabled, 0);
         EXPECT_EQ(s.demoFullscreen, 1);
         EXPECT_EQ(s.clSupportEnabled, 0);
         EXPECT_EQ(s.clParticlesSin, 1);
         EXPECT_EQ(s.vkSupportEnabled, 1);
       }},
      {"options are case-sensitive", "/NO_LOGFILE /Gl32",
       [](const AppState& s) {
         EXPECT_EQ(s.logEnabled, 1);
         // The default version 4.5 is still there, which shows that /Gl32 did not match /gl32.
         EXPECT_EQ(s.engineGLMajor, 4);
         EXPECT_EQ(s.engineGLMinor, 5);
       }},
      {"later row wins: gl32 over gl30", "/gl32 /gl30",
       [](const AppState& s) {
         // Both options are present and both write the version. The parser's own option order
         // decides which write comes last, not the position in the line: gl30 is typed last, yet
         // 3.2 is the result.
         EXPECT_EQ(s.engineGLMajor, 3);
         EXPECT_EQ(s.engineGLMinor, 2);
       }},
      {"later row wins: cl_cpu over cl_gpu", "/cl_cpu /cl_gpu",
       [](const AppState& s) { EXPECT_EQ(s.clDemoDeviceType, 2); }},
      {"later row wins: bench_duration over cl_duration", "/bench_duration=5000 /cl_duration=1000",
       [](const AppState& s) {
         // One duration option writes both duration fields. Here 1000 is typed last but 5000
         // remains, because bench_duration is applied after cl_duration whatever their order in
         // the line.
         EXPECT_EQ(s.benchDurationMs, 5000);
         EXPECT_EQ(s.vorlBenchDurationMs, 5000);
       }},
      {"later row wins in the other order too", "/cl_duration=1000 /bench_duration=5000",
       [](const AppState& s) { EXPECT_EQ(s.benchDurationMs, 5000); }},
      {"longer option sets the shorter: surface deformer", "/cl_log_results_surface_deformer",
       [](const AppState& s) { EXPECT_EQ(s.benchLogResults, 1); }},
      {"longer option sets the shorter: wexlo", "/exp_txt_report_wexlo",
       [](const AppState& s) {
         // Options are searched as plain text with no check of what follows them.
         // "/exp_txt_report" is the beginning of "/exp_txt_report_wexlo", so one typed option sets
         // both fields. A new option whose text begins with an existing one switches that one on
         // as well.
         EXPECT_EQ(s.exportTxt, 1);
         EXPECT_EQ(s.reportDeveloperSection, 1);
         EXPECT_EQ(s.exportXml, 0);
       }},
      {"benchmark_log_results sets both", "/benchmark_log_results",
       [](const AppState& s) {
         EXPECT_EQ(s.benchLogResults, 1);
         EXPECT_EQ(s.vorlBenchLogResults, 1);
       }},
      {"first occurrence counts", "/demo_win_width=800 /demo_win_width=1024",
       [](const AppState& s) { EXPECT_EQ(s.demoWindowWidth, 800); }},
      {"similar text is not the option", "/exp_full_filename=\"C:\\a\\no_logfile.txt\"",
       [](const AppState& s) {
         // The path contains "\no_logfile" with a backslash, while the option begins with a
         // forward slash, so it does not match. The next row has "/no_logfile" inside the quotes
         // and does turn the log off: quotes do not shield their content from the search.
         EXPECT_EQ(s.reportPath, "C:\\a\\no_logfile.txt");
         EXPECT_EQ(s.logEnabled, 1);
       }},
      {"option text in a path switches it on", "/exp_full_filename=\"C:\\x/no_logfile\"",
       [](const AppState& s) { EXPECT_EQ(s.logEnabled, 0); }},
      {"msaa 4 sets the label", "/demo_msaa=4",
       [](const AppState& s) {
         EXPECT_EQ(s.demoMsaa, 4);
         EXPECT_EQ(s.demoMsaaLabel, "4X MSAA");
       }},
      {"msaa 16 is stored, label stays", "/demo_msaa=16",
       [](const AppState& s) {
         // The number and its label are separate fields. A count without a label of its own is
         // still stored, and the label keeps its earlier text, so code showing the label cannot
         // derive the count from it.
         EXPECT_EQ(s.demoMsaa, 16);
         EXPECT_EQ(s.demoMsaaLabel, "Off");
       }},
      {"malformed msaa keeps everything", "/demo_msaa=four",
       [](const AppState& s) {
         EXPECT_EQ(s.demoMsaa, 0);
         EXPECT_EQ(s.demoMsaaLabel, "Off");
       }},
      {"window size", "/demo_win_height=480 /demo_win_width=640",
       [](const AppState& s) {
         EXPECT_EQ(s.demoWindowWidth, 640);
         EXPECT_EQ(s.demoWindowHeight, 480);
       }},
      {"number beyond int range is not read", "/demo_win_width=99999999999",
       [](const AppState& s) { EXPECT_EQ(s.demoWindowWidth, 600); }},
      {"value at the end of the line", "/demo_win_width=",
       [](const AppState& s) { EXPECT_EQ(s.demoWindowWidth, 600); }},
      {"negative vk gpu index gives -1", "/vk_gpu_index=-3",
       [](const AppState& s) { EXPECT_EQ(s.vkGpuIndex, -1); }},
      {"unreadable vk gpu index gives -1", "/vk_gpu_index=abc",
       [](const AppState& s) { EXPECT_EQ(s.vkGpuIndex, -1); }},
      {"vk gpu index", "/vk_gpu_index=2", [](const AppState& s) { EXPECT_EQ(s.vkGpuIndex, 2); }},
      {"cl device index given even unreadable", "/cl_device_index=x",
       [](const AppState& s) {
         // The given flag records that the option is present, not that its value could be read:
         // "x" leaves index 0 and still sets the flag. Code that needs to tell device 0 from no
         // choice has to look at the flag.
         EXPECT_EQ(s.clDeviceIndex, 0);
         EXPECT_EQ(s.clDeviceIndexGiven, 1);
       }},
      {"cl device index", "/cl_device_index=3",
       [](const AppState& s) {
         EXPECT_EQ(s.clDeviceIndex, 3);
         EXPECT_EQ(s.clDeviceIndexGiven, 1);
       }},
      {"surface segments 0 becomes 1", "/cl_surface_segs_x=0 /cl_surface_segs_z=64",
       [](const AppState& s) {
         // Only zero is raised to 1. Negative segment counts pass through unchanged, as a later
         // row shows with -1 and -63.
         EXPECT_EQ(s.clSurfaceSegsX, 1);
         EXPECT_EQ(s.clSurfaceSegsZ, 64);
       }},
      // An option that counts, sizes, times or indexes something cannot
      // read a negative value: it leaves what was there.
      {"negative sine load keeps none", "/cl_kernel_workload_sin=-1",
       [](const AppState& s) { EXPECT_EQ(s.clKernelWorkloadSin, 0); }},
      {"negative sine load under the other name keeps none", "/cl_kernel_workload=-2147483648",
       [](const AppState& s) { EXPECT_EQ(s.clKernelWorkloadSin, 0); }},
      {"negative sine load leaves the other name's", "/cl_kernel_workload=7 /cl_kernel_workload_sin=-1",
       [](const AppState& s) { EXPECT_EQ(s.clKernelWorkloadSin, 7); }},
      {"negative multiply-add load keeps none", "/cl_kernel_workload_mad=-5",
       [](const AppState& s) { EXPECT_EQ(s.clKernelWorkloadMad, 0); }},
      {"negative duration runs until closed", "/bench_duration=-1",
       [](const AppState& s) {
         EXPECT_EQ(s.benchDurationMs, 0);
         EXPECT_EQ(s.vorlBenchDurationMs, 0);
       }},
      {"negative duration leaves an earlier row's", "/cl_duration=1000 /benchmark_duration=-1",
       [](const AppState& s) {
         // The unreadable -1 is skipped rather than stored as 0, so the 1000 written by
         // cl_duration survives in both fields.
         EXPECT_EQ(s.benchDurationMs, 1000);
         EXPECT_EQ(s.vorlBenchDurationMs, 1000);
       }},
      {"negative window size and msaa keep the defaults", "/demo_win_width=-640 /demo_win_height=-1 /demo_msaa=-4",
       [](const AppState& s) {
         EXPECT_EQ(s.demoWindowWidth, 600);
         EXPECT_EQ(s.demoWindowHeight, 600);
         EXPECT_EQ(s.demoMsaa, 0);
         EXPECT_EQ(s.demoMsaaLabel, "Off");
       }},
      // The demos refuse these outside their range, with a message that
      // names the value.
      {"negative grid, particles and image size reach the demos' checks",
       "/cl_surface_segs_x=-1 /cl_surface_segs_z=-63 /cl_particles_gpu=-1 /cl_particles_cpu=-20000 "
       "/cl_julia_rtt_size=-512",
       [](const AppState& s) {
         EXPECT_EQ(s.clSurfaceSegsX, -1);
         EXPECT_EQ(s.clSurfaceSegsZ, -63);
         EXPECT_EQ(s.clParticlesGpu, -1);
         EXPECT_EQ(s.clParticlesCpu, -20000);
         EXPECT_EQ(s.clJuliaRttSize, -512);
       }},
      {"negative cl device index gives device 0, given", "/cl_device_index=-2",
       [](const AppState& s) {
         EXPECT_EQ(s.clDeviceIndex, 0);
         EXPECT_EQ(s.clDeviceIndexGiven, 1);
       }},
      {"zero is a value, not a negative", "/cl_kernel_workload_sin=0 /bench_duration=0 /demo_msaa=0",
       [](const AppState& s) {
         EXPECT_EQ(s.clKernelWorkloadSin, 0);
         EXPECT_EQ(s.benchDurationMs, 0);
         EXPECT_EQ(s.demoMsaa, 0);
       }},
      {"negative timestamp value is a number other than 0", "/append_timestamp_to_report=-1",
       [](const AppState& s) { EXPECT_EQ(s.reportAppendTimestamp, 1); }},
      {"unreadable timestamp value turns it off", "/append_timestamp_to_report=yes",
       [](const AppState& s) { EXPECT_EQ(s.reportAppendTimestamp, 0); }},
      {"kernel workload rows share a field", "/cl_kernel_workload=7 /cl_kernel_workload_sin=9",
       [](const AppState& s) { EXPECT_EQ(s.clKernelWorkloadSin, 9); }},
      {"workload_sin does not match workload=", "/cl_kernel_workload_sin=9",
       [](const AppState& s) { EXPECT_EQ(s.clKernelWorkloadSin, 9); }},
      {"tessellation floats", "/gl4_tess_level_outer=32.5 /gl4_tess_level_inner=4 /gl4_no_tess_level_anim",
       [](const AppState& s) {
         EXPECT_FLOAT_EQ(s.tessLevelOuter, 32.5f);
         EXPECT_FLOAT_EQ(s.tessLevelInner, 4.0f);
         EXPECT_EQ(s.tessLevelAnimated, 0);
       }},
      {"malformed float keeps the default", "/gl4_tess_level_outer=high",
       [](const AppState& s) { EXPECT_FLOAT_EQ(s.tessLevelOuter, 16.0f); }},
      // Not a number passes every clamp: it cannot be read.
      {"nan float keeps the default", "/gl4_tess_level_outer=nan /gl4_tess_level_inner=-nan",
       [](const AppState& s) {
         EXPECT_FLOAT_EQ(s.tessLevelOuter, 16.0f);
         EXPECT_FLOAT_EQ(s.tessLevelInner, 8.0f);
       }},
      {"nan with a payload keeps the default", "/gl4_tess_level_outer=NAN(1) /gl4_tess_level_inner=nan(0x7)",
       [](const AppState& s) {
         EXPECT_FLOAT_EQ(s.tessLevelOuter, 16.0f);
         EXPECT_FLOAT_EQ(s.tessLevelInner, 8.0f);
       }},
      {"infinite and huge floats are read (the demo clamps them)", "/gl4_tess_level_outer=inf /gl4_tess_level_inner=1e39",
       [](const AppState& s) {
         // 1e39 is above the largest float, about 3.4e38, so it arrives as infinity just like
         // "inf". The sign is tested too, since isinf alone also accepts minus infinity.
         EXPECT_TRUE(std::isinf(s.tessLevelOuter) && s.tessLevelOuter > 0.0f) << s.tessLevelOuter;
         EXPECT_TRUE(std::isinf(s.tessLevelInner) && s.tessLevelInner > 0.0f) << s.tessLevelInner;
       }},
      {"negative float is read (the demo clamps it to 1)", "/gl4_tess_level_outer=-3",
       [](const AppState& s) { EXPECT_FLOAT_EQ(s.tessLevelOuter, -3.0f); }},
      {"timestamp option alone turns it off", "/append_timestamp_to_report",
       [](const AppState& s) { EXPECT_EQ(s.reportAppendTimestamp, 0); }},
      {"timestamp with 1 stays on", "/append_timestamp_to_report=1",
       [](const AppState& s) { EXPECT_EQ(s.reportAppendTimestamp, 1); }},
      {"timestamp with 0", "/append_timestamp_to_report=0",
       [](const AppState& s) { EXPECT_EQ(s.reportAppendTimestamp, 0); }},
      {"quoted export path", "/exp_xml_report /exp_full_filename=\"C:\\r e p\\out.xml\" /x",
       [](const AppState& s) {
         EXPECT_EQ(s.exportXml, 1);
         EXPECT_EQ(s.reportPath, "C:\\r e p\\out.xml");
       }},
      {"export path without closing quote takes the rest", "/exp_full_filename=\"C:\\out file.txt /a",
       [](const AppState& s) { EXPECT_EQ(s.reportPath, "C:\\out file.txt /a"); }},
      {"unquoted export path ends at a blank", "/exp_full_filename=Z:\\home\\r.xml /exp_xml_report",
       [](const AppState& s) {
         EXPECT_EQ(s.reportPath, "Z:\\home\\r.xml");
         EXPECT_EQ(s.exportXml, 1);
       }},
      {"unquoted export path at the end", "/exp_xml_report /exp_full_filename=Z:\\r.xml",
       [](const AppState& s) { EXPECT_EQ(s.reportPath, "Z:\\r.xml"); }},
      {"export path in escaped quotes", "/exp_full_filename=\\\"Z:\\my dir\\r.xml\\\" /x",
       [](const AppState& s) { EXPECT_EQ(s.reportPath, "Z:\\my dir\\r.xml"); }},
      {"export path in escaped quotes inside a quoted argument",
       "\"/exp_full_filename=\\\"Z:\\my dir\\r.xml\\\"\" /x",
       [](const AppState& s) { EXPECT_EQ(s.reportPath, "Z:\\my dir\\r.xml"); }},
      {"empty export path", "/exp_full_filename= /exp_xml_report",
       [](const AppState& s) { EXPECT_EQ(s.reportPath, ""); }},
      {"scene-engine demo name stops at a blank", "/run_vorl_demo=vk_triangle /demo_fullscreen",
       [](const AppState& s) {
         EXPECT_EQ(s.vorlDemoName, "vk_triangle");
         EXPECT_EQ(s.demoFullscreen, 1);
       }},
      {"over-long demo name stays inside its buffer", longRun.c_str(),
       [](const AppState& s) {
         // The 5000 characters are cut to the limit, but the search for other options still covers
         // the whole line: /no_logfile behind the long name takes effect.
         EXPECT_EQ(s.vorlDemoName.size(), kMaxVorlDemoNameLength);
         EXPECT_EQ(s.vorlDemoName, std::string(kMaxVorlDemoNameLength, 'x'));
         EXPECT_EQ(s.logEnabled, 0);
       }},
      {"over-long export path stays inside its buffer", longPath.c_str(),
       [](const AppState& s) {
         EXPECT_EQ(s.reportPath, std::string(kMaxReportPathLength, 'x'));
       }},
      {"start-demo flags", "/start_demo_gl2_toon /start_demo_gl3_torus",
       [](const AppState& s) {
         EXPECT_EQ(s.startDemo[START_DEMO_GL2_TOON], 1);
         EXPECT_EQ(s.startDemo[START_DEMO_GL3_TORUS], 1);
         // Toon is typed first and both flags are set, yet torus is the answer, so the position in
         // the line does not decide. With no flag set the function returns START_DEMO_FLAG_COUNT,
         // which is no valid index into startDemo.
         EXPECT_EQ(firstStartDemoFlag(s), START_DEMO_GL3_TORUS);
       }},
      {"no start-demo flag", "/gl30", [](const AppState& s) {
         EXPECT_EQ(firstStartDemoFlag(s), START_DEMO_FLAG_COUNT);
       }},
      {"vulkan reads", "/read_vk_khr_driver_properties /read_vk_ext_pci_bus_info /disable_vulkan_support",
       [](const AppState& s) {
         EXPECT_EQ(s.vkReadKhrDriverProps, 1);
         EXPECT_EQ(s.vkReadExtPciBusInfo, 1);
         EXPECT_EQ(s.vkReadAmdShaderCoreProps, 0);
         EXPECT_EQ(s.vkSupportEnabled, 0);
       }},
  };
  // Each row starts from fresh defaults. The parser leaves a field alone when its option is absent
  // or unreadable, so without the new init a value from one row would show up in the next one's
  // checks. The trace puts the row's name into any failure message.
  for (const CommandLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(initAppDefaults());
    parseCommandLine(gAppState, c.commandLine);
    c.check(gAppState);
  }
}

// A null line has to be accepted like an empty one; the window width stands in for all the
// defaults.
TEST_F(CommandLineTest, NullLineKeepsDefaults) {
  parseCommandLine(gAppState, nullptr);
  EXPECT_EQ(gAppState.demoWindowWidth, 600);
}

TEST_F(CommandLineTest, EveryOptionOnceAndEachSetsSomething) {
  // The count is fixed on purpose: adding or removing an option has to be followed here and in the
  // past-the-end check below, which uses the same number as its index.
  ASSERT_EQ(commandLineOptionCount(), 68u);
  std::set<std::string> seen;
  for (size_t i = 0; i < commandLineOptionCount(); ++i) {
    // Building a std::string needs a non-null pointer, so each index below the count must have a
    // text. Null is the answer for the first index past the end only in the check after the loop.
    std::string text = commandLineOptionText(i);
    // insert() reports false in second when the text is already in the set, which makes a
    // duplicate option fail with its own text as the message.
    EXPECT_TRUE(seen.insert(text).second) << text;
  }
  EXPECT_EQ(commandLineOptionText(68), nullptr);
}

// Asked before the state exists, to start the CPU-speed measurement at once:
// the answer must be what parseCommandLine finds.
TEST_F(CommandLineTest, ANamedSceneEngineDemoIsSeenBeforeParsing) {
  // Each row goes through both the early question and the full parse, and the two must agree.
  // Blanks after "=" are skipped: "=  gl_demo" names a demo, while "=   " with nothing behind it
  // does not.
  const struct {
    const char* line;
    bool names;
  } rows[] = {
      {nullptr, false},
      {"", false},
      {"/exp_txt_report", false},
      {"/run_vorl_demo=", false},
      {"/run_vorl_demo=   ", false},
      {"/run_vorl_demo=vk_demo", true},
      {"/exp_txt_report /run_vorl_demo=  gl_demo /no_online_check", true},
      {"/RUN_VORL_DEMO=gl_demo", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line ? row.line : "(null)");
    EXPECT_EQ(commandLineNamesVorlDemo(row.line), row.names);
    // The state is not initialised again between rows, and a line that names no demo leaves the
    // old name in place. Without this clear, "gl_demo" from the seventh row would still be there
    // in the eighth, which expects none.
    gAppState.vorlDemoName.clear();
    parseCommandLine(gAppState, row.line);
    EXPECT_EQ(!gAppState.vorlDemoName.empty(), row.names);
  }
}

// ---- state record --------------------------------------------------------------------

TEST(AppStateTest, DefaultsAfterInit) {
  // The first init makes the state usable, then a few fields are dirtied, among them one nested in
  // the context array. Only a second init that really resets them, rather than skipping work
  // already done, passes the checks below.
  ASSERT_TRUE(initAppDefaults());
  gAppState.gpuCount = 5;
  gAppState.vorlDemoName = "leftover";
  gAppState.demoContexts[3].stats.frames = 77;
  ASSERT_TRUE(initAppDefaults()); // a second run resets everything again
  const AppState& s = gAppState;
  EXPECT_EQ(s.gpuCount, 0);
  EXPECT_TRUE(s.vorlDemoName.empty());
  EXPECT_EQ(s.demoContexts[3].stats.frames, 0u);
  EXPECT_EQ(s.vkGpuIndex, -1);
  EXPECT_EQ(s.demoMsaaLabel, "Off");
  EXPECT_EQ(s.demoWindowWidth, 600);
  EXPECT_EQ(s.demoWindowHeight, 600);
  EXPECT_FLOAT_EQ(s.tessLevelOuter, 16.0f);
  EXPECT_FLOAT_EQ(s.tessLevelInner, 8.0f);
  EXPECT_EQ(s.engineGLMajor, 4);
  EXPECT_EQ(s.engineGLMinor, 5);
  EXPECT_EQ(s.clDemoDeviceType, 4);
  EXPECT_EQ(s.clParticlesGpu, 1000000);
  EXPECT_EQ(s.clSurfaceSegsX, 511);
  EXPECT_EQ(s.clJuliaRttSize, 512);
  EXPECT_EQ(s.reportAppendTimestamp, 1);
  EXPECT_EQ(s.temperatureRefresh, 1);
  EXPECT_EQ(s.glExtensionSelection, -1);
  EXPECT_EQ(s.furHairs, 350000);
  EXPECT_EQ(s.updateThread, nullptr);
  EXPECT_EQ(s.mainDialog, nullptr);
  EXPECT_EQ(s.exportXml, 0);
  // The processor count depends on the machine, so only its lower bound can be checked.
  EXPECT_GE(s.cpuCount, 1);
  ASSERT_NE(s.furTextures, nullptr);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(s.furTextures[i], nullptr);
  // The report buffers exist and are empty.
  for (const char* buf : {s.reportDisplayText, s.reportFileText, s.reportXmlBody}) {
    // Stops before the two reads below would go through a null pointer.
    ASSERT_NE(buf, nullptr);
    EXPECT_EQ(buf[0], '\0');
    // Reading the last byte shows that the buffer is really kReportBufferSize long and was cleared
    // to its end, not just at its first character.
    EXPECT_EQ(buf[kReportBufferSize - 1], '\0');
  }
  // The program's folder, with its separator.
  std::string folder = s.moduleFolder;
  // Has to be fatal: back() on an empty string is undefined.
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '\\');
  // Ties the test to where it is built: the folder holding the test program must have "app_core"
  // somewhere in its path.
  EXPECT_NE(folder.find("app_core"), std::string::npos) << folder;
  // The demo lock works.
  EnterCriticalSection(&gAppState.demoLock);
  LeaveCriticalSection(&gAppState.demoLock);
}

// ---- log -----------------------------------------------------------------------------------

TEST(AppLogTest, PrefixAndRunningNumber) {
  // Five prints are made and three lines are expected. The one while disabled and the one after
  // close() leave nothing in the file.
  std::string path = tempPath("log1.txt");
  AppLog log;
  log.enabled = 1;
  ASSERT_TRUE(log.open(path.c_str()));
  log.print("%s %d.%d.%d.%d startup...", "Spectrine", 1, 44, 0, 0);
  log.print("second %s", "line");
  log.enabled = 0;
  log.print("not written");
  EXPECT_EQ(log.lineNumber, 2u); // a disabled print takes no number
  log.enabled = 1;
  // Turning timestamps off drops the whole prefix, running number included, so the third line is
  // the bare text.
  log.timestamps = 0;
  log.print("bare");
  log.close();
  log.print("after close");

  auto lines = readLines(path);
  // Fatal, because the lines are indexed directly below.
  ASSERT_EQ(lines.size(), 3u);
  // Time, running number, then the text: group 1 is the number, counted from 0, and group 2 is the
  // message.
  std::regex prefix(R"(^\d\d:\d\d:\d\d \| (\d+) >> (.*)$)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[0], m, prefix)) << lines[0];
  EXPECT_EQ(m[1], "0");
  EXPECT_EQ(m[2], "Spectrine 1.44.0.0 startup...");
  ASSERT_TRUE(std::regex_match(lines[1], m, prefix)) << lines[1];
  EXPECT_EQ(m[1], "1");
  EXPECT_EQ(lines[2], "bare");
  // Lines end with CR LF.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_NE(ss.str().find("startup...\r\n"), std::string::npos);
  DeleteFileA(path.c_str());
}

TEST(AppLogTest, LongTextIsCut) {
  std::string path = tempPath("log2.txt");
  AppLog log;
  log.enabled = 1;
  ASSERT_TRUE(log.open(path.c_str()));
  // Must stay longer than AppLog::kMaxLineLength, or nothing is cut and the length check fails.
  std::string big(40000, 'a');
  log.print("%s", big.c_str());
  log.close();
  auto lines = readLines(path);
  ASSERT_EQ(lines.size(), 1u);
  size_t at = lines[0].find(">> ");
  ASSERT_NE(at, std::string::npos);
  // The 3 is the length of ">> ". What remains is the message alone, so the limit applies to the
  // formatted text and the prefix comes on top of it.
  EXPECT_EQ(lines[0].size() - at - 3, AppLog::kMaxLineLength);
  DeleteFileA(path.c_str());
}

// Eight threads share one log without any lock of their own. The file then has to show that taking
// a number and writing the line happen as one step, and that no line is torn or lost.
TEST(AppLogTest, ManyThreadsWriteWholeLinesWithUniqueConsecutiveNumbers) {
  std::string path = tempPath("log3.txt");
  AppLog log;
  log.enabled = 1;
  ASSERT_TRUE(log.open(path.c_str()));
  const int kThreads = 8, kLines = 400;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&log, t] {
      // Each thread has its own letter and length, so a mixture of two lines can be recognised:
      // thread 0 writes 50 times 'a', thread 7 writes 50 + 7 * 37 = 309 times 'h'.
      std::string pad(static_cast<size_t>(50 + t * 37), static_cast<char>('a' + t));
      for (int i = 0; i < kLines; ++i) log.print("thread %d line %d %s end", t, i, pad.c_str());
    });
  // All writers have to be finished before close(), because a print after closing is dropped and
  // the line count would be short.
  for (auto& th : threads) th.join();
  log.close();

  auto lines = readLines(path);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
  // The single digit for the thread and the range a-h fit eight threads; raising kThreads means
  // changing both.
  std::regex pattern(R"(^\d\d:\d\d:\d\d \| (\d+) >> thread (\d) line (\d+) ([a-h]+) end$)");
  std::vector<int> nextLineOfThread(kThreads, 0);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, pattern)) << "line " << i << ": " << lines[i];
    EXPECT_EQ(std::stoul(m[1]), i); // numbers unique and consecutive in file order
    int t = std::stoi(m[2]);
    // Lines of different threads may interleave, but those of one thread must keep their order.
    // The counter holds the line number expected next from that thread.
    EXPECT_EQ(std::stoi(m[3]), nextLineOfThread[t]++);
    EXPECT_EQ(m[4].str(), std::string(static_cast<size_t>(50 + t * 37), static_cast<char>('a' + t)));
  }
  DeleteFileA(path.c_str());
}

TEST(AppLogTest, UnopenableFileLosesLinesSilently) {
  AppLog log;
  log.enabled = 1;
  // Relies on this folder not existing. A failed open does not disable the log: print() still
  // takes a number, it just has nowhere to write.
  EXPECT_FALSE(log.open("Z:\\no\\such\\folder\\log.txt"));
  log.print("lost");
  EXPECT_EQ(log.lineNumber, 1u);
}

// ---- utilities --------------------------------------------------------------------------------

TEST(AppUtilsTest, NumericHelpers) {
  // Exact multiples must not be raised: 1000000 / 64 is 15625, and one more gives 15626. A divisor
  // of 0 gives 0 instead of a division fault.
  struct { int a, b, expected; } div[] = {
      {10, 3, 4}, {9, 3, 3}, {0, 5, 0}, {1, 1, 1}, {7, 0, 0}, {0, 0, 0}, {1000000, 64, 15625}, {1000001, 64, 15626},
  };
  for (auto& c : div) EXPECT_EQ(divideRoundUp(c.a, c.b), c.expected) << c.a << "/" << c.b;

  // The step comes first here, unlike divideRoundUp, where the divisor is second. 1000 lies
  // between 15 * 64 = 960 and 16 * 64 = 1024 and goes up; a step of 0 returns the value unchanged.
  struct { unsigned step, value, expected; } round[] = {
      {64, 1000, 1024}, {64, 1024, 1024}, {64, 0, 0}, {1, 17, 17}, {0, 17, 17}, {0, 0, 0}, {256, 257, 512},
  };
  for (auto& c : round)
    EXPECT_EQ(roundUpToMultiple(c.step, c.value), c.expected) << c.step << " " << c.value;

  EXPECT_NEAR(celsiusToFahrenheit(100.0f), 212.0f, 1e-4f);
  EXPECT_NEAR(celsiusToFahrenheit(-40.0f), -40.0f, 1e-4f);
  EXPECT_NEAR(celsiusToFahrenheit(0.0f), 32.0f, 1e-6f);
}

TEST(AppUtilsTest, ShellOpenIgnoresNothing) {
  // There is no result to compare: the test passes if both calls return.
  shellOpen(nullptr);
  shellOpen("");
}

TEST(AppUtilsTest, DpiScaling) {
  DpiScaler at144;
  // 144 against the base of 96 is a factor of 1.5, so 20 becomes 30 and 596 becomes 894.
  at144.setDpi(144, 144);
  EXPECT_EQ(at144.scaleY(20), 30);
  EXPECT_EQ(at144.scaleX(596), 894);
  DpiScaler at96;
  at96.setDpi(96, 96);
  EXPECT_EQ(at96.scaleX(123), 123);
  DpiScaler screen;
  // No setDpi() here, so the scale is not fixed by the test and only a positive result can be
  // demanded.
  EXPECT_GT(screen.scaleX(96), 0);
}

TEST(AppUtilsTest, HyperlinkSubclassesTheParentOnce) {
  // A window without WS_VISIBLE is enough, as the messages are sent directly. For child windows
  // the menu argument carries the control id, which is how 101 and 102 get to the two links.
  HWND parent = CreateWindowExA(0, "STATIC", "p", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  HWND a = CreateWindowExA(0, "STATIC", "link a", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, parent,
                           reinterpret_cast<HMENU>(101), nullptr, nullptr);
  HWND b = CreateWindowExA(0, "STATIC", "link b", WS_CHILD | WS_VISIBLE, 0, 30, 80, 20, parent,
                           reinterpret_cast<HMENU>(102), nullptr, nullptr);
  ASSERT_TRUE(a && b);
  // Taken before the first conversion, because this is the value the parent's property must hold.
  // If the second conversion stored the procedure again, it would save the replacement as the
  // original, and forwarding to it would lead back to itself.
  WNDPROC parentProcBefore = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(parent, GWLP_WNDPROC));
  EXPECT_EQ(convertStaticToHyperlink(parent, 101), 1);
  WNDPROC parentProcAfter = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(parent, GWLP_WNDPROC));
  EXPECT_NE(parentProcAfter, parentProcBefore);
  EXPECT_EQ(GetPropA(parent, "_Hyperlink_Original_Proc_"), reinterpret_cast<HANDLE>(parentProcBefore));
  EXPECT_EQ(convertStaticToHyperlink(parent, 102), 1);
  // The second control does not subclass the parent again.
  EXPECT_EQ(GetPropA(parent, "_Hyperlink_Original_Proc_"), reinterpret_cast<HANDLE>(parentProcBefore));
  // Without SS_NOTIFY a static control does not report clicks to its parent.
  EXPECT_TRUE(GetWindowLongPtrA(a, GWL_STYLE) & SS_NOTIFY);
  EXPECT_EQ(GetPropA(b, "_Hyperlink_From_Static_"), reinterpret_cast<HANDLE>(1));
  EXPECT_NE(GetPropA(b, "_Hyperlink_Underline_Font_"), nullptr);

  // Mouse onto the link: underline font and capture; off it: back and released.
  HFONT underline = static_cast<HFONT>(GetPropA(a, "_Hyperlink_Underline_Font_"));
  // SendMessage returns only after the control has handled the move, so font and capture can be
  // checked at once. (5,5) lies inside the 80 by 20 control, (500,500) outside it.
  SendMessageA(a, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(GetCapture(), a);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(a, WM_GETFONT, 0, 0)), underline);
  SendMessageA(a, WM_MOUSEMOVE, 0, MAKELPARAM(500, 500));
  EXPECT_NE(GetCapture(), a);
  EXPECT_NE(reinterpret_cast<HFONT>(SendMessageA(a, WM_GETFONT, 0, 0)), underline);

  // Destroys both child controls along with the parent.
  DestroyWindow(parent);
}

// ---- demo timer and frame statistics ------------------------------------------------------

TEST(DemoTimerTest, ElapsedAndAffinity) {
  DemoTimer timer;
  EXPECT_LT(timer.getElapsedMs(), 100); // just reset (generous for a loaded machine)
  // Sleeps 120 ms but asks for only 100, which leaves room for the coarse steps of the system
  // clock.
  Sleep(120);
  int ms = timer.getElapsedMs();
  EXPECT_GE(ms, 100);
  EXPECT_LT(ms, 2000);
  // A thread with an affinity of its own is left on the process mask.
  DWORD_PTR process = 0, system = 0;
  GetProcessAffinityMask(GetCurrentProcess(), &process, &system);
  // Pins the thread to the first processor so that a changed mask can be seen after the next
  // reading.
  SetThreadAffinityMask(GetCurrentThread(), 1);
  timer.getElapsedMs();
  // Windows returns the old mask only when a new one is set, so this call both reads what the
  // timer left behind and restores the process mask for the tests that follow.
  DWORD_PTR previous = SetThreadAffinityMask(GetCurrentThread(), process);
  EXPECT_EQ(previous, process);
  // Many readings in a row, after which the read counter must still be below the interval and the
  // frequency still positive.
  for (int i = 0; i < 450; ++i) timer.getElapsedMs();
  EXPECT_LT(timer.readCount, DemoTimer::kFrequencyRereadInterval);
  EXPECT_GT(timer.frequency, 0);
}

TEST(DemoTimerTest, FrameStatistics) {
  struct Case {
    const char* name;
    std::vector<int> seconds; // frames completed in each statistics second
    // Expected values are whole numbers: the average is the sum divided by the counted seconds
    // with the rest dropped, so 121 / 3 gives 40.
    uint32_t minFps, maxFps, fpsSum, avgFps, fpsSeconds;
  } cases[] = {
      {"60 30 45", {60, 30, 45}, 30, 60, 135, 45, 3},
      {"60 30 31 truncates", {60, 30, 31}, 30, 60, 121, 40, 3},
      {"1.5 s frames count one each", {1, 1}, 1, 1, 2, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoFrameStats s;
    s.resetForLaunch();
    int now = 0;
    s.begin(now);
    for (int frames : c.seconds) {
      // frames - 1 short frames, then one that crosses the second (a single
      // frame takes 1.5 s: the extra 500 ms are dropped).
      for (int f = 0; f < frames; ++f) {
        // For 60 frames this is 59 steps of 1 ms and a last one of 1000 - 59 = 941 ms, exactly
        // 1000 in total. The last frame therefore closes the second and is counted in it.
        now += frames == 1 ? 1500 : (f < frames - 1 ? 1 : 1000 - (frames - 1));
        // A limit of 0 means no benchmark duration, so the frame must always be accepted.
        ASSERT_TRUE(s.beginFrame(now, 0));
        s.endFrame();
      }
    }
    EXPECT_EQ(s.minFps, c.minFps);
    EXPECT_EQ(s.maxFps, c.maxFps);
    EXPECT_EQ(s.fpsSum, c.fpsSum);
    EXPECT_EQ(s.avgFps, c.avgFps);
    EXPECT_EQ(s.fpsSeconds, c.fpsSeconds);
    EXPECT_EQ(s.fpsValid, 1);
  }
}

// A second demo restarting its tick clock leaves the first one's running
// clock alone: its readings keep growing and never go back.
TEST(DemoTimerTest, TickRestartOfOneTimerDoesNotMoveAnother) {
  DemoTimer first, second;
  // Passing true restarts the clock of this timer; false only reads it.
  first.getTickElapsedMs(true);
  Sleep(120);
  int32_t before = first.getTickElapsedMs(false);
  EXPECT_GE(before, 100);
  EXPECT_EQ(second.getTickElapsedMs(true), 0);
  int32_t after = first.getTickElapsedMs(false);
  EXPECT_GE(after, before);
  // The second clock started after the sleep, so it has to show less than the first. With a shared
  // start time the two would agree.
  EXPECT_LT(second.getTickElapsedMs(false), before);
}

// With no full second completed, the minimum keeps its start value of 10000, and the average stays
// 0 although no seconds are there to divide by.
TEST(DemoTimerTest, StoppedBeforeFirstSecondAndBenchDuration) {
  DemoFrameStats s;
  s.resetForLaunch();
  s.begin(0);
  ASSERT_TRUE(s.beginFrame(100, 0));
  s.endFrame();
  EXPECT_EQ(s.minFps, 10000u);
  EXPECT_EQ(s.maxFps, 0u);
  EXPECT_EQ(s.avgFps, 0u);

  DemoFrameStats b;
  b.resetForLaunch();
  b.begin(0);
  int now = 0, drawn = 0;
  for (;;) {
    now += 1000;
    // The time is updated before the limit is tested. Frames at 1000 to 4000 ms are accepted; the
    // one at 5000 is refused but still leaves elapsedMs at 5000.
    if (!b.beginFrame(now, 5000)) break;
    b.endFrame();
    ++drawn;
  }
  EXPECT_EQ(drawn, 4); // the frame that reaches 5000 ms is neither drawn nor counted
  EXPECT_EQ(b.frames, 4u);
  EXPECT_EQ(b.elapsedMs, 5000u);
}

// ---- demo contexts: stopping waits for the thread -----------------------------------------

namespace {

// Lives on the stack of the test, so the test must not return before the thread has finished with
// it.
struct SlowDemo {
  DemoContext* ctx;
  volatile LONG* stillUsingContext;
};

// A demo thread that, once asked to stop, still needs its context for a while
// (writing its result, releasing its objects), as real demos do.
DWORD WINAPI slowDemoThread(LPVOID arg) {
  SlowDemo* d = static_cast<SlowDemo*>(arg);
  while (!d->ctx->stopRequested) Sleep(5);
  // Raised for the 400 ms in which the thread still works after the stop request. If a wait
  // returned too early, the test would find it at 1.
  InterlockedExchange(d->stillUsingContext, 1);
  Sleep(400);
  d->ctx->finished = 1;
  InterlockedExchange(d->stillUsingContext, 0);
  return 0;
}

// A demo thread that, as it ends, closes its host window synchronously.
DWORD WINAPI closingDemoThread(LPVOID arg) {
  // The host window belongs to the test's thread, so the SendMessage below blocks until that
  // thread handles messages. Waiting on the thread handle alone would leave each side waiting for
  // the other.
  DemoContext* ctx = static_cast<DemoContext*>(arg);
  while (!ctx->stopRequested) Sleep(5);
  SendMessageA(ctx->hostWindow, WM_CLOSE, 0, 0);
  ctx->finished = 1;
  return 0;
}

} // namespace

TEST(DemoContextTest, ABoundedStopKeepsTheContextBusyUntilTheThreadEnds) {
  static DemoContext ctx;
  // Static storage keeps its contents when the test is repeated in one process, so the context is
  // reset before use.
  ctx.reset();
  volatile LONG using_ = 0;
  SlowDemo d{&ctx, &using_};
  ctx.thread = CreateThread(nullptr, 0, slowDemoThread, &d, 0, nullptr);
  ASSERT_NE(ctx.thread, nullptr);

  // After the request the thread needs at least 400 ms more, so a wait of 100 ms has to run out
  // first. The result is true because a demo was there to stop, not because it has ended.
  EXPECT_TRUE(stopDemo(&ctx, 100));   // waits 100 ms; the thread still runs
  EXPECT_NE(ctx.thread, nullptr);     // so its handle is kept
  EXPECT_FALSE(ctx.isIdle());         // and no launch may reset the context
  // Without a time limit given, this waits until the thread is gone; 0 means none is left running.
  // Only then is the handle cleared and the context idle again.
  EXPECT_EQ(waitForDemoThreads(&ctx, 1), 0);
  EXPECT_EQ(using_, 0);
  EXPECT_EQ(ctx.finished, 1);
  EXPECT_EQ(ctx.thread, nullptr);
  EXPECT_TRUE(ctx.isIdle());
  // With no thread left there is nothing to stop, which gives false, the same answer as for a null
  // context.
  EXPECT_FALSE(stopDemo(&ctx));
  EXPECT_FALSE(stopDemo(nullptr));
}

TEST(DemoContextTest, ShutdownWaitPumpsMessagesForAClosingHostWindow) {
  static DemoContext contexts[3];
  for (auto& c : contexts) c.reset();
  HWND host = CreateWindowExA(0, "STATIC", "host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  contexts[1].hostWindow = host;
  // Only the middle slot has a thread, so stopping and waiting also have to cope with empty slots
  // on both sides.
  contexts[1].thread = CreateThread(nullptr, 0, closingDemoThread, &contexts[1], 0, nullptr);
  ASSERT_NE(contexts[1].thread, nullptr);
  // A timeout of 0 only makes the request. The wait itself is left to the call below, whose limit
  // of 10000 ms turns a blocked shutdown into a failed test instead of a hang.
  for (auto& c : contexts) stopDemo(&c, 0);
  // Without message dispatching here the thread's SendMessage would block forever.
  EXPECT_EQ(waitForDemoThreads(contexts, 3, 10000), 0);
  EXPECT_EQ(contexts[1].finished, 1);
  EXPECT_EQ(contexts[1].thread, nullptr);
  // By default WM_CLOSE already destroys the window, so this matters when the close never got
  // through.
  DestroyWindow(host);
}

TEST(DemoContextTest, ResetBringsBackTheStartState) {
  static DemoContext ctx;
  ctx.engineId = 5;
  ctx.stopRequested = 1;
  // Any non-null pointer will do; it is only compared, never used as a window.
  ctx.renderWindow = &ctx;
  ctx.stats.frames = 9;
  // The nested per-demo data is dirtied too, because reset() has to reach the list and the vector
  // as well as the plain fields.
  ctx.perDemo.list.addTail(&ctx);
  ctx.perDemo.vector = Halvio_nsp::hvVector4(1, 2, 3, 4);
  ctx.reset();
  EXPECT_EQ(ctx.engineId, 0);
  EXPECT_EQ(ctx.stopRequested, 0);
  EXPECT_EQ(ctx.renderWindow, nullptr);
  EXPECT_EQ(ctx.stats.frames, 0u);
  EXPECT_EQ(ctx.perDemo.list.getCount(), 0u);
  // The vector's start value is (0, 0, 0, 1), not all zeros: w goes back to 1.
  EXPECT_FLOAT_EQ(ctx.perDemo.vector.w, 1.0f);
  EXPECT_FLOAT_EQ(ctx.perDemo.vector.x, 0.0f);
}

// ---- engine utilities used by spectrine ---------------------------------------------------

TEST(EngineUtilsTest, IdsAreUniqueAcrossThreads) {
  // Sized in full beforehand. Thread t writes only the slots from t * 1000 to t * 1000 + 999, so
  // the threads need no lock and the vector never reallocates under them.
  std::vector<int> ids(4 * 1000);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&ids, t] {
      for (int i = 0; i < 1000; ++i) ids[static_cast<size_t>(t * 1000 + i)] = Halvio_nsp::hvKma::genId();
    });
  for (auto& th : threads) th.join();
  std::set<int> unique(ids.begin(), ids.end());
  // A set drops duplicates, so equal sizes mean that no id was handed out twice. It is also
  // sorted, so its first element is the smallest id.
  EXPECT_EQ(unique.size(), ids.size());
  EXPECT_GT(*unique.begin(), 0);
}

TEST(EngineUtilsTest, TraceLogTakesTextLiterallyAndCanBeDisabled) {
  struct Sink {
    std::vector<std::string> lines;
    // A callback has no object of its own, so the Sink travels through the user pointer and is
    // cast back here. The text is copied into a std::string.
    static void __cdecl receive(int, const char* text, void* user) {
      static_cast<Sink*>(user)->lines.push_back(text);
    }
  } sink;
  auto* trace = Halvio_nsp::hvTraceMgr::getInstance();
  trace->enable();
  trace->setSink(Sink::receive, &sink);
  // The percent signs come in as an argument. If the finished text were used as a format a second
  // time, "%d" would look for an argument that does not exist.
  trace->logTrace(1, "%s", "100% sure %d");
  trace->disable();
  trace->logTrace(1, "dropped");
  // The trace manager is a single shared instance, so it is switched on again for whatever runs
  // next.
  trace->enable();
  // The sink is a local variable; left registered, its address would dangle once the test returns.
  trace->setSink(nullptr, nullptr);
  ASSERT_EQ(sink.lines.size(), 1u);
  EXPECT_EQ(sink.lines[0], "100% sure %d");
}

TEST(EngineUtilsTest, LinkedList) {
  Halvio_nsp::hvLinkedList list;
  int a = 1, b = 2, c = 3;
  list.addTail(&a);
  list.addTail(&b);
  // The order is now c, a, b. After a is removed it is c, b, so b moves from index 2 to index 1,
  // and index 2 is past the end and gives null.
  list.addHead(&c);
  EXPECT_EQ(list.getCount(), 3u);
  EXPECT_EQ(list.getAt(0), &c);
  EXPECT_EQ(list.getAt(2), &b);
  EXPECT_TRUE(list.remove(&a));
  // Elements are found by address, and a second removal of the same one reports false.
  EXPECT_FALSE(list.remove(&a));
  EXPECT_EQ(list.getAt(1), &b);
  EXPECT_EQ(list.getAt(2), nullptr);
  list.clear();
  EXPECT_EQ(list.getCount(), 0u);
}
