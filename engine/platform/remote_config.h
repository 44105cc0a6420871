#pragma once
// Remote-configuration client: fetches one JSON object of text values from a configured address,
// keeps the last good document in a cache file and serves it when a fetch fails. Results are handed to
// handlers on the main loop, from Poll(), never from the web worker.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/platform/web_request.h"

namespace eng {

// Where the values now served come from. The numbers are part of the handler contract.
enum class ConfigOrigin { Default = 0, Cached = 1, Remote = 2 };
// How the last fetch went. The numbers are part of the handler contract.
enum class FetchStatus { None = 0, Failed = 1, Success = 2, Pending = 3 };

using ConfigValues = std::map<std::string, std::string, std::less<>>;

struct RemoteConfigDesc {
  std::string url;            // address of the document; empty = no remote configuration
  std::string cachePath;      // file holding the last good document; empty = no cache
  ConfigValues defaults;      // built-in values, served until a document is known
  double timeoutSeconds = 0;  // fetch time-out; 0 means 15 s
  std::string caFile;         // extra trusted CA bundle for the fetch (tests)
};

// Result of checking a configuration document: the values, or why it was refused.
struct ConfigParseResult {
  std::optional<ConfigValues> values;
  std::vector<std::string> skipped;  // keys whose value is not a text, in key order
  std::string error;
};

// Parses a configuration document: one JSON object, of which the text values are read. A value of any
// other type (number, boolean, null, list, object) is left out and its key listed in `skipped`, so one
// such value never costs the others. Not JSON, not an object, or oversized: refused with a reason.
ConfigParseResult ParseConfigDocument(std::string_view text);

// The client. Owned by the scene or a manager; lives on the main loop. `web` must outlive it.
class RemoteConfig {
 public:
  using Handler = std::function<void(ConfigOrigin, FetchStatus)>;
  using HandlerId = std::uint32_t;
  using Attributes = std::vector<std::pair<std::string, std::string>>;

  // Loads the cached document, if any, so values are served before the first fetch completes.
  RemoteConfig(RemoteConfigDesc desc, WebClient& web);

  // Adds a fetch-completed handler; the id removes it. Handlers run inside Poll() on the main loop.
  HandlerId AddFetchHandler(Handler handler);
  // Removes a handler; unknown ids are ignored. Safe to call from inside a handler.
  void RemoveFetchHandler(HandlerId id);

  // Starts a fetch; user and application attributes go out as query parameters ("u.key", "a.key").
  // Returns at once. With no address configured the next Poll() reports built-in defaults, status None.
  // A call while a fetch is in flight joins that fetch.
  void Fetch(const Attributes& user = {}, const Attributes& app = {});

  // Call once per frame on the main loop: when the fetch has finished, updates the values and the
  // cache and calls every handler once.
  void Poll();

  // The value under key in the served document, else the built-in default, else `fallback`.
  std::string GetString(std::string_view key, std::string_view fallback) const;

  ConfigOrigin origin() const { return origin_; }
  FetchStatus status() const { return status_; }
  // True between Fetch() and the Poll() that delivers its result.
  bool fetching() const { return fetching_; }

 private:
  void Deliver(ConfigOrigin origin, FetchStatus status);
  void FallBack(const std::string& reason);
  void WriteCache(std::string_view text) const;

  RemoteConfigDesc desc_;
  WebClient& web_;
  ConfigValues served_;
  ConfigOrigin origin_ = ConfigOrigin::Default;
  FetchStatus status_ = FetchStatus::None;
  bool haveCache_ = false;
  ConfigValues cached_;
  bool fetching_ = false;
  WebRequestPtr request_;
  std::vector<std::pair<HandlerId, Handler>> handlers_;
  HandlerId nextId_ = 1;
};

}  // namespace eng
