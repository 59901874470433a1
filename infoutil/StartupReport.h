#pragma once
// The start-up steps that need the CPU speed: AppState::cpuSpeedMhz and the
// full report built from it. Everything else of the start-up runs while the
// one-second measurement does. An export runs these steps right before it
// writes; the main dialog opens while the measurement may still run and runs
// them when it ends (Probelux::postWhenCpuSpeedMeasured), or earlier, waiting
// for it, when something the dialog is about to show needs them.

// True once runCpuSpeedSteps has run.
bool cpuSpeedStepsDone();

// Waits for the measurement, keeps the speed in AppState and builds the
// report; later calls do nothing. Takes the measurement's kept result, also
// a 0 that the "Tools" page has shown already: it never measures again on
// the dialog's thread. Main thread only; logs nothing.
void runCpuSpeedSteps();
