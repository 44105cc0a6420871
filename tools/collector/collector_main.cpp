// collector: reference server for the game's telemetry events and remote configuration.
// Usage: collector [--host H] [--port N] [--db FILE] [--config FILE] [--fail-status CODE] [--delay-ms MS]
//                  [--request-seconds S]
// The shared key and the client tag come from the deployment settings (WORKSHOP_TELEMETRY_KEY,
// WORKSHOP_CLIENT_TAG or deploy.json), never from the command line, where other users could read them.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "services/deploy_config.h"
#include "tools/collector/collector_server.h"

namespace {

std::atomic<bool> g_stop{false};

extern "C" void OnSignal(int) { g_stop.store(true); }

bool ParseSeconds(const char* text, double lo, double hi, double* out) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (!end || *end != '\0' || !(v >= lo && v <= hi)) return false;
  *out = v;
  return true;
}

bool ParseInt(const char* text, int lo, int hi, int* out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!end || *end != '\0' || v < lo || v > hi) return false;
  *out = static_cast<int>(v);
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: collector [--host 127.0.0.1] [--port 0] [--db collector.sqlite] [--config doc.json]\n"
               "                 [--fail-status CODE] [--delay-ms MS] [--request-seconds 5]\n"
               "key and client tag: WORKSHOP_TELEMETRY_KEY, WORKSHOP_CLIENT_TAG or deploy.json\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  collector::Options options;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    auto take = [&]() {
      ++i;
      return value;
    };
    if (!value) return Usage();
    if (std::strcmp(arg, "--host") == 0)
      options.host = take();
    else if (std::strcmp(arg, "--db") == 0)
      options.dbPath = take();
    else if (std::strcmp(arg, "--config") == 0)
      options.configPath = take();
    else if (std::strcmp(arg, "--port") == 0) {
      if (!ParseInt(take(), 0, 65535, &options.port)) return Usage();
    } else if (std::strcmp(arg, "--fail-status") == 0) {
      if (!ParseInt(take(), 400, 599, &options.failStatus)) return Usage();
    } else if (std::strcmp(arg, "--delay-ms") == 0) {
      if (!ParseInt(take(), 0, 600000, &options.delayMs)) return Usage();
    } else if (std::strcmp(arg, "--request-seconds") == 0) {
      if (!ParseSeconds(take(), 0.05, 3600, &options.requestSeconds)) return Usage();
    } else
      return Usage();
  }
  const DeployConfig deploy = LoadDeployConfig();
  options.key = deploy.telemetryKey;
  options.clientTag = deploy.clientTag;

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  return collector::Run(options, g_stop);
}
