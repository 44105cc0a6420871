// collector_load: how many good event posts a running collector takes per second while slow clients
// hold connections open, over kept-alive connections or a new connection per post.
// Usage: collector_load --port N [--host 127.0.0.1] [--seconds 5] [--slow 20] [--slow-interval-ms 2000]
//                       [--clients 1] [--no-keep-alive]
// The key and client tag come from the deployment settings, as for the collector itself. Prints one
// JSON line with the figures.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/crypto.h"
#include "services/deploy_config.h"
#include "tools/collector/http_probe.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
  std::string host = "127.0.0.1";
  // Stays 0 unless --port is given, and main refuses 0, so the port is mandatory.
  int port = 0;
  double seconds = 5;
  int slow = 20;
  // Pause between rounds. A round sends one byte on each slow connection, so 20 connections at
  // 2000 ms send about 10 bytes a second together.
  int slowIntervalMs = 2000;
  int clients = 1;
  bool keepAlive = true;
};

int Usage() {
  std::fprintf(stderr,
               "usage: collector_load --port N [--host 127.0.0.1] [--seconds 5] [--slow 20] [--slow-interval-ms "
               "2000] [--clients 1] [--no-keep-alive]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    // This option takes no value, so it is handled before the check that one follows.
    if (arg == "--no-keep-alive") {
      s.keepAlive = false;
      continue;
    }
    if (!value) return Usage();
    ++i;
    if (arg == "--host")
      s.host = value;
    else if (arg == "--port")
      s.port = std::atoi(value);
    else if (arg == "--seconds")
      s.seconds = std::atof(value);
    else if (arg == "--slow")
      s.slow = std::atoi(value);
    else if (arg == "--slow-interval-ms")
      s.slowIntervalMs = std::atoi(value);
    else if (arg == "--clients")
      s.clients = std::atoi(value);
    else
      return Usage();
  }
  // atoi and atof return 0 for text that is not a number, so a mistyped port or duration ends
  // here. --slow may be 0, which measures without slow clients.
  if (s.port <= 0 || s.seconds <= 0 || s.slow < 0 || s.clients < 1 || s.slowIntervalMs < 1) return Usage();
  const DeployConfig deploy = LoadDeployConfig();
  // Encrypted once, before the timing starts, so the clients' own encryption cost stays out of the
  // figures. The text has the shape ParseEvent demands; anything else would be answered with 400
  // and counted as failed.
  const eng::CryptoResult cipher =
      eng::AesEcbEncrypt(R"({"eventName":"LOAD","custom_params":{"RemoveAdsBtn":"test"}})", deploy.telemetryKey);
  if (!cipher || deploy.clientTag.empty()) {
    std::fprintf(stderr, "collector_load: set WORKSHOP_TELEMETRY_KEY and WORKSHOP_CLIENT_TAG as for the collector\n");
    return 2;
  }
  const std::string post = collector::probe::EventPost(eng::Base64Encode(cipher.bytes),
                                                       "mainorigin: " + deploy.clientTag + "\r\n", s.keepAlive);

  std::atomic<bool> stop{false};
  std::atomic<int> slowCutOff{0}, slowOpened{0};
  // Slow clients: the start of a post, one byte at a time; a client the server cuts off comes back.
  std::thread slow([&] {
    // Contains no empty line, even where it wraps round to its start, so the server never sees the
    // end of the headers and keeps waiting.
    const std::string drip = "POST /api/v1/analytics/event HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // -1 marks a slot without a connection; the loop tries to fill it in every round.
    std::vector<int> fds(size_t(s.slow), -1);
    std::vector<size_t> sent(size_t(s.slow), 0);
    while (!stop) {
      for (size_t i = 0; i < fds.size(); ++i) {
        if (fds[i] >= 0 && collector::probe::ClosedByServer(fds[i])) {
          ::close(fds[i]);
          fds[i] = -1;
          ++slowCutOff;
        }
        if (fds[i] < 0) {
          fds[i] = collector::probe::Connect(s.host, s.port);
          sent[i] = 0;
          if (fds[i] >= 0) ++slowOpened;
        }
        if (fds[i] >= 0) collector::probe::SendAll(fds[i], std::string(1, drip[sent[i]++ % drip.size()]));
      }
      // Sleeps in steps of 10 ms so that `stop` is noticed soon, even in the middle of a long
      // interval.
      for (int waited = 0; waited < s.slowIntervalMs && !stop; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the slow clients are in place first

  std::atomic<long> good{0}, failed{0};
  std::vector<std::thread> clients;
  const auto start = Clock::now();
  const auto until = start + std::chrono::duration<double>(s.seconds);
  for (int c = 0; c < s.clients; ++c) {
    clients.emplace_back([&] {
      int fd = -1;
      while (Clock::now() < until) {
        if (fd < 0) fd = collector::probe::Connect(s.host, s.port);
        // -1 stands for a failed connect, a failed send or no whole answer within 5 seconds; all
        // of them count as failed posts.
        const int status = fd >= 0 && collector::probe::SendAll(fd, post) ? collector::probe::ReadAnswer(fd, 5.0) : -1;
        (status == 200 ? good : failed)++;
        // After a failure the connection is dropped even with keep-alive: a late answer to this
        // post could otherwise be taken for the answer to the next.
        if (!s.keepAlive || status != 200) {
          if (fd >= 0) ::close(fd);
          fd = -1;
        }
      }
      if (fd >= 0) ::close(fd);
    });
  }
  for (std::thread& t : clients) t.join();
  // Taken after the joins, because a post begun just before `until` may finish after it. If the
  // last answer comes at 5.2 s, the rate is divided by 5.2, not 5.
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  // Set only now, so the slow clients hold on through the whole measurement. The join then makes
  // their counters final before they are printed.
  stop = true;
  slow.join();
  std::printf(
      "{\"keepAlive\":%s,\"clients\":%d,\"slowClients\":%d,\"seconds\":%.2f,\"goodPosts\":%ld,\"failedPosts\":%ld,"
      "\"postsPerSecond\":%.1f,\"slowConnections\":%d,\"slowCutOff\":%d}\n",
      s.keepAlive ? "true" : "false", s.clients, s.slow, elapsed, good.load(), failed.load(),
      double(good.load()) / elapsed, slowOpened.load(), slowCutOff.load());
  return 0;
}
