#pragma once
// A small HTTP/1.1 server for the collector: one thread does all socket work (poll), a few workers run
// the handler. Every request must arrive whole (headers and body) within a time bound counted from its
// first byte, so clients that send slowly are cut off without holding a worker; an idle kept-alive
// connection is closed after its own bound. Bodies need a Content-Length (no chunked uploads).
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace collector {

struct HttpRequest {
  std::string method;                                        // "GET", "POST", ...
  std::string target;                                        // as sent: path and query
  std::string path;                                          // target without the query
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-case, in arrival order
  std::string body;

  // The value of the first header of that (lower-case) name, or null.
  const std::string* Header(std::string_view name) const;
  // How many headers of that (lower-case) name arrived.
  int HeaderCount(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  std::string contentType = "text/plain";
  std::string body;
};

struct HttpServerOptions {
  std::string host = "127.0.0.1";
  int port = 0;                 // 0: any free port
  int workers = 8;              // threads running the handler
  double requestSeconds = 5.0;  // whole request, from its first byte to its last; also the answer's write
  double idleSeconds = 5.0;     // a connection waiting for its (next) request
  size_t maxHeaderBytes = 16 * 1024;
  size_t maxBodyBytes = 64 * 1024;
  size_t maxConnections = 1024;  // past this the connection open longest without a whole request goes
};

class HttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  // `handler` runs on the worker threads, several at once.
  HttpServer(HttpServerOptions options, Handler handler);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Opens the listening socket; the port in use, or -1 with error filled.
  int Bind(std::string& error);
  // Serves until `stop` turns true (checked several times a second), then closes every connection.
  void Run(const std::atomic<bool>& stop);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace collector
