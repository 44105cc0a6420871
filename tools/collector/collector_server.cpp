/*
 * Turns HTTP requests into stored telemetry events or a configuration document. Run checks the key
 * and the client tag, opens the SQLite store, binds the server and then blocks until `stop` is
 * set. Its handler is called from the server's worker threads, possibly several at once, and picks
 * the work by path. An event passes through header check, Base64, AES and ParseEvent before it
 * reaches the store, and the first step that fails decides the answer. The database is the only
 * thing the requests change, and a lock inside the store guards it.
 */
#include "tools/collector/collector_server.h"

#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "engine/platform/crypto.h"
#include "engine/platform/file_io.h"
#include "services/deploy_config.h"
#include "tools/collector/http_server.h"

namespace collector {
namespace {

// Counts the body as sent, in Base64: 65536 characters hold at most 49152 bytes of encrypted data.
constexpr std::size_t kMaxBodyBytes = 64 * 1024;
constexpr std::size_t kMaxConfigBytes = 1 << 20;

// The event store: one table, statements prepared once, every write under one lock.
class Store {
 public:
  bool Open(const std::string& path, std::string* error) {
    // SQLite normally hands back a handle even when opening fails, so the message can be read from
    // it and the destructor still has to close it.
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
      *error = "cannot open " + path + ": " + sqlite3_errmsg(db_);
      return false;
    }
    const char* schema =
        "PRAGMA journal_mode=WAL;"
        // Development events: a power cut may lose the last few, a crash of the collector none, and a
        // post is not held up by a flush of its own.
        "PRAGMA synchronous=NORMAL;"
        "CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY, received_at TEXT NOT NULL,"
        " event_name TEXT NOT NULL, properties TEXT NOT NULL, body TEXT NOT NULL);";
    char* message = nullptr;
    if (sqlite3_exec(db_, schema, nullptr, nullptr, &message) != SQLITE_OK) {
      *error = std::string("cannot create the events table: ") + (message ? message : "?");
      sqlite3_free(message);
      return false;
    }
    // Prepared after the schema has run, because SQLite looks up the table while preparing. The
    // time is the database's own clock in UTC at the insert, not one sent by the client.
    if (sqlite3_prepare_v2(db_,
                           "INSERT INTO events (received_at, event_name, properties, body)"
                           " VALUES (strftime('%Y-%m-%dT%H:%M:%fZ','now'), ?1, ?2, ?3)",
                           -1, &insert_, nullptr) != SQLITE_OK) {
      *error = std::string("cannot prepare the insert: ") + sqlite3_errmsg(db_);
      return false;
    }
    return true;
  }
  ~Store() {
    // The statement goes first: sqlite3_close refuses to close a connection that still has one.
    // Both calls accept null, so a store whose Open failed halfway can be destroyed too.
    sqlite3_finalize(insert_);
    sqlite3_close(db_);
  }
  bool Add(const Event& e) {
    // Held from the first bind to the last reset, since all workers share one statement and would
    // otherwise mix their values in it.
    std::lock_guard<std::mutex> lock(mutex_);
    sqlite3_reset(insert_);
    // The explicit length keeps text with a zero byte inside whole, and SQLITE_TRANSIENT makes
    // SQLite take its own copy.
    sqlite3_bind_text(insert_, 1, e.name.data(), static_cast<int>(e.name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert_, 2, e.propertiesJson.data(), static_cast<int>(e.propertiesJson.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert_, 3, e.body.data(), static_cast<int>(e.body.size()), SQLITE_TRANSIENT);
    // An INSERT returns no rows, so SQLITE_DONE is the one result that means success.
    const bool ok = sqlite3_step(insert_) == SQLITE_DONE;
    sqlite3_reset(insert_);
    return ok;
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  std::mutex mutex_;
};

HttpResponse Reject(int status, const std::string& reason) {
  std::fprintf(stderr, "collector: %d %s\n", status, reason.c_str());
  return {status, "text/plain", reason + "\n"};
}

// Sleeps in 10 ms steps because shutdown joins the worker that runs this; a delay of minutes would
// otherwise hold up the exit.
void Pause(int ms, const std::atomic<bool>& stop) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!stop.load() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

std::optional<Event> ParseEvent(std::string_view plain, std::string* reason) {
  // The ordered variant keeps the keys as they were sent, which the order check below needs. The
  // last argument turns exceptions off, so broken JSON gives a discarded value instead.
  const auto doc = nlohmann::ordered_json::parse(plain.begin(), plain.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    *reason = "decrypted body is not a JSON object";
    return std::nullopt;
  }
  // The size is tested first, so that begin() and the element after it exist when their keys are
  // read.
  if (doc.size() != 2 || doc.begin().key() != "eventName" || std::next(doc.begin()).key() != "custom_params") {
    *reason = "event must hold exactly \"eventName\" then \"custom_params\"";
    return std::nullopt;
  }
  const auto& name = doc["eventName"];
  const auto& params = doc["custom_params"];
  if (!name.is_string() || name.get<std::string>().empty()) {
    *reason = "\"eventName\" must be a non-empty text";
    return std::nullopt;
  }
  if (!params.is_object() || params.empty()) {
    *reason = "\"custom_params\" must be a non-empty object";
    return std::nullopt;
  }
  for (const auto& [key, value] : params.items()) {
    // Numbers are not converted: {"level":"5"} passes and {"level":5} is refused.
    if (!value.is_string()) {
      *reason = "property \"" + key + "\" is not a text";
      return std::nullopt;
    }
  }
  return Event{name.get<std::string>(), params.dump(), std::string(plain)};
}

int Run(const Options& options, const std::atomic<bool>& stop) {
  // Both settings are checked before the database is touched. Exit code 2 means a wrong setting, 1
  // a database or port that could not be opened.
  if (!eng::IsValidAesKeyLength(options.key.size())) {
    std::fprintf(stderr, "collector: the telemetry key must be 16, 24 or 32 bytes (set WORKSHOP_TELEMETRY_KEY)\n");
    return 2;
  }
  if (options.clientTag.empty()) {
    std::fprintf(stderr, "collector: no client tag (set WORKSHOP_CLIENT_TAG)\n");
    return 2;
  }
  Store store;
  std::string error;
  if (!store.Open(options.dbPath, &error)) {
    std::fprintf(stderr, "collector: %s\n", error.c_str());
    return 1;
  }

  auto event = [&](const HttpRequest& req) -> HttpResponse {
    // One header, and the right one: a second "mainorigin" (right, then wrong) is not a matter of
    // which one a reader happens to take.
    if (req.HeaderCount("mainorigin") != 1 || *req.Header("mainorigin") != options.clientTag)
      return Reject(400, "missing, repeated or wrong \"mainorigin\" header");
    const auto cipher = eng::Base64Decode(req.body);
    if (!cipher) return Reject(400, "body is not Base64");
    const eng::CryptoResult plain = eng::AesEcbDecrypt(*cipher, options.key);
    if (!plain) return Reject(400, "body does not decrypt with the shared key");
    std::string reason;
    const std::optional<Event> parsed = ParseEvent(plain.bytes, &reason);
    if (!parsed) return Reject(400, reason);
    if (!store.Add(*parsed)) return Reject(500, "could not store the event");
    std::fprintf(stderr, "collector: stored event %s %s\n", parsed->name.c_str(), parsed->propertiesJson.c_str());
    return {200, "text/plain", "ok\n"};
  };
  auto handle = [&](const HttpRequest& req) -> HttpResponse {
    if (req.path == kTelemetryPath) {
      if (req.method != "POST") return Reject(405, "post events to " + std::string(kTelemetryPath));
      // Faults hit the telemetry endpoint only, so a game can fetch its configuration from a collector
      // whose event intake is broken.
      if (options.delayMs > 0) Pause(options.delayMs, stop);
      // Comes after the delay, so the two faults can be combined. With the delay alone the event
      // is still handled and stored.
      if (options.failStatus > 0) return Reject(options.failStatus, "fault injected by --fail-status");
      return event(req);
    }
    if (req.path == kConfigPath) {
      if (req.method != "GET") return Reject(405, "fetch the configuration with GET");
      if (options.configPath.empty()) return Reject(404, "no configuration document (--config)");
      const eng::FileReadResult doc = eng::ReadWholeFile(options.configPath, kMaxConfigBytes);
      if (!doc.ok()) return Reject(404, "configuration document not readable: " + doc.error);
      return {200, "application/json", doc.bytes};
    }
    return Reject(404, "no such endpoint: " + req.path);
  };

  // Declared after the store and the handler that it uses, so it is destroyed before them.
  HttpServer server({.host = options.host,
                     .port = options.port,
                     .requestSeconds = options.requestSeconds,
                     .idleSeconds = options.requestSeconds,
                     .maxBodyBytes = kMaxBodyBytes},
                    handle);
  const int port = server.Bind(error);
  if (port <= 0) {
    std::fprintf(stderr, "collector: %s\n", error.c_str());
    return 1;
  }
  std::printf("collector listening on http://%s:%d\n", options.host.c_str(), port);
  // Standard output is buffered in full when it goes to a pipe; without the flush a script waiting
  // for the port would see nothing until exit.
  std::fflush(stdout);
  server.Run(stop);
  return 0;
}

}  // namespace collector
