// Web requests in the web build: the browser's fetch makes the transfer (TLS is the browser's, always
// verified). Its promise settles between frames on the page's one thread; the answer is copied into the
// request there, so the main loop sees `done()` turn true at the start of a later frame, as it does when
// the desktop's worker finishes.
#include <emscripten.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "engine/platform/web_request.h"

// The JavaScript below is left as written:
// clang-format off

// Starts fetch number `id`. Headers come as "name\nvalue\n" pairs. Calls workshop_fetch_done(id, ...)
// once, unless workshop_fetch_abort(id) came first.
EM_JS(void, workshop_fetch_start,
      (int id, int post, const char* url, const char* body, int bodyLength, const char* headerText, int timeoutMs,
       double maxBytes),
      {
        const target = UTF8ToString(url);
        const lines = UTF8ToString(headerText).split("\n");
        const headers = new Headers();
        for (let i = 0; i + 1 < lines.length; i += 2) headers.append(lines[i], lines[i + 1]);
        const finish = (status, bytes, error) => {
          const fetches = Module.workshopFetches;
          if (!fetches.has(id)) return;  // aborted meanwhile
          const entry = fetches.get(id);
          fetches.delete(id);
          clearTimeout(entry.timer);
          const length = bytes ? bytes.length : 0;
          const bodyPtr = _malloc(Math.max(length, 1));
          if (length) HEAPU8.set(bytes, bodyPtr);
          const errorLength = lengthBytesUTF8(error) + 1;
          const errorPtr = _malloc(errorLength);
          stringToUTF8(error, errorPtr, errorLength);
          _workshop_fetch_done(id, status, bodyPtr, length, errorPtr);
          _free(bodyPtr);
          _free(errorPtr);
        };
        Module.workshopFetches = Module.workshopFetches || new Map();
        const scheme = target.slice(0, 8).toLowerCase();
        if (!scheme.startsWith("http://") && !scheme.startsWith("https://")) {
          Module.workshopFetches.set(id, {});
          setTimeout(() => finish(0, null, "unsupported address (http:// or https:// only): " + target), 0);
          return;
        }
        const controller = new AbortController();
        const entry = {controller: controller, timedOut: false, timer: 0};
        entry.timer = setTimeout(() => {
          entry.timedOut = true;
          controller.abort();
        }, timeoutMs);
        Module.workshopFetches.set(id, entry);
        const init = {method: post ? "POST" : "GET", headers: headers, signal: controller.signal,
                      credentials: "omit", cache: "no-store"};
        if (post) init.body = HEAPU8.slice(body, body + bodyLength);
        fetch(target, init)
            .then(response => {
              const declared = Number(response.headers.get("Content-Length") || 0);
              if (declared > maxBytes) {
                controller.abort();
                finish(0, null, "response larger than " + maxBytes + " bytes");
                return;
              }
              return response.arrayBuffer().then(buffer => {
                if (buffer.byteLength > maxBytes) {
                  finish(0, null, "response larger than " + maxBytes + " bytes");
                } else {
                  finish(response.status, new Uint8Array(buffer), "");
                }
              });
            })
            .catch(error => {
              const why = entry.timedOut ? "timed out after " + timeoutMs + " ms"
                                         : "network error: " + (error && error.message ? error.message : error);
              finish(0, null, why);
            });
      });

// Forgets fetch `id` (its answer, if any, is dropped) and cancels its transfer.
EM_JS(void, workshop_fetch_abort, (int id), {
  const fetches = Module.workshopFetches;
  if (!fetches || !fetches.has(id)) return;
  const entry = fetches.get(id);
  fetches.delete(id);
  clearTimeout(entry.timer);
  if (entry.controller) entry.controller.abort();
});

// clang-format on

namespace eng {
namespace {

constexpr double kDefaultTimeoutSeconds = 30.0;
constexpr std::size_t kDefaultMaxResponseBytes = 8u << 20;

// A request in flight, by fetch number: the client that started it and how to finish it (the request's
// result fields are WebClient's to write).
struct Flight {
  const void* owner = nullptr;
  std::function<void(long status, std::string body, std::string error)> finish;
};

std::map<int, Flight>& Flights() {
  static std::map<int, Flight> flights;
  return flights;
}

}  // namespace

struct WebClient::Impl {};

WebClient::WebClient() : impl_(std::make_unique<Impl>()) {}

WebClient::~WebClient() {
  auto& flights = Flights();
  for (auto it = flights.begin(); it != flights.end();) {
    if (it->second.owner != impl_.get()) {
      ++it;
      continue;
    }
    workshop_fetch_abort(it->first);
    Flight flight = std::move(it->second);
    it = flights.erase(it);
    flight.finish(0, {}, "aborted: the web client shut down");
  }
}

WebRequestPtr WebClient::Post(WebRequestDesc desc) { return Start(std::move(desc), true); }

WebRequestPtr WebClient::Get(WebRequestDesc desc) { return Start(std::move(desc), false); }

WebRequestPtr WebClient::Start(WebRequestDesc desc, bool post) {
  auto request = std::make_shared<WebRequest>();
  auto finish = [request](long status, std::string body, std::string error) {
    request->status_ = status;
    request->body_ = std::move(body);
    request->error_ = std::move(error);
    request->done_.store(true, std::memory_order_release);
  };
  const double timeout = desc.timeoutSeconds > 0 ? desc.timeoutSeconds : kDefaultTimeoutSeconds;
  const std::size_t limit = desc.maxResponseBytes > 0 ? desc.maxResponseBytes : kDefaultMaxResponseBytes;
  std::string headers;
  if (!desc.contentType.empty()) headers += "Content-Type\n" + desc.contentType + "\n";
  for (const auto& [name, value] : desc.headers) {
    if (name.find_first_of("\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) {
      finish(0, {}, "header '" + name + "' holds a line break");
      return request;
    }
    headers += name + "\n" + value + "\n";
  }
  static int nextId = 0;
  const int id = ++nextId;
  Flights()[id] = Flight{impl_.get(), std::move(finish)};
  workshop_fetch_start(id, post ? 1 : 0, desc.url.c_str(), desc.body.data(), int(desc.body.size()), headers.c_str(),
                       int(timeout * 1000.0), double(limit));
  return request;
}

}  // namespace eng

// Called by the page when fetch `id` has settled: the answer's status and body, or a transport error.
extern "C" EMSCRIPTEN_KEEPALIVE void workshop_fetch_done(int id, int status, const char* body, int length,
                                                         const char* error) {
  auto& flights = eng::Flights();
  auto it = flights.find(id);
  if (it == flights.end()) return;
  eng::Flight flight = std::move(it->second);
  flights.erase(it);
  flight.finish(status, std::string(body, std::size_t(length)), error ? error : "");
}
