/*
 * Fetches a JSON object of texts over HTTP and answers lookups by key from it, with built-in
 * defaults behind it. The constructor reads the cache file into cached_, Fetch() starts a request,
 * and Poll() notices its end, parses the body and ends the cycle through Deliver(), either
 * directly or by way of FallBack(). Lookups read served_, which Poll() and FallBack() replace as a
 * whole before handlers run. fetching_ marks an open cycle: Fetch() sets it, Deliver() clears it,
 * and Poll() does nothing without it.
 */
#include "engine/platform/remote_config.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/core/log.h"
#include "engine/platform/file_io.h"

namespace eng {
namespace {

constexpr const char* kTag = "remote-config";
// 1,048,576 bytes; the same cap bounds the cache file read, the web response and the parser.
constexpr std::size_t kMaxDocumentBytes = 1u << 20;
constexpr double kDefaultTimeoutSeconds = 15.0;

void AppendEscaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Unsigned, because a signed byte above 127 would be negative and index outside kHex. A space
  // (0x20) gives "%20": 0x20 >> 4 is 2 and 0x20 & 15 is 0.
  for (unsigned char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
}

std::string WithQuery(const std::string& url, const RemoteConfig::Attributes& user,
                      const RemoteConfig::Attributes& app) {
  std::string out = url;
  // The separator turns into '&' after the first pair. "cfg" with user id=7 and app ver=2 becomes
  // "cfg?u.id=7&a.ver=2", while "cfg?x=1" continues with '&' from the start.
  char sep = url.find('?') == std::string::npos ? '?' : '&';
  auto add = [&](const char* prefix, const RemoteConfig::Attributes& attrs) {
    for (const auto& [key, value] : attrs) {
      out += sep;
      sep = '&';
      out += prefix;
      AppendEscaped(out, key);
      out += '=';
      AppendEscaped(out, value);
    }
  };
  add("u.", user);
  add("a.", app);
  return out;
}

}  // namespace

ConfigParseResult ParseConfigDocument(std::string_view text) {
  ConfigParseResult result;
  if (text.size() > kMaxDocumentBytes) {
    result.error = "document larger than " + std::to_string(kMaxDocumentBytes) + " bytes";
    return result;
  }
  // The final false turns off exceptions, so a syntax error comes back as a discarded value.
  const nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded()) {
    result.error = "document is not valid JSON";
    return result;
  }
  if (!doc.is_object()) {
    result.error = "document is not a JSON object";
    return result;
  }
  ConfigValues values;
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    if (!it.value().is_string()) {
      result.skipped.push_back(it.key());
      continue;
    }
    values.emplace(it.key(), it.value().get<std::string>());
  }
  // Set only on acceptance, so callers test the optional itself: "{}" gives an empty map, which
  // still counts as a good document.
  result.values = std::move(values);
  return result;
}

namespace {

// Parses a document and logs one line naming the values left out, if any.
ConfigParseResult ParseAndReport(std::string_view text, const std::string& origin) {
  ConfigParseResult parsed = ParseConfigDocument(text);
  if (parsed.values && !parsed.skipped.empty()) {
    std::string keys;
    for (const std::string& key : parsed.skipped) keys += (keys.empty() ? "\"" : ", \"") + key + "\"";
    LogWarn(kTag,
            origin + ": skipped " + std::to_string(parsed.skipped.size()) + " value(s) that are not texts: " + keys);
  }
  return parsed;
}

}  // namespace

RemoteConfig::RemoteConfig(RemoteConfigDesc desc, WebClient& web) : desc_(std::move(desc)), web_(web) {
  if (desc_.cachePath.empty()) return;
  const FileReadResult file = ReadWholeFile(desc_.cachePath, kMaxDocumentBytes);
  if (file.status == FileReadResult::Status::Missing) return;  // no cache yet: the first start of an installation
  if (!file.ok()) {
    LogWarn(kTag, "ignoring cached configuration: " + file.error);
    return;
  }
  ConfigParseResult parsed = ParseAndReport(file.bytes, "cached configuration " + desc_.cachePath);
  if (!parsed.values) {
    LogWarn(kTag, "ignoring cached configuration " + desc_.cachePath + ": " + parsed.error);
    return;
  }
  cached_ = std::move(*parsed.values);
  haveCache_ = true;
}

RemoteConfig::HandlerId RemoteConfig::AddFetchHandler(Handler handler) {
  // Calling an empty std::function would throw later, inside Deliver().
  ENG_ASSERT(handler != nullptr, "AddFetchHandler needs a callable handler");
  const HandlerId id = nextId_++;
  handlers_.emplace_back(id, std::move(handler));
  return id;
}

