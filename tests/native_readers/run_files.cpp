// A driver for the readers' plain build: every file named (or in a folder
// named) through the reader once, each held to the reader's CPU limit
// (reader_bound.h). The fuzz builds have libFuzzer's own driver.

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "reader_bound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// The file being read, named when a check stops the run.
std::string gCurrent;
// The file that took the reader most CPU time, shown against the limit.
std::string gSlowest;
double gSlowestSeconds = 0.0;

double threadCpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void nameCurrent(int signal) {
  std::fprintf(stderr, "reader: stopped on %s\n", gCurrent.c_str());
  std::fprintf(stderr, "(%s)\n", strsignal(signal));
  std::_Exit(1);
}

bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bytes.clear();
  uint8_t buffer[1 << 16];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

int runPath(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return -1;
  }
  if (S_ISDIR(st.st_mode)) {
    // In name order: the file system's own order differs between machines,
    // and a reader that leaves something behind (a fault in itself) may
    // fail on one file only after another.
    DIR* dir = opendir(path.c_str());
    if (!dir) return -1;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    int count = 0;
    for (const std::string& name : names) {
      const int n = runPath(path + "/" + name);
      if (n < 0) return -1;
      count += n;
    }
    return count;
  }
  std::vector<uint8_t> bytes;
  if (!readFile(path, bytes)) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return -1;
  }
  gCurrent = path;
  const double start = threadCpuSeconds();
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  const double seconds = threadCpuSeconds() - start;
  if (seconds > gSlowestSeconds) {
    gSlowestSeconds = seconds;
    gSlowest = path.substr(path.find_last_of('/') + 1);
  }
  return 1;
}

} // namespace

int main(int argc, char** argv) {
  for (int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(signal, nameCurrent);
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    const int n = runPath(argv[i]);
    if (n < 0) return 1;
    count += n;
  }
  std::printf("%d files, each within %d s of CPU time; the slowest %s, %.3f s\n", count,
              native_readers::kCpuLimitSeconds, gSlowest.c_str(), gSlowestSeconds);
  return 0;
}
