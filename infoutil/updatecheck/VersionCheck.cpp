#include "VersionCheck.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef UPDATECHECK_HOST
#define UPDATECHECK_HOST "www.brennick.example"
#endif

namespace updatecheck {

namespace {

constexpr unsigned kDefaultTimeoutMs = 5000;

std::atomic<unsigned> gTestPort{0};
std::atomic<unsigned> gTimeoutMs{kDefaultTimeoutMs};

// The loopback port a test asked for, by call or by environment; 0 for none.
unsigned short testPort() {
  unsigned port = gTestPort.load();
  if (port) return static_cast<unsigned short>(port);
  char text[16] = {};
  DWORD n = GetEnvironmentVariableA("UPDATECHECK_TEST_PORT", text, sizeof(text));
  if (n == 0 || n >= sizeof(text)) return 0;
  char* end = nullptr;
  unsigned long value = strtoul(text, &end, 10);
  if (*end != '\0' || value == 0 || value > 65535) return 0;
  return static_cast<unsigned short>(value);
}

std::atomic<unsigned> gResolveDelayMs{0};

ULONGLONG now() { return GetTickCount64(); }

DWORD remainingMs(ULONGLONG deadline) {
  ULONGLONG t = now();
  return t >= deadline ? 0 : static_cast<DWORD>(deadline - t);
}

// Waits until the socket is readable (forWrite false) or connected (true).
// True when it is, false on time-out or error.
bool waitSocket(SOCKET s, bool forWrite, DWORD ms) {
  fd_set set, except;
  FD_ZERO(&set);
  FD_ZERO(&except);
  FD_SET(s, &set);
  FD_SET(s, &except);
  timeval tv;
  tv.tv_sec = static_cast<long>(ms / 1000);
  tv.tv_usec = static_cast<long>((ms % 1000) * 1000);
  int r = select(0, forWrite ? nullptr : &set, forWrite ? &set : nullptr, &except, &tv);
  return r > 0 && FD_ISSET(s, &set) && !FD_ISSET(s, &except);
}

// Connects with a time limit; the socket ends up blocking again.
bool connectWithin(SOCKET s, const sockaddr* addr, int addrLen, DWORD ms) {
  u_long nonBlocking = 1;
  if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) return false;
  if (connect(s, addr, addrLen) != 0) {
    if (WSAGetLastError() != WSAEWOULDBLOCK) return false;
    if (!waitSocket(s, true, ms)) return false;
    int err = 0;
    int len = sizeof(err);
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0 || err != 0)
      return false;
  }
  u_long blocking = 0;
  return ioctlsocket(s, FIONBIO, &blocking) == 0;
}

