/*
 * Writes time-stamped text lines to a file that other programs may open meanwhile, flushing after
 * each line so that a later crash of the process loses none already printed.
 */
#include "ProbeluxLog.h"

#include <cstdarg>
#include <ctime>
#include <share.h>

#include <windows.h>

ProbeluxLog gPlxLog("_plx.log", false, false);

ProbeluxLog::ProbeluxLog() = default;

ProbeluxLog::ProbeluxLog(const char* path, bool append, bool enabled) { open(path, append, enabled); }

ProbeluxLog::~ProbeluxLog() {
  if (m_file)
    fclose(m_file);
}

void ProbeluxLog::open(const char* path, bool append, bool enabled) {
  if (m_file) {
    fclose(m_file);
    m_file = nullptr;
  }
  m_enabled = enabled;
  // With a null path or a failed _fsopen, m_enabled is true while m_file is null, which is why
  // print tests both.
  if (enabled && path)
    m_file = _fsopen(path, append ? "a" : "w", _SH_DENYNO);
}

void ProbeluxLog::print(const char* format, ...) {
  if (!m_enabled || !m_file)
    return;
  SYSTEMTIME t;
  GetLocalTime(&t);
  fprintf(m_file, "%i/%i/%i @ %.2i:%.2i:%.2i >> ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
          t.wSecond);
  char buffer[4096];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  fputs(buffer, m_file);
  fputc('\n', m_file);
  fflush(m_file);
}