void RemoteConfig::RemoveFetchHandler(HandlerId id) {
  handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(), [id](const auto& h) { return h.first == id; }),
                  handlers_.end());
}

void RemoteConfig::Fetch(const Attributes& user, const Attributes& app) {
  // The joining call's attributes are dropped, since the request already went out with the first
  // call's.
  if (fetching_) {
    LogDebug(kTag, "fetch already in flight; joining it");
    return;
  }
  fetching_ = true;
  status_ = FetchStatus::Pending;
  if (desc_.url.empty()) return;  // reported by the next Poll()
  request_ = web_.Get(WebRequestDesc{
      .url = WithQuery(desc_.url, user, app),
      .timeoutSeconds = desc_.timeoutSeconds > 0 ? desc_.timeoutSeconds : kDefaultTimeoutSeconds,
      .maxResponseBytes = kMaxDocumentBytes,
      .caFile = desc_.caFile,
  });
}

void RemoteConfig::Poll() {
  if (!fetching_) return;
  if (desc_.url.empty()) {
    served_.clear();
    Deliver(ConfigOrigin::Default, FetchStatus::None);
    return;
  }
  if (!request_ || !request_->done()) return;
  // The local keeps the request for the rest of this call, so a handler that calls Fetch() can
  // store a new one in request_.
  const WebRequestPtr request = std::move(request_);
  if (!request->error().empty()) {
    FallBack("fetch failed: " + request->error());
    return;
  }
  if (!request->succeeded()) {
    FallBack("fetch answered HTTP " + std::to_string(request->status()));
    return;
  }
  ConfigParseResult parsed = ParseAndReport(request->body(), "fetched configuration");
  if (!parsed.values) {
    FallBack("fetched document refused: " + parsed.error);
    return;
  }
  // Copy first, then move: in the other order served_ would be copied from a moved-from map.
  served_ = *parsed.values;
  cached_ = std::move(*parsed.values);
  haveCache_ = true;
  // The raw body is stored, not the parsed map, so values that are not texts are skipped and
  // logged again at the next load.
  WriteCache(request->body());
  Deliver(ConfigOrigin::Remote, FetchStatus::Success);
}

void RemoteConfig::FallBack(const std::string& reason) {
  if (haveCache_) {
    LogWarn(kTag, reason + "; serving the cached configuration");
    // Copied, so cached_ remains for later failures. It may come from the file or from an earlier
    // fetch in this run.
    served_ = cached_;
    Deliver(ConfigOrigin::Cached, FetchStatus::Failed);
  } else {
    LogWarn(kTag, reason + "; serving built-in defaults");
    served_.clear();
    Deliver(ConfigOrigin::Default, FetchStatus::Failed);
  }
}

void RemoteConfig::Deliver(ConfigOrigin origin, FetchStatus status) {
  // State is updated before any handler runs, so a handler may read the new values or start
  // another Fetch().
  fetching_ = false;
  origin_ = origin;
  status_ = status;
  // Handlers may remove themselves or others while we iterate: walk a snapshot of ids.
  std::vector<HandlerId> ids;
  ids.reserve(handlers_.size());
  for (const auto& h : handlers_) ids.push_back(h.first);
  for (HandlerId id : ids) {
    auto it = std::find_if(handlers_.begin(), handlers_.end(), [id](const auto& h) { return h.first == id; });
    // Removed by an earlier handler in this round. One added during the round is not in ids and
    // waits for the next delivery.
    if (it == handlers_.end()) continue;
    Handler handler = it->second;  // a copy: the handler may remove itself
    handler(origin, status);
  }
}

void RemoteConfig::WriteCache(std::string_view text) const {
  if (desc_.cachePath.empty()) return;
  std::error_code ec;
  const std::filesystem::path path(desc_.cachePath);
  // A bare file name has no parent to create. The error code is not checked here, because the
  // write below reports its own failure.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  // Written aside and renamed, so a crash mid-write never leaves a half document as the cache.
  const std::string error = WriteFileReplacing(desc_.cachePath, text);
  if (!error.empty()) LogError(kTag, "could not write the configuration cache: " + error);
}

std::string RemoteConfig::GetString(std::string_view key, std::string_view fallback) const {
  // A served empty text counts as found and hides the default.
  if (auto it = served_.find(key); it != served_.end()) return it->second;
  if (auto it = desc_.defaults.find(key); it != desc_.defaults.end()) return it->second;
  return std::string(fallback);
}

}  // namespace eng
