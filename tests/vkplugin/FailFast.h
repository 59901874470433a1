#pragma once
// Ends a test program at once, with the reason, where a fault would
// otherwise cost the whole test timeout: a loop that never advances (bounded
// by the CPU time of the thread that runs it, so a busy machine does not
// trip it), or a fault that Wine would hand to its debugger.

#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "TestDriver.h"

class CpuBound {
public:
  CpuBound(double seconds, const char* what)
      : m_limitMs(static_cast<int64_t>(seconds * 1000)), m_what(what) {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &m_watched,
                    THREAD_QUERY_INFORMATION, FALSE, 0);
    m_startMs = testdrv::threadCpuMs(m_watched);
    m_counted = m_startMs >= 0;
    m_done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_thread = CreateThread(nullptr, 0, &CpuBound::main, this, 0, nullptr);
  }
  ~CpuBound() {
    SetEvent(m_done);
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    CloseHandle(m_done);
    CloseHandle(m_watched);
  }
  CpuBound(const CpuBound&) = delete;
  CpuBound& operator=(const CpuBound&) = delete;

  // False where the thread's CPU time cannot be read: nothing is bounded then.
  bool counted() const { return m_counted; }

private:
  static DWORD WINAPI main(void* self) {
    const CpuBound* b = static_cast<CpuBound*>(self);
    while (b->m_counted && WaitForSingleObject(b->m_done, 20) == WAIT_TIMEOUT)
      if (testdrv::threadCpuMs(b->m_watched) - b->m_startMs > b->m_limitMs) {
        fprintf(stderr, "cpu bound: %s spent more than %.1f s of CPU time\n", b->m_what,
                double(b->m_limitMs) / 1000);
        fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
      }
    return 0;
  }
  int64_t m_limitMs;
  const char* m_what;
  HANDLE m_watched = nullptr;
  int64_t m_startMs = -1;
  bool m_counted = false;
  HANDLE m_done = nullptr;
  HANDLE m_thread = nullptr;
};

// While alive, a fault nobody handles ends the process with its code and
// address instead of waiting for a debugger.
class FaultsEndTheProcess {
public:
  FaultsEndTheProcess() : m_previous(SetUnhandledExceptionFilter(&FaultsEndTheProcess::report)) {}
  ~FaultsEndTheProcess() { SetUnhandledExceptionFilter(m_previous); }
  FaultsEndTheProcess(const FaultsEndTheProcess&) = delete;
  FaultsEndTheProcess& operator=(const FaultsEndTheProcess&) = delete;

private:
  static LONG WINAPI report(EXCEPTION_POINTERS* e) {
    fprintf(stderr, "fault: exception 0x%08lx at %p\n",
            static_cast<unsigned long>(e->ExceptionRecord->ExceptionCode),
            e->ExceptionRecord->ExceptionAddress);
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 4);
    return EXCEPTION_EXECUTE_HANDLER;
  }
  LPTOP_LEVEL_EXCEPTION_FILTER m_previous;
};
