#pragma once
// The reference collector: serves the remote-configuration document and accepts telemetry events,
// which it decrypts, checks and stores in SQLite. Meant for local development and end-to-end tests.
#include <atomic>
#include <optional>
#include <string>
#include <string_view>

namespace collector {

// Path of the remote-configuration document on the collector.
inline constexpr const char* kConfigPath = "/api/v1/config";

struct Options {
  std::string host = "127.0.0.1";  // loopback unless the developer asks for more
  int port = 0;                    // 0: any free port (printed on standard output)
  std::string dbPath = "collector.sqlite";
  std::string configPath;       // served at kConfigPath, read at every request; empty: 404
  std::string key;              // shared AES key text (from the deployment settings, never the command line)
  std::string clientTag;        // expected "mainorigin" header value
  int failStatus = 0;           // fault injection: answer every event post with this status
  int delayMs = 0;              // fault injection: wait this long before answering an event post
  double requestSeconds = 5.0;  // a request must arrive whole within this; an idle connection lasts as long
};

// A stored event as the collector understood it.
struct Event {
  std::string name;
  std::string propertiesJson;  // the custom_params object, compact JSON
  std::string body;            // the decrypted text exactly as received
};

// Checks a decrypted body: one JSON object {"eventName": text, "custom_params": {text: text, ...}} with
// exactly those two keys in that order and at least one property. Returns the event, or the reason.
std::optional<Event> ParseEvent(std::string_view plain, std::string* reason);

// Runs the server until `stop` turns true (checked a few times a second). Returns a process exit code.
int Run(const Options& options, const std::atomic<bool>& stop);

}  // namespace collector
