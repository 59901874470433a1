#pragma once
// A one-thread HTTP stand-in on 127.0.0.1 for the update-check tests: it
// accepts connections one after the other, keeps the bytes of each request
// and answers as told (whole, in pieces, or not at all).

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LocalHttpServer {
public:
  enum class Mode { Reply, ReplyInPieces, KeepAliveReply, Silent };

  // ReplyInPieces cuts the reply at splitAt (npos: in half).
  LocalHttpServer(Mode mode, std::string reply, size_t splitAt = std::string::npos)
      : m_mode(mode), m_reply(std::move(reply)), m_splitAt(splitAt) {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    m_listen = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    int len = sizeof(addr);
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    listen(m_listen, 4);
    m_thread = std::thread([this] { serve(); });
  }

  ~LocalHttpServer() {
    m_stop = true;
    closesocket(m_listen);
    if (m_thread.joinable()) m_thread.join();
    WSACleanup();
  }

  unsigned short port() const { return m_port; }
  // How the next connections are answered.
  void answerWith(Mode mode, std::string reply) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_mode = mode;
    m_reply = std::move(reply);
  }
  int connections() const { return m_connections.load(); }
  std::vector<std::string> requests() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
  }

private:
  // Waits until s is readable, up to ms; false on time-out or when stopping.
  bool readable(SOCKET s, int ms) {
    for (int waited = 0; waited < ms && !m_stop; waited += 50) {
      fd_set set;
      FD_ZERO(&set);
      FD_SET(s, &set);
      timeval tv = {0, 50000};
      int r = select(0, &set, nullptr, nullptr, &tv);
      if (r != 0) return r > 0;
    }
    return false;
  }

  void serve() {
    while (!m_stop) {
      if (!readable(m_listen, 100)) continue;
      SOCKET c = accept(m_listen, nullptr, nullptr);
      if (c == INVALID_SOCKET) return;
      ++m_connections;
      std::string request;
      char buf[1024];
      while (request.find("\r\n\r\n") == std::string::npos && readable(c, 5000)) {
        int n = recv(c, buf, sizeof(buf), 0);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
      }
      {
        std::lock_guard<std::mutex> lock(m_lock);
        m_requests.push_back(request);
      }
      answer(c);
      closesocket(c);
    }
  }

  void answer(SOCKET c) {
    Mode mode;
    std::string reply;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      mode = m_mode;
      reply = m_reply;
    }
    answerAs(c, mode, reply);
  }

  void answerAs(SOCKET c, Mode mode, const std::string& reply) {
    switch (mode) {
    case Mode::Reply:
      send(c, reply.data(), static_cast<int>(reply.size()), 0);
      break;
    case Mode::ReplyInPieces: {
      size_t half = m_splitAt < reply.size() ? m_splitAt : reply.size() / 2;
      send(c, reply.data(), static_cast<int>(half), 0);
      Sleep(300);
      send(c, reply.data() + half, static_cast<int>(reply.size() - half), 0);
      break;
    }
    case Mode::KeepAliveReply:
      // Answers and keeps the connection open, as an HTTP/1.1 server may.
      send(c, reply.data(), static_cast<int>(reply.size()), 0);
      readable(c, 10000);
      break;
    case Mode::Silent:
      // Accepts, reads the request and never answers until the client goes.
      readable(c, 10000);
      break;
    }
  }

  Mode m_mode;
  std::string m_reply;
  size_t m_splitAt;
  SOCKET m_listen = INVALID_SOCKET;
  unsigned short m_port = 0;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_connections{0};
  mutable std::mutex m_lock;
  std::vector<std::string> m_requests;
};

// An HTTP/1.1 reply with the given body and its length announced.
inline std::string httpReply(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}
