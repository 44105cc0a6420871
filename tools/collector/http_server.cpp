/*
 * Serves HTTP/1.x with one poll thread for all sockets and a few worker threads for the handler.
 * The poll thread reads bytes, cuts whole requests out of them and queues each as a job; a worker
 * runs the handler, queues the formatted answer and wakes the poll thread through a pipe, which
 * then writes it. A connection goes round from reading to handling to writing, with one request at
 * a time and a deadline whenever it waits for the client. Only the two queues and the stop flag
 * are shared between threads, under one mutex. Bind must succeed before Run is called.
 */
#include "tools/collector/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace collector {
namespace {

using Clock = std::chrono::steady_clock;

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast matters: tolower is undefined for the negative values that a plain char may hold.
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Accepts what HTTP allows in a method or header name. "Host" passes; "Host " with a space before
// the colon does not.
bool IsToken(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 32 || u >= 127 || std::strchr("()<>@,;:\\\"/[]?={}", c)) return false;
  }
  return true;
}

// Returns a view into the caller's text, so the result must not outlive it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

const char* Reason(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // The handler may answer with a code not listed here: 422 becomes "Client Error" and 502
    // "Server Error".
    default: return status < 500 ? "Client Error" : "Server Error";
  }
}

std::string Format(const HttpResponse& r, bool close) {
  std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + Reason(r.status) + "\r\n";
  out += "Content-Type: " + r.contentType + "\r\n";
  // Written even for an empty body, since on a kept-alive connection it is how the client finds
  // the end of the answer.
  out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  if (close) out += "Connection: close\r\n";
  out += "\r\n";
  out += r.body;  // one buffer, one write: headers and body leave in the same segments
  return out;
}

HttpResponse Plain(int status, std::string text) { return {status, "text/plain", std::move(text) + "\n"}; }

// What the reader made of the bytes received so far.
struct Parsed {
  // Starts as NeedMore, so a plain return of the untouched value means "wait for more bytes".
  enum class State { NeedMore, Complete, Bad } state = State::NeedMore;
  HttpRequest request;
  size_t consumed = 0;  // bytes of the buffer that belong to this request
  bool keepAlive = true;
  bool expectContinue = false;  // headers complete, body still to come, client waits for "100 Continue"
  HttpResponse error;           // when Bad
};

