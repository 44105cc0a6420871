#include "services/our_analytics.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/crypto.h"
#include "engine/platform/web_request.h"
#include "services/deploy_config.h"
#include "services/quilmet_aes.h"

namespace {
constexpr const char* kTag = "analytics";

// The tag goes into a request header: plain upper-case letters, digits and "_" keep it a single token.
bool IsHeaderSafeWord(const std::string& word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}
// Only an address that names http or https is posted to: without a scheme the web library would guess
// plain http, and any other scheme is not a telemetry endpoint.
bool HasWebScheme(const std::string& link) {
  auto starts = [&](std::string_view scheme) {
    if (link.size() < scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(link[i])) != scheme[i]) return false;
    return true;
  };
  return starts("http://") || starts("https://");
}
}  // namespace

OurAnalytics* OurAnalytics::Instance = nullptr;

void OurAnalytics::OnCreate() {
  if (Instance != nullptr && Instance != this) {
    scene().Destroy(gameObject());
    return;
  }
  Instance = this;
}

void OurAnalytics::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void OurAnalytics::Configure(const DeployConfig& deploy) {
  link = deploy.TelemetryLink();
  encryptionKey = deploy.telemetryKey;
  clientTag = deploy.clientTag;
  settingsProblemLogged_ = false;
}

eng::WebClient& OurAnalytics::Client() {
  if (webClient) return *webClient;
  if (!ownClient_) ownClient_ = std::make_unique<eng::WebClient>();
  return *ownClient_;
}

bool OurAnalytics::ReadyToSend() {
  std::string problem;
  if (link.empty())
    problem = "no telemetry address configured";
  else if (!HasWebScheme(link))
    problem = "telemetry address must start with http:// or https://";
  else if (!eng::IsValidAesKeyLength(encryptionKey.size()))
    // Length only: the key itself stays out of the log.
    problem =
        "telemetry key must be 16, 24 or 32 bytes of UTF-8, configured key has " + std::to_string(encryptionKey.size());
  else if (!IsHeaderSafeWord(clientTag))
    problem = "client tag must be one upper-case word (A-Z, 0-9, _)";
  if (problem.empty()) return true;
  if (!settingsProblemLogged_) {
    eng::LogWarn(kTag, problem + "; events are not posted");
    settingsProblemLogged_ = true;
  }
  return false;
}

void OurAnalytics::LogAnalytics(const std::string& EventName, const AnalyticsProperties& Properties) {
  AnalyticsBodyResult built = BuildAnalyticsBody(EventName, Properties);
  if (!built.body) {
    eng::LogError(kTag, "event \"" + EventName + "\" not posted: " + built.error);
    return;
  }
  if (!consent_) {
    if (held_.size() >= kMaxHeldEvents) {
      eng::LogWarn(kTag, "event \"" + EventName + "\" dropped: " + std::to_string(kMaxHeldEvents) +
                             " events already wait for the player's consent");
      return;
    }
    eng::LogDebug(kTag, "event \"" + EventName + "\" waits for the player's consent");
    held_.push_back(std::move(*built.body));
    return;
  }
  if (!ReadyToSend()) return;
  StartRoutine(Send(std::move(*built.body)));
}

void OurAnalytics::GrantConsent() {
  if (consent_) return;
  consent_ = true;
  std::vector<std::string> held = std::move(held_);
  held_.clear();
  if (held.empty() || !ReadyToSend()) return;
  for (std::string& body : held) StartRoutine(Send(std::move(body)));
}

eng::Routine OurAnalytics::Send(std::string body) {
  const std::optional<std::string> cipher = QuilmetAES::AesEncrypt(body, encryptionKey);
  if (!cipher) co_return;  // the key was checked before; an empty body cannot happen
  const eng::WebRequestPtr request = Client().Post({
      .url = link,
      .body = *cipher,
      .contentType = "text/plain",
      .headers = {{"mainorigin", clientTag}},
      .timeoutSeconds = timeoutSeconds,
  });
  ++postsStarted_;
  // A named awaiter: GCC 12 mishandles lambda captures in a temporary awaiter of a co_await.
  eng::WaitUntil finished{[request] { return request->done(); }};
  co_await finished;
  // The answer is not used; failures end the post quietly.
  if (!request->error().empty())
    eng::LogDebug(kTag, "post ended without an answer: " + request->error());
  else if (!request->succeeded())
    eng::LogDebug(kTag, "post answered HTTP " + std::to_string(request->status()));
}
