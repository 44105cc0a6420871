// Telemetry costs on the main loop: building and encrypting one event, Base64 of image-sized data, and
// the frame time while a post hangs until its time-out.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/crypto.h"
#include "engine/platform/web_request.h"
#include "services/analytics_body.h"
#include "services/our_analytics.h"
#include "services/quilmet_aes.h"

namespace {

void BM_BuildAndEncryptEvent(benchmark::State& state) {
  const AnalyticsProperties props{{"RemoveAdsBtn", "test"}};
  for (auto _ : state) {
    AnalyticsBodyResult body = BuildAnalyticsBody("EVENTNAME", props);
    std::optional<std::string> posted = QuilmetAES::AesEncrypt(*body.body, "0123456789ABCDEF");
    // Marks the result as used, so the compiler cannot drop the work that produced it.
    benchmark::DoNotOptimize(posted);
  }
}
BENCHMARK(BM_BuildAndEncryptEvent)->Unit(benchmark::kMicrosecond);

void BM_Base64EncodeDecode1MiB(benchmark::State& state) {
  std::string bytes(1 << 20, '\0');
  // The product alone repeats every 256 bytes; the shifted term breaks that up. Byte 0 is 0, while
  // byte 256 is 33536 + 2, which keeps 2 in its low eight bits.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + (i >> 7));
  for (auto _ : state) {
    const std::string text = eng::Base64Encode(bytes);
    auto back = eng::Base64Decode(text);
    benchmark::DoNotOptimize(back);
  }
  // Counts the raw bytes twice, once for encoding and once for decoding: 2 MiB per iteration,
  // whatever the length of the Base64 text.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()) * 2);
}
BENCHMARK(BM_Base64EncodeDecode1MiB)->Unit(benchmark::kMillisecond);

// A loopback listener that accepts connections into its backlog and never answers.
struct SilentServer {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int port = 0;
  SilentServer() {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, so the system picks a free one; getsockname then reads back
    // which, and ntohs puts it in host byte order for the URL.
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(fd, 16);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
  }
  ~SilentServer() { close(fd); }
};

// The real loop (Scene::Step) with one post hanging until its 0.3 s time-out: reports the median and
// the longest frame; the goal is longest <= median + 1 ms.
void BM_FramesWhileAPostHangs(benchmark::State& state) {
  // Keeps informational log lines from adding output time to the measured frames; the level is set
  // to Info at the end.
  eng::SetLogLevel(eng::LogLevel::Warn);
  SilentServer server;
  // Declared outside the loop so that one client serves every iteration and outlives each scene
  // whose component points to it.
  eng::WebClient web;
  std::vector<double> frames;
  for (auto _ : state) {
    eng::Scene scene;
    auto& analytics = scene.CreateObject("Analytics").AddComponent<OurAnalytics>();
    analytics.link = "http://127.0.0.1:" + std::to_string(server.port) + "/api/v1/analytics/event";
    analytics.encryptionKey = "0123456789ABCDEF";
    analytics.clientTag = "WORKSHOP";
    analytics.webClient = &web;
    analytics.timeoutSeconds = 0.3;
    analytics.GrantConsent();
    scene.FinishBuild();
    analytics.LogAnalytics("EVENTNAME", {{"RemoveAdsBtn", "test"}});
    // A guard against looping forever: the post should end after about 0.3 s, so routines still
    // running after 5 s are reported as an error below.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (scene.routines().Count() > 0 && std::chrono::steady_clock::now() < deadline) {
      const auto t0 = std::chrono::steady_clock::now();
      scene.Step(1.0 / 60);
      // Only Step lies between the two clock readings. The sleep after it is left out, and it
      // limits a 0.3 s wait to roughly 300 frames at most.
      frames.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (scene.routines().Count() > 0) state.SkipWithError("the post did not time out");
  }
  // Sorting puts the longest frame last and the median in the middle, over the frames of all
  // iterations together. With an even count the upper middle one is taken: index 2 of 4.
  std::sort(frames.begin(), frames.end());
  if (!frames.empty()) {
    state.counters["median_frame_us"] = frames[frames.size() / 2];
    state.counters["longest_frame_us"] = frames.back();
    state.counters["frames"] = double(frames.size());
  }
  eng::SetLogLevel(eng::LogLevel::Info);
}
// The count is fixed because each iteration waits out a whole time-out; three give enough frames
// without a long run.
BENCHMARK(BM_FramesWhileAPostHangs)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
