#pragma once
// The CPU-speed measurement: one second of busy waiting that counts the
// time-stamp counter against the performance counter. It runs on a thread of
// its own, so that a program can start it early and go on with its start-up;
// only that thread is ever pinned to a processor. The result is kept for the
// whole process.
//
// beginCpuSpeedMeasurement starts it (nothing when it runs or has a result);
// getMeasuredCpuSpeed returns the result, waiting for a measurement that
// still runs, and starts one first when there is none. A measurement that
// gave 0 is handed out once; the next request measures again, except through
// getKeptCpuSpeed.
#include <cstdint>

// Measures on the calling thread: pins it to the first processor for one
// second and gives it its earlier affinity back. MHz.
typedef int32_t(__cdecl* CpuSpeedProbe)();
int32_t __cdecl measureCpuSpeedOnThisThread();

void beginCpuSpeedMeasurement();
int32_t getMeasuredCpuSpeed();  // MHz
// The same for a caller that keeps the answer in a variable shared by its
// threads (HardwareCaps::mCpuSpeedMHz, 0 = none): a copy that is not 0
// answers at once. The copy is read and written only under the
// measurement's lock.
int32_t getMeasuredCpuSpeed(int32_t* copy);
// As getMeasuredCpuSpeed, but a kept result is taken as it is, 0 too, and
// never measured again: for a caller told that the measurement has ended,
// whose thread must not spend a second measuring.
int32_t getKeptCpuSpeed();  // MHz
// True when getMeasuredCpuSpeed would return at once: a result is kept and
// no measurement runs or is due.
bool isCpuSpeedMeasured();
// Posts message (wParam and lParam 0) to window when the measurement ends,
// or at once when isCpuSpeedMeasured; starts one when none runs and none is
// kept. One window is told at a time: a later call replaces it, a null
// window cancels.
void postWhenCpuSpeedMeasured(void* window, unsigned message);

// Tests: the measurement that the thread runs (null: the real one). Forgets
// the result; call only while no measurement runs.
void setCpuSpeedProbe(CpuSpeedProbe probe);
