#pragma once
// Shared utilities of spectrine: message boxes, the shell's "open" verb, the
// application timer, small numeric helpers and hyperlink statics.

#include <windows.h>

#if defined(__GNUC__)
#define SPECTRINE_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define SPECTRINE_PRINTF(fmt, args)
#endif

// Message boxes without owner, captioned "Spectrine Error", "Spectrine Info"
// and "Spectrine Warning"; they return when the user closes the box. The text
// also goes to the 3D engine's trace log (levels 1, 4 and 2). Callable from
// any thread; each call formats into a buffer of its own (at most 31,999
// characters).
void showErrorBox(const char* format, ...) SPECTRINE_PRINTF(1, 2);
void showInfoBox(const char* format, ...) SPECTRINE_PRINTF(1, 2);
void showWarningBox(const char* format, ...) SPECTRINE_PRINTF(1, 2);

// Opens a URL, document or program with the shell's "open" verb. Null or
// empty text: nothing happens. Failures are not reported.
void shellOpen(const char* target);

// Milliseconds of the application timer; reset first restarts it. Main
// thread only.
int getAppElapsedMs(bool reset);

// value * 1.8 + 32 in single precision.
float celsiusToFahrenheit(float celsius);
// a / b rounded up for positive values (a / b truncated, plus 1 when a % b is
// not 0). A zero divisor gives 0.
int divideRoundUp(int a, int b);
// The smallest multiple of step not below value. A zero step gives value.
unsigned roundUpToMultiple(unsigned step, unsigned value);

// Turns the static control id of dlg into a hyperlink: blue text, a hand
// cursor, underlined while the mouse is over it, and STN_CLICKED reaching the
// parent as WM_COMMAND. Always returns 1.
int convertStaticToHyperlink(HWND dlg, int id);
