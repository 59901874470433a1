// The host check updatecheck_reply_native: the rows of reply_cases.h through
// the reply's reading, built natively with AddressSanitizer and UBSan (every
// report fatal). The received bytes are read twice: with the later bytes
// right behind them, and alone in a buffer of exactly their size, where a
// read past them by the reply's own code (its loops, memchr, memcmp) is a
// sanitizer report.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "VersionCheck.h"
#include "reply_cases.h"

namespace {

const updatecheck::ProgramIdentity kOrvanta = {"orvanta", "Orvanta", {0, 16, 0, 0}};

struct Outcome {
  bool complete;
  int result;
};

Outcome readReply(const char* bytes, size_t length) {
  int version[4] = {-7, -7, -7, -7};
  return {updatecheck::replyComplete(bytes, length),
          updatecheck::evaluateReply(bytes, length, kOrvanta, version)};
}

} // namespace

int main() {
  int passed = 0, failed = 0;
  for (const replycases::Case& c : replycases::kCases) {
    const size_t length = strlen(c.received);
    const std::string joined = std::string(c.received) + c.later;
    std::unique_ptr<char[]> alone(new char[length]);
    memcpy(alone.get(), c.received, length);
    const Outcome outcomes[] = {readReply(joined.data(), length), readReply(alone.get(), length)};
    bool ok = true;
    for (const Outcome& o : outcomes) {
      if (o.complete != c.complete || o.result != c.result) {
        printf("FAILED: %s: complete %d, result %d; wanted %d, %d\n", c.what, o.complete,
               o.result, c.complete, c.result);
        ok = false;
        break;
      }
    }
    ok ? ++passed : ++failed;
  }
  printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