// Keeps nothing between calls: it reads the buffer from the start each time and leaves it
// unchanged. The buffer may hold further requests behind the first; `consumed` tells the caller
// how much to remove.
Parsed Parse(const std::string& buf, const HttpServerOptions& o) {
  Parsed p;
  auto bad = [&](int status, std::string why) {
    p.state = Parsed::State::Bad;
    p.error = Plain(status, std::move(why));
    return p;
  };
  const size_t end = buf.find("\r\n\r\n");
  if (end == std::string::npos) {
    // Bounds the buffer for a client that never ends its headers.
    if (buf.size() > o.maxHeaderBytes) return bad(431, "request headers too large");
    return p;
  }
  if (end + 4 > o.maxHeaderBytes) return bad(431, "request headers too large");
  std::string_view head(buf.data(), end);
  const size_t lineEnd = head.find("\r\n");
  const std::string_view line = head.substr(0, lineEnd);
  // Takes the first and the last space, so extra ones end up in the target and are refused below:
  // "GET /a b HTTP/1.1" gives the target "/a b" and a 400. With a single space both positions are
  // equal.
  const size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
  if (sp1 == std::string_view::npos || sp2 == sp1) return bad(400, "malformed request line");
  HttpRequest& req = p.request;
  req.method = std::string(line.substr(0, sp1));
  req.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
  const std::string_view version = line.substr(sp2 + 1);
  if (!IsToken(req.method) || req.target.empty() || req.target[0] != '/' ||
      req.target.find_first_of(" \t") != std::string::npos)
    return bad(400, "malformed request line");
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return bad(400, "unsupported HTTP version");
  // Drops the query: "/api/v1/config?x=1" is matched as "/api/v1/config". Without a '?' the whole
  // target is kept.
  req.path = req.target.substr(0, req.target.find('?'));

  std::string_view rest = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
  while (!rest.empty()) {
    const size_t e = rest.find("\r\n");
    const std::string_view h = rest.substr(0, e);
    rest = e == std::string_view::npos ? std::string_view() : rest.substr(e + 2);
    if (h.empty()) return bad(400, "malformed header line");
    if (h.front() == ' ' || h.front() == '\t') return bad(400, "folded header lines are not accepted");
    const size_t colon = h.find(':');
    if (colon == std::string_view::npos || !IsToken(h.substr(0, colon))) return bad(400, "malformed header line");
    // Names are stored in lower case and values as sent, so lookups must ask for the lower-case
    // name.
    req.headers.emplace_back(Lower(h.substr(0, colon)), std::string(Trim(h.substr(colon + 1))));
  }
  // Headers that say where the body ends or which host is meant must not disagree with themselves.
  for (const char* single : {"content-length", "host"})
    if (req.HeaderCount(single) > 1) return bad(400, std::string("duplicated \"") + single + "\" header");
  if (req.HeaderCount("transfer-encoding") > 0) return bad(411, "send the body with a Content-Length");

  size_t length = 0;
  if (const std::string* cl = req.Header("content-length")) {
    // Digits only, so "+5" or "5, 5" is refused. Twelve digits at most keep stoull from
    // overflowing and throwing.
    if (cl->empty() || cl->size() > 12 || cl->find_first_not_of("0123456789") != std::string::npos)
      return bad(400, "malformed Content-Length");
    length = size_t(std::stoull(*cl));
    // Decided from the headers alone, before the body has to arrive.
    if (length > o.maxBodyBytes) return bad(413, "body larger than " + std::to_string(o.maxBodyBytes) + " bytes");
  }
  const std::string* connection = req.Header("connection");
  const std::string conn = connection ? Lower(*connection) : "";
  // HTTP/1.1 keeps the connection unless told to close; HTTP/1.0 closes it unless asked to keep
  // it.
  p.keepAlive =
      version == "HTTP/1.1" ? conn.find("close") == std::string::npos : conn.find("keep-alive") != std::string::npos;
  const size_t bodyStart = end + 4;
  // The subtraction cannot wrap, since the buffer holds at least the headers. With 100 bytes of
  // headers and a length of 50, a buffer of 120 has 20 body bytes and waits; at 150 the request is
  // complete.
  if (buf.size() - bodyStart < length) {
    const std::string* expect = req.Header("expect");
    p.expectContinue = expect && Lower(*expect) == "100-continue";
    return p;
  }
  req.body = buf.substr(bodyStart, length);
  p.consumed = bodyStart + length;
  p.state = Parsed::State::Complete;
  return p;
}

}  // namespace

// Gives the first match, or null. The pointer leads into `headers` and is valid only while they
// stay unchanged.
const std::string* HttpRequest::Header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (n == name) return &v;
  return nullptr;
}

int HttpRequest::HeaderCount(std::string_view name) const {
  return int(std::count_if(headers.begin(), headers.end(), [&](const auto& h) { return h.first == name; }));
}

// The poll thread alone touches the connections; workers see only jobs and finished answers.
struct HttpServer::Impl {
  enum class Phase { Reading, Handling, Writing };
  struct Conn {
    int fd = -1;
    Phase phase = Phase::Reading;
    // `in` can hold the start of later requests as well as the current one.
    std::string in, out;
    size_t written = 0;
    bool started = false;       // a byte of the current request has arrived
    bool continueSent = false;  // "100 Continue" already written for this request
    bool closeAfter = false;
    // `opened` is set once, at accept; `deadline` moves with the phase.
    Clock::time_point opened, deadline;
  };
  struct Job {
    // An id instead of a pointer, so a worker has no way into the connection itself.
    uint64_t id;
    HttpRequest request;
    bool keepAlive;
  };
  struct Done {
    uint64_t id;
    std::string bytes;
    bool close;
  };

