#pragma once
// A bare HTTP/1.1 client over one TCP socket, for the collector's load tool and tests: it sends exactly
// the bytes it is given (slow, repeated or odd headers included) and reads one answer at a time.
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

namespace collector::probe {

// A connected socket to host:port, or -1.
inline int Connect(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (fd >= 0) {
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  return fd;
}

inline bool SendAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Reads one answer; its status, or -1 when the connection closed or nothing whole came within the time.
inline int ReadAnswer(int fd, double timeoutSeconds, std::string* body = nullptr) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  std::string in;
  size_t need = std::string::npos;  // total bytes of the answer, once its headers are in
  while (in.size() < need) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) return -1;
    // Looks before taking: an answer that came right behind this one (pipelined requests) stays in the
    // socket for the next call instead of being read away with this one.
    char buf[4096];
    const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_PEEK);
    if (n <= 0) return -1;
    size_t take = size_t(n);
    if (need == std::string::npos) {
      const std::string seen = in + std::string(buf, size_t(n));
      const size_t end = seen.find("\r\n\r\n");
      if (end != std::string::npos) {
        size_t length = 0;
        const size_t at = seen.find("Content-Length: ");
        if (at != std::string::npos && at < end) length = size_t(std::strtoul(seen.c_str() + at + 16, nullptr, 10));
        need = end + 4 + length;
      }
    }
    if (need != std::string::npos) take = std::min(take, need - in.size());
    const ssize_t got = ::recv(fd, buf, take, 0);
    if (got <= 0) return -1;
    in.append(buf, size_t(got));
  }
  if (in.compare(0, 9, "HTTP/1.1 ") != 0 && in.compare(0, 9, "HTTP/1.0 ") != 0) return -1;
  if (body) *body = in.substr(in.find("\r\n\r\n") + 4);
  return std::atoi(in.c_str() + 9);
}

// True once the server has closed the connection (an answer it sent first, such as 408, is read away).
inline bool ClosedByServer(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  char buf[512];
  const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return true;
  return n > 0 && ClosedByServer(fd);
}

// An event post with the given body; extraHeaders are sent as given (each ending in "\r\n").
inline std::string EventPost(const std::string& body, const std::string& extraHeaders, bool keepAlive) {
  return "POST /api/v1/analytics/event HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n" + extraHeaders +
         (keepAlive ? "" : "Connection: close\r\n") + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
         body;
}

}  // namespace collector::probe
