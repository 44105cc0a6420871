#pragma once
// HTTP(S) requests that never block a frame. A WebClient owns one worker thread that drives every
// transfer through libcurl's multi interface, so several requests are in flight at once. The main loop
// polls `done()` (typically from a routine: `eng::WaitUntil ready{[r] { return r->done(); }}; co_await ready;`) and then
// reads the result. TLS peers and host names are always verified.
#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace eng {

// What to send. Zero values mean the defaults noted on each field.
struct WebRequestDesc {
  std::string url;                                           // http:// or https:// only
  std::string body;                                          // upload body (POST); ignored by GET
  std::string contentType;                                   // "Content-Type" header when not empty
  std::vector<std::pair<std::string, std::string>> headers;  // extra request headers, sent as given
  double timeoutSeconds = 0;                                 // whole transfer; 0 means 30 s
  double connectTimeoutSeconds = 0;                          // 0 means min(10 s, timeout)
  std::size_t maxResponseBytes = 0;                          // larger answers fail; 0 means 8 MiB
  std::string caFile;                                        // extra trusted CA bundle (tests); empty = system store
};

// One request's shared state. Result fields are written by the worker before `done()` turns true and
// are read-only afterwards; read them on the main loop only once `done()` returned true.
class WebRequest {
 public:
  // True once the transfer has finished: answered, failed, timed out or aborted at shutdown.
  bool done() const { return done_.load(std::memory_order_acquire); }
  // HTTP status code of the answer; 0 when no answer arrived. Valid after done().
  long status() const { return status_; }
  // Response body, buffered. Valid after done().
  const std::string& body() const { return body_; }
  // Transport error text (connection refused, time-out, certificate, abort); empty when an answer
  // arrived. An HTTP error status is not a transport error. Valid after done().
  const std::string& error() const { return error_; }
  // True for an answer with a 2xx status. Valid after done().
  bool succeeded() const { return error_.empty() && status_ >= 200 && status_ < 300; }

 private:
  friend class WebClient;
  std::atomic<bool> done_{false};
  long status_ = 0;
  std::string body_;
  std::string error_;
};

using WebRequestPtr = std::shared_ptr<const WebRequest>;

// Starts requests on its worker thread. Not copyable; destroy it on the thread that made it.
// Destruction aborts transfers still in flight (they finish with an "aborted" error) and returns promptly.
class WebClient {
 public:
  WebClient();
  ~WebClient();
  WebClient(const WebClient&) = delete;
  WebClient& operator=(const WebClient&) = delete;

  // Starts a POST of desc.body to desc.url. Never blocks; the request is owned jointly by the caller.
  WebRequestPtr Post(WebRequestDesc desc);
  // Starts a GET of desc.url. Never blocks.
  WebRequestPtr Get(WebRequestDesc desc);

 private:
  struct Impl;
  WebRequestPtr Start(WebRequestDesc desc, bool post);
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
