// Trace calls as the core library's users write them. A line marked
// "refused" passes an argument its format does not take (the 64-bit handle
// of a 32-bit build given for %p or %x, a size for %lu, ...): the compiler
// must refuse exactly those lines. Compiled by check_trace_formats.py only.

#include <vorc/vorc.h>

#include <cstddef>
#include <cstdint>

void traceCalls(vorc::LogMgr* log, vorc::Plugin* plugin, uint64_t handle, size_t count, const char* name,
                va_list args) {
  log->tracef("image 0x%llx, %zu bytes, %s", static_cast<unsigned long long>(handle), count, name);
  plugin->tracef_error("image %p", reinterpret_cast<void*>(static_cast<uintptr_t>(handle)));
  log->vtrace(vorc::LOG_INFO, "%s", args);
  log->tracef("image %p", handle); // refused
  log->tracef_warning("image %x", handle); // refused
  log->tracef_error("%s", count); // refused
  log->tracef_debug("%d of %d", 1); // refused
  log->vtrace(vorc::LOG_INFO, "%q", args); // refused
  plugin->tracef("%lu bytes", count); // refused
  plugin->tracef_warning("image %x", handle); // refused
  plugin->tracef_error("%s", 7); // refused
  plugin->tracef_debug("%d", name); // refused
}
