#pragma once
// The update check shared by spectrine and orvanta: one HTTP/1.1 GET to the
// maker's web host on port 80, and the bracketed version "[a.b.c.d]" in the
// reply compared with the program's own version.
//
// The check runs synchronously on the calling thread. It is bounded in time:
// connecting and receiving each stop after a limit, so a host that accepts and
// never answers costs a few seconds at most and freezes nothing.

#include <cstddef>
#include <cstdint>
#include <string>

namespace updatecheck {

// Results of a check.
enum : int { kCheckFailed = -1, kNotNewer = 0, kNewerOnline = 1 };

// The words that tell the programs apart in the request.
struct ProgramIdentity {
  const char* pathWord;  // "spectrine" -> GET /spectrine/version.php
  const char* agentWord; // "Spectrine" -> User-Agent: Spectrine_v1.44.0.0
  int version[4];        // the program's own version a.b.c.d
};

// The maker's web host (build setting UPDATE_CHECK_HOST), used for the
// connection, the Host header, the failure text and the web page addresses.
const char* updateHost();

// "http://<host>/redirect.php?id=<page>".
std::string webPageAddress(int page);

// Largest reply that is read; the rest of a longer reply is ignored.
constexpr size_t kMaxReplyBytes = 4095;

// The request bytes, exactly as they are sent.
std::string buildRequest(const ProgramIdentity& program, const char* host);

// a.b.c.d packed into one word, 8 bits each (a in the top byte).
uint32_t packVersion(const int version[4]);

// The body of a reply: after the blank line that ends the headers of an
// HTTP reply (null while that line has not arrived), or all of a reply that
// has no status line. Headers may hold brackets of their own. A bare reply
// (one that does not start with "HTTP/", as an HTTP/0.9 server answers) is
// accepted: it is all body, and nothing in it counts as a header.
const char* replyBody(const char* reply, size_t length, size_t* bodyLength);

// Whether enough of the reply is in to stop reading; only the length bytes
// at reply are read. True when the first bracket of the body is closed, or
// when an HTTP reply's headers announce the body's length and that much body
// is in. A Content-Length counts only as a plain decimal number (digits,
// blanks or tabs around them) of at most kMaxReplyBytes, the same on every
// line that gives one. A reply with any other length, or with none, and a
// bare reply are not failed for it: they are read until the peer closes the
// connection, kMaxReplyBytes are in or the time limit passes, and then judged
// by the version in their body like any other.
bool replyComplete(const char* reply, size_t length);

// Reads the version at the first '[' of a text. True only for exactly
// "[a.b.c.d]" with four decimal numbers of 0 to 255; the out is written only
// then.
bool parseBracketedVersion(const char* reply, size_t length, int version[4]);

// The result of a reply: kNewerOnline when the version in its body packs to
// more than the program's own, kNotNewer when not, kCheckFailed when the reply holds no
// valid version. onlineVersion is written only when a version was read.
int evaluateReply(const char* reply, size_t length, const ProgramIdentity& program,
                  int onlineVersion[4]);

// The whole check: resolve the host, connect, send the request, receive
// until the reply ends (the peer closes, or replyComplete), kMaxReplyBytes
// are in, or the time limit passes (resolving, connecting and receiving each
// have the limit). onlineVersion is written only when a version was read.
int checkOnline(const ProgramIdentity& program, int onlineVersion[4]);

// ---- for tests ------------------------------------------------------------
// Points every later check at 127.0.0.1:port (port 0 restores the update host
// on port 80) and sets the connect and receive limits. The Host header keeps
// naming the update host. A program also takes the endpoint from the
// environment variable UPDATECHECK_TEST_PORT, so that tests can run it whole;
// only loopback is ever reached that way. resolveDelayMs makes name
// resolution that much slower, as a slow name server would.
void setTestEndpoint(unsigned short port, unsigned timeoutMs, unsigned resolveDelayMs = 0);

} // namespace updatecheck