  HttpServerOptions o;
  Handler handler;
  int listener = -1;
  // Workers write a byte to wake[1]; the poll loop watches wake[0]. Without it an answer would lie
  // in the queue until another event.
  int wake[2] = {-1, -1};
  std::map<uint64_t, Conn> conns;
  // Ids are not reused, unlike descriptors, which the system gives to the next connection as soon
  // as they are closed. A stale id therefore finds nothing.
  uint64_t nextId = 1;

  // Guards jobs, done and stopping.
  std::mutex mutex;
  std::condition_variable jobReady;
  std::deque<Job> jobs;
  std::deque<Done> done;
  bool stopping = false;
  std::vector<std::thread> workers;

  Clock::duration Seconds(double s) const {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
  }

  void Close(std::map<uint64_t, Conn>::iterator it) {
    ::close(it->second.fd);
    conns.erase(it);
  }

  // Queues an answer on the connection; it is written by the poll loop.
  void Answer(Conn& c, std::string bytes, bool close) {
    c.out = std::move(bytes);
    c.written = 0;
    c.closeAfter = close;
    c.phase = Phase::Writing;
    c.deadline = Clock::now() + Seconds(o.requestSeconds);
  }

  // A connection ready for its next request (kept alive, or new).
  void AwaitRequest(Conn& c) {
    // Leaves `in` alone, because it may already contain the next request.
    c.phase = Phase::Reading;
    c.started = false;
    c.continueSent = false;
    c.deadline = Clock::now() + Seconds(o.idleSeconds);
  }

  // Looks at what a reading connection has received: hands a whole request to the workers, answers a
  // broken one, or keeps waiting.
  void Examine(uint64_t id, Conn& c) {
    if (c.in.empty()) return;
    if (!c.started) {
      c.started = true;
      // Set at the first byte and not moved by later ones, so trickling does not buy time: with 5
      // seconds, a client sending a byte every 2 seconds is still cut off 5 seconds after its
      // first.
      c.deadline = Clock::now() + Seconds(o.requestSeconds);  // the whole request from here on
    }
    Parsed p = Parse(c.in, o);
    if (p.state == Parsed::State::Bad) {
      Answer(c, Format(p.error, true), true);
      return;
    }
    if (p.state == Parsed::State::NeedMore) {
      if (p.expectContinue && !c.continueSent) {
        static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        // Tiny and first on the connection's send buffer: written at once, or not at all.
        (void)!::send(c.fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        // Set whether or not the send worked, so the line is not repeated with every further piece
        // of the body.
        c.continueSent = true;
      }
      return;
    }
    c.in.erase(0, p.consumed);
    // Takes the connection out of the poll set until the answer is queued, so requests sent back
    // to back are answered one by one, in order.
    c.phase = Phase::Handling;
    {
      std::lock_guard<std::mutex> lock(mutex);
      jobs.push_back({id, std::move(p.request), p.keepAlive});
    }
    jobReady.notify_one();
  }

  void Work() {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lock(mutex);
        jobReady.wait(lock, [&] { return stopping || !jobs.empty(); });
        // Leaves even if jobs are still queued; those get no answer.
        if (stopping) return;
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      HttpResponse r;
      // An exception leaving a thread would end the whole process, so one becomes a 500 for this
      // request only.
      try {
        r = handler(job.request);
      } catch (const std::exception& e) {
        r = Plain(500, std::string("internal error: ") + e.what());
      }
      {
        std::lock_guard<std::mutex> lock(mutex);
        done.push_back({job.id, Format(r, !job.keepAlive), !job.keepAlive});
      }
      // Sent after the answer is queued, so the woken loop finds it. The pipe does not block; if
      // it is full, the unread bytes already wake the loop and the lost one does not matter.
      const char b = 1;
      (void)!::write(wake[1], &b, 1);
    }
  }

