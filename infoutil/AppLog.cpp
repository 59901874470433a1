/*
 * Writes log lines to a file shared by several threads. Each print formats its text privately,
 * then takes the lock to number the line and write it. Opening and closing swap the handle under
 * that same lock, so a print sees either the old file or the new one, or none.
 */
#include "AppLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

AppLog gAppLog;

AppLog::~AppLog() { close(); }

bool AppLog::open(const char* path) {
  if (!path) return false;
  HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  AcquireSRWLockExclusive(&m_lock);
  HANDLE old = m_file;
  m_file = file;
  ReleaseSRWLockExclusive(&m_lock);
  // The old handle is closed after the swap; print uses the handle only under the lock, so no
  // write can still be using it. A failed open also ends the previous log this way.
  if (old != INVALID_HANDLE_VALUE) CloseHandle(old);
  return file != INVALID_HANDLE_VALUE;
}

void AppLog::close() {
  AcquireSRWLockExclusive(&m_lock);
  HANDLE old = m_file;
  m_file = INVALID_HANDLE_VALUE;
  ReleaseSRWLockExclusive(&m_lock);
  if (old != INVALID_HANDLE_VALUE) CloseHandle(old);
}

bool AppLog::isOpen() const { return m_file != INVALID_HANDLE_VALUE; }

void AppLog::print(const char* format, ...) {
  if (!format) return;
  // Formatted outside the lock, into a buffer of the caller's own.
  std::vector<char> text(kMaxLineLength + 1, '\0');
  va_list args;
  va_start(args, format);
  int n = vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  if (n < 0) text[0] = '\0';
  // Measured from the buffer because n is the uncut length: a text of 40,000 characters gives n =
  // 40000 but textLen = 32767.
  size_t textLen = std::strlen(text.data());

  if (!enabled) return;

  AcquireSRWLockExclusive(&m_lock);
  char prefix[128] = "";
  if (timestamps) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    snprintf(prefix, sizeof(prefix), "%.2i:%.2i:%.2i | %u >> ", t.wHour, t.wMinute, t.wSecond,
             static_cast<unsigned>(lineNumber));
    // Advanced under the lock so that no two lines share a number, and also when no file is open.
    lineNumber = lineNumber + 1;
  }
  if (m_file != INVALID_HANDLE_VALUE) {
    // Prefix, text and line end (CR LF, as a Windows text stream writes it) in one write: a reader never sees half a line.
    size_t prefixLen = std::strlen(prefix);
    std::vector<char> line(prefixLen + textLen + 2);
    std::memcpy(line.data(), prefix, prefixLen);
    std::memcpy(line.data() + prefixLen, text.data(), textLen);
    line[prefixLen + textLen] = '\r';
    line[prefixLen + textLen + 1] = '\n';
    DWORD written = 0;
    WriteFile(m_file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }
  ReleaseSRWLockExclusive(&m_lock);
}

void __cdecl appLogLine(const char* line) {
  if (line) gAppLog.print("%s", line);
}
