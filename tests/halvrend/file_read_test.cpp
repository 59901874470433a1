// The engine's one file reader (images and models): whole files up to the
// caller's cap, the size checked before anything is read, and a reason for
// every refusal.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "TestDriver.h"
#include "halvrend/hvFileRead.h"

using namespace Halvio_nsp;

namespace {

// A file of the given size whose bytes are never written.
bool makeSparseFile(const std::string& path, unsigned long long size) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  const bool ok = SetFilePointerEx(f, end, nullptr, FILE_BEGIN) && SetEndOfFile(f);
  CloseHandle(f);
  return ok;
}

TEST(FileRead, WholeFilesUpToTheCallersCap) {
  testdrv::TempDir dir("fileread");
  ASSERT_TRUE(testdrv::writeFile(dir.file("eight.bin"), "12345678"));
  ASSERT_TRUE(testdrv::writeFile(dir.file("nine.bin"), "123456789"));
  ASSERT_TRUE(testdrv::writeFile(dir.file("empty.bin"), ""));
  ASSERT_TRUE(makeSparseFile(dir.file("image.bin"), kHvMaxImageFileSize + 1));

  const struct {
    const char* name;
    const char* file; // "": the folder itself; null: a null path
    size_t cap;
    bool read;
    const char* bytesOrReason;
  } cases[] = {
      {"as long as the cap", "eight.bin", 8, true, "12345678"},
      {"one byte over the cap", "nine.bin", 8, false, "file of 9 bytes, larger than the 8 the engine reads"},
      {"empty", "empty.bin", 8, true, ""},
      {"one byte over the images' cap", "image.bin", kHvMaxImageFileSize, false,
       "file of 268435457 bytes, larger than the 268435456 the engine reads"},
      {"missing", "missing.bin", 8, false, "cannot open the file (error 2)"},
      {"a folder", "", 8, false, "cannot open the file"},
      {"null path", nullptr, 8, false, "cannot open the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = !c.file ? "" : *c.file ? dir.file(c.file) : dir.path();
    std::vector<unsigned char> bytes(3, 'x');
    std::string error;
    EXPECT_EQ(hvReadWholeFile(c.file ? path.c_str() : nullptr, c.cap, bytes, error), c.read) << error;
    if (c.read) {
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytesOrReason);
    } else {
      EXPECT_TRUE(bytes.empty());
      EXPECT_EQ(error.rfind(c.bytesOrReason, 0), 0u) << error;
    }
  }
}

} // namespace
