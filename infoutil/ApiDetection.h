#pragma once
// OpenCL and Vulkan detection (when their options allow it), on a thread of
// its own while the main thread waits for Wine's desktop (common controls),
// starts the host SDK, logs the display devices and shows the splash.
//
// The two collectors still run one after the other, and the library's
// OpenGL start-up waits for both (see main.cpp: their drivers may share one
// copy of LLVM). Their log lines are held and written, in their order, when
// finishApiDetection collects the result, so the log reads as if they had
// run there.

// Starts the detection thread. Without one, finishApiDetection detects.
void startApiDetection();

// Waits for the detection and writes its held lines; detects here when no
// thread ran it. Main thread only.
void finishApiDetection();
