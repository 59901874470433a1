#pragma once
// Test helpers around the fake ADL library loaded beside the test program.

#include "FakeAdl.h"

#include <windows.h>

#include <string>

// Pins the fake library for the test's lifetime, so its counters survive the
// back-end's FreeLibrary, and reaches its test-only exports.
class FakeAdlControl {
public:
  explicit FakeAdlControl(const char* dllName = "atiadlxx.dll")
      : m_lib(LoadLibraryA(dllName)) {}
  ~FakeAdlControl() {
    if (m_lib) FreeLibrary(m_lib);
  }
  FakeAdlControl(const FakeAdlControl&) = delete;
  FakeAdlControl& operator=(const FakeAdlControl&) = delete;

  bool loaded() const { return m_lib != nullptr; }

  FakeAdlCounters counters() const {
    FakeAdlCounters c = {};
    if (auto fn = get<FakeAdl_GetCounters_Fn>("FakeAdl_GetCounters")) fn(&c);
    return c;
  }
  int calls(const char* entryPoint) const {
    auto fn = get<FakeAdl_CallCount_Fn>("FakeAdl_CallCount");
    return fn ? fn(entryPoint) : -1;
  }
  int lastInfoBytes() const {
    auto fn = get<FakeAdl_LastInfoBytes_Fn>("FakeAdl_LastInfoBytes");
    return fn ? fn() : -1;
  }
  void reset() const {
    if (auto fn = get<FakeAdl_Reset_Fn>("FakeAdl_Reset")) fn();
  }

private:
  template <typename Fn>
  Fn get(const char* name) const {
    return m_lib ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m_lib, name)))
                 : nullptr;
  }
  HMODULE m_lib;
};

// Sets an environment variable of the process (the fake reads it at every
// call) and restores the previous state when it goes out of scope.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    char buf[256];
    DWORD n = GetEnvironmentVariableA(name, buf, sizeof(buf));
    m_had = n > 0 && n < sizeof(buf);
    if (m_had) m_old = buf;
    SetEnvironmentVariableA(name, value);
  }
  ~ScopedEnv() { SetEnvironmentVariableA(m_name.c_str(), m_had ? m_old.c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  std::string m_name;
  std::string m_old;
  bool m_had = false;
};
