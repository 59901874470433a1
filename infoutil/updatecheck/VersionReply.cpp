// The reply's reading: where its body starts, when enough of it is in, and the
// version in it. No sockets and no Windows headers, so that the host check
// builds it natively with the sanitizers (tests/updatecheck).

#include "VersionCheck.h"

#include <cstring>

namespace updatecheck {

namespace {

// The end of an HTTP reply's headers (the blank line), or null while it has
// not arrived.
const char* headersEnd(const char* buf, size_t length) {
  for (size_t i = 0; i + 3 < length; ++i)
    if (memcmp(buf + i, "\r\n\r\n", 4) == 0) return buf + i + 4;
  return nullptr;
}

// Whether the n bytes at p spell name (lower case) in any case.
bool sameLetters(const char* p, const char* name, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    char c = p[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != name[i]) return false;
  }
  return true;
}

// One decimal component of 0 to 255 at *p; advances p.
bool readComponent(const char*& p, const char* end, int& value) {
  const char* start = p;
  long v = 0;
  while (p < end && *p >= '0' && *p <= '9') {
    v = v * 10 + (*p - '0');
    if (v > 255) return false;
    ++p;
  }
  if (p == start) return false;
  value = static_cast<int>(v);
  return true;
}

// Whether the reply starts with an HTTP status line.
bool hasStatusLine(const char* reply, size_t length) {
  return length >= 5 && memcmp(reply, "HTTP/", 5) == 0;
}

// A Content-Length value [p, end): digits with blanks or tabs around them,
// at most kMaxReplyBytes. Read in place, never beyond end, and bounded
// before it could wrap.
bool plainLength(const char* p, const char* end, size_t* value) {
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  const char* digits = p;
  size_t v = 0;
  while (p < end && *p >= '0' && *p <= '9') {
    v = v * 10 + static_cast<size_t>(*p - '0');
    if (v > kMaxReplyBytes) return false;
    ++p;
  }
  if (p == digits) return false;
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  if (p != end) return false;
  *value = v;
  return true;
}

// The body length the headers [reply, headerEnd) announce. False when they
// announce none, or none that can end the reading: a value that is not a
// plain decimal number, one larger than the reply buffer (it could never
// arrive), or lines that disagree.
bool announcedLength(const char* reply, const char* headerEnd, size_t* length) {
  static const char kName[] = "content-length:";
  const size_t nameLength = sizeof(kName) - 1;
  bool found = false;
  size_t value = 0;
  for (const char* line = reply; line < headerEnd;) {
    const char* eol =
        static_cast<const char*>(memchr(line, '\n', static_cast<size_t>(headerEnd - line)));
    const char* next = eol ? eol + 1 : headerEnd;
    const char* textEnd = eol ? eol : headerEnd;
    if (textEnd > line && textEnd[-1] == '\r') --textEnd;
    if (static_cast<size_t>(textEnd - line) >= nameLength &&
        sameLetters(line, kName, nameLength)) {
      size_t v = 0;
      if (!plainLength(line + nameLength, textEnd, &v) || (found && v != value)) return false;
      found = true;
      value = v;
    }
    line = next;
  }
  if (found) *length = value;
  return found;
}

} // namespace

bool replyComplete(const char* reply, size_t length) {
  size_t bodyLength = 0;
  const char* body = replyBody(reply, length, &bodyLength);
  if (!body) return false;
  const char* open = static_cast<const char*>(memchr(body, '[', bodyLength));
  if (open && memchr(open, ']', bodyLength - static_cast<size_t>(open - body))) return true;
  // A bare reply has no headers, so nothing in it announces its end.
  if (!hasStatusLine(reply, length)) return false;
  size_t announced = 0;
  return announcedLength(reply, body, &announced) && bodyLength >= announced;
}

uint32_t packVersion(const int version[4]) {
  uint32_t packed = 0;
  for (int i = 0; i < 4; ++i) packed = (packed << 8) | static_cast<uint32_t>(version[i] & 0xFF);
  return packed;
}

bool parseBracketedVersion(const char* reply, size_t length, int version[4]) {
  const char* end = reply + length;
  const char* p = static_cast<const char*>(memchr(reply, '[', length));
  if (!p) return false;
  ++p;
  int v[4];
  for (int i = 0; i < 4; ++i) {
    if (!readComponent(p, end, v[i])) return false;
    char expected = i < 3 ? '.' : ']';
    if (p >= end || *p != expected) return false;
    ++p;
  }
  memcpy(version, v, sizeof(v));
  return true;
}

const char* replyBody(const char* reply, size_t length, size_t* bodyLength) {
  *bodyLength = 0;
  if (!hasStatusLine(reply, length)) {
    // No status line: a bare answer, all of it body (also while only a
    // part of "HTTP/" is in).
    if (length < 5 && memcmp(reply, "HTTP/", length) == 0) return nullptr;
    *bodyLength = length;
    return reply;
  }
  const char* body = headersEnd(reply, length);
  if (body) *bodyLength = static_cast<size_t>(reply + length - body);
  return body;
}

int evaluateReply(const char* reply, size_t length, const ProgramIdentity& program,
                  int onlineVersion[4]) {
  int v[4];
  size_t bodyLength = 0;
  const char* body = replyBody(reply, length, &bodyLength);
  if (!body || bodyLength == 0 || !parseBracketedVersion(body, bodyLength, v)) return kCheckFailed;
  memcpy(onlineVersion, v, sizeof(v));
  return packVersion(v) > packVersion(program.version) ? kNewerOnline : kNotNewer;
}

} // namespace updatecheck
