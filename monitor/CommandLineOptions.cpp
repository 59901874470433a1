/*
 * Searches the command line for each text in one table and runs the matching entry's function on
 * the options; the count and text functions read the same table.
 */
#include "CommandLineOptions.h"

#include <cstring>

namespace {

struct Option {
  const char* text;
  void (*apply)(OrvantaOptions& o);
};

const Option kOptions[] = {
    {"/detailed_view", [](OrvantaOptions& o) { o.detailedView = 1; }},
    {"/no_check_for_update", [](OrvantaOptions& o) { o.checkForUpdate = 0; }},
    {"/no_version_check", [](OrvantaOptions& o) { o.checkForUpdate = 0; }},
};

const size_t kOptionCount = sizeof(kOptions) / sizeof(kOptions[0]);
static_assert(sizeof(kOptions) / sizeof(kOptions[0]) == 3, "every command-line option, once");

} // namespace

void parseOrvantaOptions(OrvantaOptions& options, const char* commandLine) {
  if (!commandLine) return;
  // The loop does not stop at a match, so one line can set several options.
  for (const Option& opt : kOptions)
    if (std::strstr(commandLine, opt.text)) opt.apply(options);
}

size_t orvantaOptionCount() { return kOptionCount; }

const char* orvantaOptionText(size_t i) { return i < kOptionCount ? kOptions[i].text : nullptr; }