  void Accept() {
    for (;;) {
      const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;  // EAGAIN: no more waiting; other errors: try at the next wake-up
      // Answers leave at once rather than waiting for the peer's acknowledgement of the previous one.
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      // Only reading connections may be closed to make room, idle kept-alive ones included. If all
      // are being handled or written, the newcomer is closed instead.
      if (conns.size() >= o.maxConnections) {
        // Full: the connection that has gone longest without a whole request makes room.
        auto oldest = conns.end();
        for (auto it = conns.begin(); it != conns.end(); ++it)
          if (it->second.phase == Phase::Reading &&
              (oldest == conns.end() || it->second.opened < oldest->second.opened))
            oldest = it;
        if (oldest == conns.end()) {
          ::close(fd);
          continue;
        }
        Close(oldest);
      }
      Conn c;
      c.fd = fd;
      c.opened = Clock::now();
      AwaitRequest(c);
      conns.emplace(nextId++, std::move(c));
    }
  }

  void CollectDone() {
    char drain[256];
    // The pipe is emptied before the queue is taken. The other way round, a byte for an answer
    // queued in between would be swallowed and that answer left waiting.
    while (::read(wake[0], drain, sizeof drain) > 0) {
    }
    std::deque<Done> ready;
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Swapping keeps the lock short; the answers are handed out without it.
      ready.swap(done);
    }
    for (Done& d : ready) {
      auto it = conns.find(d.id);
      if (it == conns.end()) continue;  // closed meanwhile
      Answer(it->second, std::move(d.bytes), d.close);
    }
  }

  // Reads what has arrived; false when the connection is finished.
  bool ReadFrom(uint64_t id, Conn& c) {
    char buf[16 * 1024];
    for (;;) {
      const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
      if (n > 0) {
        c.in.append(buf, size_t(n));
        // More than a request may hold: there is no need to read on to know it is refused.
        if (c.in.size() > o.maxHeaderBytes + o.maxBodyBytes + 4) break;
        continue;
      }
      if (n == 0) return false;  // the client closed its side
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      if (errno == EINTR) continue;
      return false;
    }
    Examine(id, c);
    return true;
  }

  // Writes what is queued; false when the connection is finished.
  bool WriteTo(uint64_t id, Conn& c) {
    while (c.written < c.out.size()) {
      // MSG_NOSIGNAL turns a vanished client into an error return instead of a SIGPIPE that would
      // end the process.
      const ssize_t n = ::send(c.fd, c.out.data() + c.written, c.out.size() - c.written, MSG_NOSIGNAL);
      if (n > 0) {
        c.written += size_t(n);
        continue;
      }
      // The socket's buffer is full. `written` keeps the place, and the loop calls again once
      // POLLOUT is reported.
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
    // Everything was sent; false here just makes the caller close the connection.
    if (c.closeAfter) return false;
    c.out.clear();
    // Resets the state before the bytes left in `in` are examined. Poll does not report bytes that
    // were already read, so a waiting request must be looked for here.
    AwaitRequest(c);
    Examine(id, c);  // a request sent right behind the last one is already here
    return true;
  }

  void Serve(const std::atomic<bool>& stop) {
    // Starts one worker at least, even if the options say 0 or less.
    for (int i = 0; i < std::max(1, o.workers); ++i) workers.emplace_back([this] { Work(); });
    std::vector<pollfd> fds;
    // ids[i] belongs to fds[i + 2], as the first two entries are the listener and the pipe.
    std::vector<uint64_t> ids;
    while (!stop.load()) {
      fds.clear();
      ids.clear();
      fds.push_back({listener, POLLIN, 0});
      fds.push_back({wake[0], POLLIN, 0});
      Clock::time_point next = Clock::now() + std::chrono::milliseconds(100);  // to see `stop`
      for (auto& [id, c] : conns) {
        // Time spent in the handler has no deadline here.
        if (c.phase == Phase::Handling) continue;
        fds.push_back({c.fd, short(c.phase == Phase::Reading ? POLLIN : POLLOUT), 0});
        ids.push_back(id);
        next = std::min(next, c.deadline);
      }
      // The cast drops fractions of a millisecond; the 1 added below makes up for it, or the loop
      // would spin with a wait of 0 just before a deadline.
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
      ::poll(fds.data(), fds.size(), int(std::max<long long>(0, wait) + 1));
      if (fds[1].revents) CollectDone();
      for (size_t i = 0; i < ids.size(); ++i) {
        const short ev = fds[i + 2].revents;
        if (!ev) continue;
        auto it = conns.find(ids[i]);
        if (it == conns.end()) continue;
        Conn& c = it->second;
        bool alive = true;
        if (c.phase == Phase::Reading && (ev & (POLLIN | POLLHUP | POLLERR)))
          alive = ReadFrom(ids[i], c);
        else if (c.phase == Phase::Writing && (ev & (POLLOUT | POLLHUP | POLLERR)))
          alive = WriteTo(ids[i], c);
        if (!alive) Close(it);
      }
      // Comes after the loop over the polled connections, since accepting may close some of them.
      // New ones are first polled in the next round.
      if (fds[0].revents & POLLIN) Accept();
      // Time bounds: a request that is not whole by its deadline, or an idle connection past its own,
      // is cut off; so is an answer the client does not take in time.
      const Clock::time_point now = Clock::now();
      for (auto it = conns.begin(); it != conns.end();) {
        Conn& c = it->second;
        if (c.phase == Phase::Handling || now < c.deadline) {
          ++it;
          continue;
        }
        // Only a request that has begun gets a 408. An idle connection is closed without a word,
        // and during writing a 408 would land in the middle of another answer.
        if (c.phase == Phase::Reading && c.started) {
          static const std::string kTimeout = Format(Plain(408, "request not received in time"), true);
          (void)!::send(c.fd, kTimeout.data(), kTimeout.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        ::close(c.fd);
        it = conns.erase(it);
      }
    }
    {
      // Set under the lock, or a worker that has just found nothing to do could miss the
      // notification and sleep on, and the join would hang.
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    jobReady.notify_all();
    // Waits for handlers that are still running. Their answers are not sent, as the connections
    // are closed next.
    for (std::thread& t : workers) t.join();
    workers.clear();
    for (auto& [id, c] : conns) ::close(c.fd);
    conns.clear();
  }
};

HttpServer::HttpServer(HttpServerOptions options, Handler handler) : impl_(std::make_unique<Impl>()) {
  impl_->o = std::move(options);
  impl_->handler = std::move(handler);
}

HttpServer::~HttpServer() {
  if (impl_->listener >= 0) ::close(impl_->listener);
  for (int fd : impl_->wake)
    if (fd >= 0) ::close(fd);
}

int HttpServer::Bind(std::string& error) {
  Impl& m = *impl_;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(m.o.port);
  if (const int rc = ::getaddrinfo(m.o.host.c_str(), port.c_str(), &hints, &found); rc != 0) {
    error = "cannot resolve " + m.o.host + ": " + gai_strerror(rc);
    return -1;
  }
  for (addrinfo* a = found; a && m.listener < 0; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    // Lets a restarted server take its port again while old connections still linger in TIME_WAIT.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The first address that can be bound and listened on wins, and the loop ends.
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 128) == 0) {
      m.listener = fd;
    } else {
      // The message is built before close, which may change errno. It can remain after a later
      // address has worked, so callers go by the return value.
      error = std::string("cannot listen on ") + m.o.host + ":" + port + ": " + std::strerror(errno);
      ::close(fd);
    }
  }
  ::freeaddrinfo(found);
  if (m.listener < 0) return -1;
  if (::pipe2(m.wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    error = std::string("cannot make the wake-up pipe: ") + std::strerror(errno);
    return -1;
  }
  // Asks the socket for its port, because with port 0 the system has chosen one.
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  ::getsockname(m.listener, reinterpret_cast<sockaddr*>(&addr), &len);
  return addr.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port)
                                    : ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
}

// Good for one run: `stopping` stays true afterwards, so new workers would leave at once.
void HttpServer::Run(const std::atomic<bool>& stop) { impl_->Serve(stop); }

}  // namespace collector