bool sendAll(SOCKET s, const char* data, size_t length) {
  while (length > 0) {
    int n = send(s, data, static_cast<int>(length), 0);
    if (n == SOCKET_ERROR || n == 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

// ---- name resolution with a time limit ----------------------------------------
// getaddrinfo has no time limit of its own: it runs on a thread of its own,
// and a check that stops waiting leaves the thread to finish and clean up.

struct Resolution {
  LONG references = 2; // the waiting check and the thread
  char host[256] = {};
  char service[8] = {};
  DWORD delayMs = 0;   // tests: a slow resolver
  HANDLE done = nullptr;
  int status = -1;
  addrinfo* addresses = nullptr;
};

void releaseResolution(Resolution* r) {
  if (InterlockedDecrement(&r->references) != 0) return;
  if (r->addresses) freeaddrinfo(r->addresses);
  CloseHandle(r->done);
  delete r;
}

DWORD WINAPI resolveThread(void* param) {
  Resolution* r = static_cast<Resolution*>(param);
  // Its own Winsock reference: the check may have cleaned up already when
  // this ends.
  WSADATA wsa;
  const bool started = WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
  if (r->delayMs) Sleep(r->delayMs);
  addrinfo hints = {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  if (started) r->status = getaddrinfo(r->host, r->service, &hints, &r->addresses);
  SetEvent(r->done);
  releaseResolution(r);
  if (started) WSACleanup();
  return 0;
}

// The addresses of host (free with freeaddrinfo), or null when it cannot be
// resolved within ms.
addrinfo* resolveWithin(const char* host, const char* service, DWORD ms, DWORD delayMs) {
  Resolution* r = new Resolution;
  snprintf(r->host, sizeof(r->host), "%s", host);
  snprintf(r->service, sizeof(r->service), "%s", service);
  r->delayMs = delayMs;
  r->done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = r->done ? CreateThread(nullptr, 0, resolveThread, r, 0, nullptr) : nullptr;
  if (!thread) {
    if (r->done) CloseHandle(r->done);
    delete r;
    return nullptr;
  }
  CloseHandle(thread);
  addrinfo* addresses = nullptr;
  if (WaitForSingleObject(r->done, ms) == WAIT_OBJECT_0 && r->status == 0) {
    addresses = r->addresses;
    r->addresses = nullptr;
  }
  releaseResolution(r);
  return addresses;
}

} // namespace

const char* updateHost() { return UPDATECHECK_HOST; }

std::string webPageAddress(int page) {
  char text[256];
  snprintf(text, sizeof(text), "http://%s/redirect.php?id=%d", updateHost(), page);
  return text;
}

std::string buildRequest(const ProgramIdentity& program, const char* host) {
  // Formatted into a zero-filled 512-byte buffer and sent with its length.
  char buf[512] = {};
  const int* v = program.version;
  snprintf(buf, sizeof(buf),
           "GET /%s/version.php HTTP/1.1\r\n"
           "Host: %s\r\n"
           "User-Agent: %s_v%d.%d.%d.%d\r\n"
           "Referer: %s_v%d.%d.%d.%d\r\n"
           "\r\n",
           program.pathWord, host, program.agentWord, v[0], v[1], v[2], v[3], program.agentWord,
           v[0], v[1], v[2], v[3]);
  return buf;
}

int checkOnline(const ProgramIdentity& program, int onlineVersion[4]) {
  const unsigned short port = testPort();
  const char* connectHost = port ? "127.0.0.1" : updateHost();
  char service[8];
  snprintf(service, sizeof(service), "%u", port ? unsigned(port) : 80u);
  const DWORD timeoutMs = gTimeoutMs.load();

  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return kCheckFailed;

  int result = kCheckFailed;
  addrinfo* addresses = resolveWithin(connectHost, service, timeoutMs, gResolveDelayMs.load());
  if (addresses) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s != INVALID_SOCKET) {
      if (connectWithin(s, addresses->ai_addr, static_cast<int>(addresses->ai_addrlen),
                        timeoutMs)) {
        std::string request = buildRequest(program, updateHost());
        if (sendAll(s, request.data(), request.size())) {
          // Nothing reads past received: no terminator follows the bytes.
          char reply[kMaxReplyBytes];
          size_t received = 0;
          const ULONGLONG deadline = now() + timeoutMs;
          while (received < kMaxReplyBytes) {
            DWORD left = remainingMs(deadline);
            if (left == 0 || !waitSocket(s, false, left)) break;
            int n = recv(s, reply + received, static_cast<int>(kMaxReplyBytes - received), 0);
            if (n <= 0) break; // closed by the peer, or an error
            received += static_cast<size_t>(n);
            if (replyComplete(reply, received)) break;
          }
          result = evaluateReply(reply, received, program, onlineVersion);
        }
      }
      closesocket(s);
    }
  }
  if (addresses) freeaddrinfo(addresses);
  WSACleanup();
  return result;
}

void setTestEndpoint(unsigned short port, unsigned timeoutMs, unsigned resolveDelayMs) {
  gTestPort = port;
  gTimeoutMs = timeoutMs ? timeoutMs : kDefaultTimeoutMs;
  gResolveDelayMs = resolveDelayMs;
}

} // namespace updatecheck
