// A driver for the readers' plain build: every file named (or in a folder
// named) through the reader once, each timed against the bound. The fuzz
// builds have libFuzzer's own driver.

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// The file being read, named when a check stops the run.
std::string gCurrent;

void nameCurrent(int) {
  std::fprintf(stderr, "reader: stopped on %s\n", gCurrent.c_str());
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
    DIR* dir = opendir(path.c_str());
    if (!dir) return -1;
    int count = 0;
    while (dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      const int n = runPath(path + "/" + name);
      if (n < 0) {
        closedir(dir);
        return -1;
      }
      count += n;
    }
    closedir(dir);
    return count;
  }
  std::vector<uint8_t> bytes;
  if (!readFile(path, bytes)) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return -1;
  }
  gCurrent = path;
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return 1;
}

} // namespace

int main(int argc, char** argv) {
  std::signal(SIGABRT, nameCurrent);
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    const int n = runPath(argv[i]);
    if (n < 0) return 1;
    count += n;
  }
  std::printf("%d files, each within the bound\n", count);
  return 0;
}
