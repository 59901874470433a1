// CUDA collector against the fake "nvcuda.dll" (tests/fakes/nvcuda), which
// is copied beside this program per case so the real load by name runs.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "CollectorTestLog.h"
#include "CudaCollector.h"

namespace {

std::string exeFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

// Holds one scan's output and frees the array when it goes out of scope, also when an ASSERT
// leaves the test early. The array is still null after a scan that found nothing, so the free
// function is called with null too.
struct Scan {
  bool found = false;
  CudaDeviceInfo *devices = nullptr;
  int count = 0;
  ~Scan() { freeCudaDevices(devices); }
};

class CudaCollectorTest : public ::testing::Test {
protected:
  // Passing nullptr removes a variable, so no setting leaks in from an earlier case or from the
  // shell that started the tests.
  void SetUp() override {
    SetEnvironmentVariableA("FAKE_NVCUDA_DEVICES", nullptr);
    SetEnvironmentVariableA("FAKE_NVCUDA_COUNT", nullptr);
    SetEnvironmentVariableA("FAKE_NVCUDA_FAIL", nullptr);
    testLogLines().clear();
  }
  // Removes the copy so that the next case starts without a library; the no-library case depends
  // on this. Windows refuses to delete a DLL that is still loaded, and the result is not checked
  // here.
  void TearDown() override { DeleteFileA(besideDll().c_str()); }

  static std::string besideDll() { return exeFolder() + "nvcuda.dll"; }

  // Puts one build of the fake library beside the program.
  static void useLibrary(const char *variant) {
    // The variant is a folder beside the program, while the copy keeps the plain name the
    // collector loads. The FALSE argument lets the copy replace an existing file. A failing ASSERT
    // returns only from this helper, so the calling test runs on.
    std::string source = exeFolder() + variant + "\\nvcuda.dll";
    ASSERT_TRUE(CopyFileA(source.c_str(), besideDll().c_str(), FALSE)) << source;
  }

