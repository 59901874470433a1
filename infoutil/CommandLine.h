#pragma once
// spectrine's command line: the program's only configuration.

#include <cstddef>

struct AppState;

// Turns the command line (the arguments without the program name) into the
// option fields of state. Options are case-sensitive texts searched anywhere
// in the whole line, in one fixed order; the first occurrence of each counts
// and of two options that write the same field the later one in that order
// wins. A null text leaves every field as it is.
void parseCommandLine(AppState& state, const char* commandLine);
// parseCommandLine on gAppState.
void parseCommandLine(const char* commandLine);

// True when the command line names a scene-engine demo to run alone
// ("/run_vorl_demo=" with a word after it): what parseCommandLine would find,
// asked before the application state exists.
bool commandLineNamesVorlDemo(const char* commandLine);

// Number of options the parser knows.
size_t commandLineOptionCount();
// Text of option i in processing order (null when out of range).
const char* commandLineOptionText(size_t i);
