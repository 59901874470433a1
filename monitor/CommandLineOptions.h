#pragma once
// orvanta's command line: the program's only configuration.

#include <cstddef>

struct OrvantaOptions {
  unsigned char detailedView = 0;    // 1: start in the detailed view
  unsigned char checkForUpdate = 1;  // 1: start the update check
};

// Sets the fields of options named on the command line (UTF-8, the
// arguments without the program name). Options are case-sensitive texts
// searched anywhere in the line; fields no option names keep their value,
// and a null line changes nothing.
void parseOrvantaOptions(OrvantaOptions& options, const char* commandLine);

// Number of options the parser knows.
size_t orvantaOptionCount();
// Text of option i (null when out of range).
const char* orvantaOptionText(size_t i);