  static void scan(Scan &s) { s.found = detectCUDA(&s.devices, &s.count, testLogSink); }
};

TEST_F(CudaCollectorTest, NoLibraryMeansNoDeviceAndNoFailure) {
  Scan s;
  scan(s);
  EXPECT_FALSE(s.found);
  EXPECT_EQ(nullptr, s.devices);
  EXPECT_EQ(0, s.count);
  EXPECT_TRUE(testLogHas("Could not find nvcuda.dll."));
}

// Checks device 1, not device 0, so a collector that reads the first device twice is caught: its
// textureAlign is 513, where device 0 of the other build has 512. Its row 6.1,20,5000000,192 gives
// 20 * 128 = 2560 cores and 5000000 kHz * 24 bytes * 2 = 240 GB/s.
TEST_F(CudaCollectorTest, ReadsEveryValueAndFreesTheLibrary) {
  useLibrary("fake_nvcuda");
  SetEnvironmentVariableA("FAKE_NVCUDA_DEVICES", "7.5,40,7000000,256;6.1,20,5000000,192");
  Scan s;
  scan(s);
  ASSERT_TRUE(s.found);
  ASSERT_EQ(2, s.count);
  EXPECT_EQ(nullptr, GetModuleHandleA("nvcuda.dll")) << "the library must be freed after the scan";

  const CudaDeviceInfo &d = s.devices[1];
  EXPECT_STREQ("Fake CUDA Device 1", d.name);
  EXPECT_STREQ("0000:02:00.0", d.pciBusIdText);
  // 2 GiB plus 1 MiB, which would turn negative in a signed 32-bit field.
  EXPECT_EQ(0x80100000u, d.totalMem);
  EXPECT_EQ(1024, d.maxThreadsDim[0]);
  EXPECT_EQ(1024, d.maxThreadsDim[1]);
  EXPECT_EQ(64, d.maxThreadsDim[2]);
  EXPECT_EQ(32, d.simdWidth);
  EXPECT_EQ(2147483647, d.memPitch);
  EXPECT_EQ(65536, d.regsPerBlock);
  EXPECT_EQ(513, d.textureAlign);
  EXPECT_EQ(1500001, d.clockRate);
  EXPECT_EQ(5000000, d.memoryClockRate);
  EXPECT_EQ(192, d.memoryBusWidth);
  EXPECT_EQ(240, d.memoryBandwidth);
  EXPECT_EQ(2, d.pciBusId);
  EXPECT_EQ(4194304, d.l2CacheSize);
  EXPECT_EQ(2, d.asyncEngineCount);
  EXPECT_EQ(65536, d.totalConstantMemory);
  EXPECT_EQ(49152, d.sharedMemPerBlock);
  EXPECT_EQ(65537, d.sharedMemPerMultiprocessor);
  EXPECT_EQ(1024, d.maxThreadsPerBlock);
  EXPECT_EQ(2048, d.maxThreadsPerMultiprocessor);
  EXPECT_EQ(32, d.warpSize);
  EXPECT_EQ(20, d.multiprocessorCount);
  EXPECT_EQ(128, d.coresPerMultiprocessor);
  EXPECT_EQ(2560, d.totalCores);
  EXPECT_EQ(2147483647, d.maxGridDim[0]);
  EXPECT_EQ(65535, d.maxGridDim[1]);
  EXPECT_EQ(65535, d.maxGridDim[2]);
  EXPECT_EQ(1024, d.maxBlockDim[0]);
  EXPECT_EQ(1024, d.maxBlockDim[1]);
  EXPECT_EQ(64, d.maxBlockDim[2]);
  EXPECT_EQ(6, d.computeCapabilityMajor);
  EXPECT_EQ(1, d.computeCapabilityMinor);

  EXPECT_TRUE(testLogHas("Found 2 CUDA-capable devices."));
  EXPECT_TRUE(testLogHas("CUDA device 1 => Fake CUDA Device 1"));
  EXPECT_TRUE(testLogHas("\tCU_DEVICE_ATTRIBUTE_COMPUTE_CAPABILITY_{MAJOR|MINOR} => 6.1"));
  EXPECT_TRUE(testLogHas("\tCU_DEVICE_ATTRIBUTE_MAX_GRID_DIM_{X|Y|Z} => 2147483647 | 65535 | 65535"));
}

// Cores per multiprocessor and bandwidth for a table of compute capabilities,
// one fake device per row.
TEST_F(CudaCollectorTest, CoresAndBandwidthForComputeCapabilities) {
  // Total is cores times multiprocessors, and bandwidth is clock * (bits / 8) * 2 / 1000000,
  // rounded down: 800000 kHz at 64 bits is 12.8, so 12. Row 2.1 has 12 bits, which count as one
  // whole byte and give 14. Row 3.1 expects 64 cores, unlike the 192 of 3.0 and 3.7.
  struct Row {
    const char *config; // major.minor,multiprocessors,memoryClockKHz,busWidthBits
    int cores, total, bandwidth;
  } rows[] = {
      {"1.0,2,800000,64", 8, 16, 12},       {"1.3,30,1100000,512", 8, 240, 140},
      {"2.0,15,1848000,384", 32, 480, 177}, {"2.1,7,7000000,12", 48, 336, 14},
      {"3.0,8,3004000,256", 192, 1536, 192}, {"3.7,13,2505000,384", 192, 2496, 240},
      {"5.2,16,3505000,256", 128, 2048, 224}, {"6.0,56,715000,4096", 64, 3584, 732},
      {"6.2,2,1600000,128", 128, 256, 51},   {"7.5,40,7000000,256", 64, 2560, 448},
      {"8.6,82,9751000,384", 64, 5248, 936}, {"3.1,4,1000000,64", 64, 256, 16},
  };
  // Joins the rows with semicolons, none before the first, so that device i answers for rows[i].
  std::string devices;
  for (const Row &r : rows)
    devices += std::string(devices.empty() ? "" : ";") + r.config;
  useLibrary("fake_nvcuda");
  SetEnvironmentVariableA("FAKE_NVCUDA_DEVICES", devices.c_str());
  Scan s;
  scan(s);
  // Must be an ASSERT: the loop below indexes rows by the scanned count and would run past the
  // table if more devices came back.
  ASSERT_EQ(static_cast<int>(sizeof(rows) / sizeof(rows[0])), s.count);
  for (int i = 0; i < s.count; ++i) {
    SCOPED_TRACE(rows[i].config);
    EXPECT_EQ(rows[i].cores, s.devices[i].coresPerMultiprocessor);
    EXPECT_EQ(rows[i].total, s.devices[i].totalCores);
    EXPECT_EQ(rows[i].bandwidth, s.devices[i].memoryBandwidth);
  }
}

// Calls the two formulas directly, without a library. A bus of 7 bits is less than one byte and
// gives 0.
TEST_F(CudaCollectorTest, PureFormulas) {
  EXPECT_EQ(448, cudaMemoryBandwidth(7000000, 256));
  EXPECT_EQ(14, cudaMemoryBandwidth(7000000, 12));
  EXPECT_EQ(0, cudaMemoryBandwidth(7000000, 7));
  EXPECT_EQ(64, cudaCoresPerMultiprocessor(8, 6));
  EXPECT_EQ(48, cudaCoresPerMultiprocessor(2, 1));
}

// Name, bus id, memory size and the properties block do not come through the attribute call, so
// they are still filled. Cores, total and bandwidth are derived from attributes and stay 0 with
// them.
TEST_F(CudaCollectorTest, MissingAttributeEntryPointLeavesItsValuesAtZero) {
  useLibrary("fake_nvcuda_noattr");
  Scan s;
  scan(s);
  ASSERT_TRUE(s.found);
  ASSERT_EQ(1, s.count);
  const CudaDeviceInfo &d = s.devices[0];
  EXPECT_STREQ("Fake CUDA Device 0", d.name);
  EXPECT_STREQ("0000:01:00.0", d.pciBusIdText);
  EXPECT_EQ(0x80000000u, d.totalMem);
  EXPECT_EQ(32, d.simdWidth);
  EXPECT_EQ(512, d.textureAlign);
  EXPECT_EQ(0, d.clockRate);
  EXPECT_EQ(0, d.memoryBandwidth);
  EXPECT_EQ(0, d.coresPerMultiprocessor);
  EXPECT_EQ(0, d.totalCores);
  EXPECT_EQ(0, d.computeCapabilityMajor);
  EXPECT_EQ(0, d.maxBlockDim[0]);
}

// Makes three reads fail at once: attribute 36 (the memory clock), the properties block, and the
// handle of device 1. Only values that need a failed read drop to 0: bandwidth goes with the
// clock, while bus width and the 40 * 64 = 2560 cores remain.
TEST_F(CudaCollectorTest, FailedReadsLeaveZeros) {
  useLibrary("fake_nvcuda");
  SetEnvironmentVariableA("FAKE_NVCUDA_DEVICES", "7.5,40,7000000,256;7.5,40,7000000,256");
  SetEnvironmentVariableA("FAKE_NVCUDA_FAIL", "attr=36,cuDeviceGetProperties,cuDeviceGet=1");
  Scan s;
  scan(s);
  ASSERT_EQ(2, s.count);
  const CudaDeviceInfo &d = s.devices[0];
  EXPECT_EQ(0, d.memoryClockRate);
  EXPECT_EQ(0, d.memoryBandwidth);
  EXPECT_EQ(256, d.memoryBusWidth);
  EXPECT_EQ(0, d.simdWidth);
  EXPECT_EQ(0, d.maxThreadsDim[0]);
  EXPECT_EQ(2560, d.totalCores);
  EXPECT_TRUE(testLogHas("\tCU_DEVICE_ATTRIBUTE_MEMORY_CLOCK_RATE => 0"));

  // A device whose handle cannot be had stays all zero.
  const CudaDeviceInfo zero = {};
  // Comparing the whole record as bytes also covers fields added to it later.
  EXPECT_EQ(0, memcmp(&zero, &s.devices[1], sizeof(zero)));
}

// A failed cuInit means not found, but once initialisation works the scan reports found even with
// no devices, whether the count failed, was 0 or was negative.
TEST_F(CudaCollectorTest, InitAndCountFailures) {
  useLibrary("fake_nvcuda");
  struct Case {
    const char *fail;
    const char *count;
    bool found;
    int devices;
  } cases[] = {
      {"cuInit", nullptr, false, 0},
      {"cuDeviceGetCount", nullptr, true, 0},
      {nullptr, "0", true, 0},
      {nullptr, "-3", true, 0},
      // More than the driver can have: cut, and the devices it cannot hand
      // out stay zero.
      {nullptr, "100000", true, kMaxCudaDevices},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.fail ? c.fail : "") + "/" + (c.count ? c.count : ""));
    SetEnvironmentVariableA("FAKE_NVCUDA_FAIL", c.fail);
    SetEnvironmentVariableA("FAKE_NVCUDA_COUNT", c.count);
    // Declared inside the loop so that each case starts from an empty result and frees its array
    // before the next.
    Scan s;
    scan(s);
    EXPECT_EQ(c.found, s.found);
    EXPECT_EQ(c.devices, s.count);
    // The array is null exactly when the count is 0.
    EXPECT_EQ(c.devices == 0, s.devices == nullptr);
    if (c.devices > 1) {
      EXPECT_STREQ("Fake CUDA Device 0", s.devices[0].name);
      EXPECT_STREQ("", s.devices[1].name);
    }
    EXPECT_EQ(nullptr, GetModuleHandleA("nvcuda.dll"));
  }
}

} // namespace
