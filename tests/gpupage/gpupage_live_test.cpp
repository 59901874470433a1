// The GPU page over time: the main dialog's timer refreshing the live values,
// choosing another GPU with its vendor logo, a capture of the page, and the
// button that starts the GPU monitor.
#include "SpectrineRun.h"

#include <cstdio>
#include <cstdlib>

namespace {

using namespace gpupage;

// Colours of the logo tiles (resources/logos/make_logos.py).
const uint32_t kNvidiaTile = 0x4CA010;
const uint32_t kOtherTile = 0x707070;

// Where the page shows the logo, in the page's client coordinates.
RECT logoRect(HWND page) {
  RECT r = {};
  GetWindowRect(GetDlgItem(page, kLogo), &r);
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Pixels of the colour inside the rectangle of the image.
int countColour(const testdrv::Image& img, const RECT& r, uint32_t colour) {
  int n = 0;
  for (int y = r.top; y < r.bottom && y < img.height; ++y)
    for (int x = r.left; x < r.right && x < img.width; ++x)
      if (x >= 0 && y >= 0 && img.at(x, y) == colour) ++n;
  return n;
}

std::string liveValues(const SpectrineRun& run) {
  std::string out;
  for (int id : {kTemperature, kFan, kLoad, kCurrentClock, kVddc, kPower}) out += run.text(id) + "|";
  return out;
}

TEST(GpuPageLive, TimerRefreshesTheLiveValues) {
  SpectrineRun run;
  run.stage(kNvidiaFakes);
  ASSERT_NO_FATAL_FAILURE(run.open({{"FAKE_NVAPI_SCENARIO", "changing"}}));
  const std::string first = liveValues(run);
  std::printf("first:  %s\n", first.c_str());
  // The readings of this driver move on every call; the timer asks once a
  // second.
  std::string later = first;
  const DWORD start = GetTickCount();
  while (later == first && GetTickCount() - start < 5000) {
    testdrv::pause(250);
    later = liveValues(run);
  }
  std::printf("later:  %s (after %lu ms)\n", later.c_str(), static_cast<unsigned long>(GetTickCount() - start));
  EXPECT_NE(later, first);
  for (int id : {kTemperature, kFan, kLoad, kCurrentClock, kVddc, kPower}) {
    EXPECT_FALSE(run.text(id).empty()) << id;
    EXPECT_TRUE(run.enabled(id)) << id;
  }
  // Static facts stay as they were.
  EXPECT_EQ(run.text(kDeviceId), "10DE-1B80");
}

TEST(GpuPageLive, ChoosingAnotherGpuShowsItAndItsLogo) {
  SpectrineRun run;
  run.stage(kNvidiaFakes);
  ASSERT_NO_FATAL_FAILURE(run.open({{"FAKE_NVAPI_SCENARIO", "one"}}));
  HWND page = run.page();
  testdrv::pause(300);

  // At 96 DPI the logo's frame is 94 pixels left of the right edge, 12 down.
  RECT client = {};
  GetClientRect(page, &client);
  const RECT logo = logoRect(page);
  EXPECT_EQ(logo.left, client.right - 94);
  EXPECT_EQ(logo.top, 12);
  EXPECT_EQ(logo.right - logo.left, 90);
  EXPECT_EQ(logo.bottom - logo.top, 90);

  testdrv::Image nvidia = testdrv::captureWindow(page, true);
  ASSERT_FALSE(nvidia.empty());
  testdrv::savePng(nvidia, testdrv::exeDir() + "\\gpupage_nvidia.png");
  EXPECT_GT(countColour(nvidia, logo, kNvidiaTile), 2000);
  EXPECT_EQ(countColour(nvidia, logo, kOtherTile), 0);

  // The second GPU is Wine's own adapter: no live values, the plain logo.
  ASSERT_TRUE(testdrv::selectComboItem(run.gpuList(), 1));
  testdrv::pause(500);
  EXPECT_EQ(run.text(kDeviceId), "0000-0000");
  for (int id : {kTemperature, kFan, kLoad, kCurrentClock, kMaxClock, kFillrate, kVddc}) {
    EXPECT_EQ(run.text(id), "") << id;
    EXPECT_FALSE(run.enabled(id)) << id;
  }
  EXPECT_EQ(run.text(kCuda), "No CUDA support");
  testdrv::Image other = testdrv::captureWindow(page, true);
  testdrv::savePng(other, testdrv::exeDir() + "\\gpupage_other.png");
  EXPECT_GT(countColour(other, logo, kOtherTile), 2000);
  EXPECT_EQ(countColour(other, logo, kNvidiaTile), 0);

  // A timer tick later the page still shows the chosen GPU.
  testdrv::pause(1500);
  EXPECT_EQ(run.text(kTemperature), "");
  EXPECT_FALSE(run.enabled(kFan));

  // And back to the NVIDIA GPU.
  ASSERT_TRUE(testdrv::selectComboItem(run.gpuList(), 0));
  testdrv::pause(300);
  EXPECT_EQ(run.text(kDeviceId), "10DE-1B80");
  EXPECT_EQ(run.text(kFan), "40% / 1650 RPM");
  EXPECT_TRUE(run.enabled(kTemperature));
}

TEST(GpuPageLive, CaptureOnPlainWine) {
  SpectrineRun run;
  run.stage({});
  ASSERT_NO_FATAL_FAILURE(run.open({}));
  testdrv::pause(300);
  testdrv::Image shot = testdrv::captureWindow(run.page(), true);
  ASSERT_FALSE(shot.empty());
  const std::string path = testdrv::exeDir() + "\\gpupage_plain_wine.png";
  ASSERT_TRUE(testdrv::savePng(shot, path));
  std::printf("capture of the GPU page: %s (%d x %d)\n", path.c_str(), shot.width, shot.height);
  EXPECT_EQ(testdrv::dialogDrawnFaults(shot, run.page()), "");
  EXPECT_GT(countColour(shot, logoRect(run.page()), kOtherTile), 2000);
}

// The monitor is started through "orvanta.bat" from the program's folder; a
// file of that name in the current directory is never run.
TEST(GpuPageLive, MonitorButtonRunsTheBatchFileOfTheProgramFolder) {
  SpectrineRun run;
  run.stage({});
  TempDir elsewhere("gpupage_cwd");
  const std::string ownMark = run.dir().file("own_ran.txt");
  const std::string plantedMark = elsewhere.file("planted_ran.txt");
  ASSERT_TRUE(testdrv::writeFile(run.dir().file("orvanta.bat"), "@echo own> \"" + ownMark + "\"\r\n"));
  ASSERT_TRUE(testdrv::writeFile(elsewhere.file("orvanta.bat"), "@echo planted> \"" + plantedMark + "\"\r\n"));

  ASSERT_NO_FATAL_FAILURE(run.open({}, elsewhere.path()));
  ASSERT_TRUE(testdrv::sendCommand(run.page(), kMonitorButton));
  const DWORD start = GetTickCount();
  while (!testdrv::fileExists(ownMark) && GetTickCount() - start < 15000) testdrv::pause(200);
  EXPECT_TRUE(testdrv::fileExists(ownMark)) << "the program folder's orvanta.bat did not run";
  testdrv::pause(500);
  EXPECT_FALSE(testdrv::fileExists(plantedMark)) << "a batch file of the current directory ran";
}

} // namespace
