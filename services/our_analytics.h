#pragma once
// Posts telemetry events: each event is built into a small JSON text, encrypted under the shared key,
// written as Base64 and POSTed once to the analytics endpoint. Nothing comes back that the game uses;
// a failed post is not retried. Nothing leaves the device before the player has consented (accepted
// the terms): events due earlier wait in memory and are posted, in order, once consent is given.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "services/analytics_body.h"

namespace eng {
class WebClient;
}  // namespace eng
struct DeployConfig;

class OurAnalytics : public eng::Component {
 public:
  // The first instance created; a later one destroys its own scene object.
  static OurAnalytics* Instance;

  // Address of the event endpoint (path "/api/v1/analytics/event"). Empty: events are not posted.
  std::string link;
  // Shared AES key text (16 characters for AES-128). Secret: never logged or shown.
  std::string encryptionKey;
  // Upper-case word sent in the "mainorigin" header.
  std::string clientTag;
  // Time-out of each post.
  double timeoutSeconds = 20.0;
  // Web client the posts run on; set by the scene, not owned. Null: the component makes its own.
  eng::WebClient* webClient = nullptr;

  // Takes link, key and client tag from the deployment settings.
  void Configure(const DeployConfig& deploy);

  // Builds the event and starts its send routine; returns at once. Before consent the built event is
  // kept and sent by GrantConsent. Events that cannot be built or sent (see BuildAnalyticsBody, a bad
  // key, missing settings) are logged and dropped.
  void LogAnalytics(const std::string& EventName, const AnalyticsProperties& Properties);

  // The player's consent to telemetry: from now on events are posted at once, and the ones kept so far
  // are posted now, in the order they were logged. Kept events live in memory only: a game closed
  // before consent drops them, as it would a failed post.
  void GrantConsent();
  bool consentGiven() const { return consent_; }
  // Events built and waiting for consent.
  size_t heldEvents() const { return held_.size(); }
  // At most this many events wait for consent; later ones are dropped with a log line.
  static constexpr size_t kMaxHeldEvents = 32;

  // Number of posts handed to the web client so far (for tools and tests).
  int postsStarted() const { return postsStarted_; }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  eng::Routine Send(std::string body);
  bool ReadyToSend();
  eng::WebClient& Client();

  std::unique_ptr<eng::WebClient> ownClient_;
  std::vector<std::string> held_;  // bodies waiting for consent
  bool consent_ = false;
  int postsStarted_ = 0;
  bool settingsProblemLogged_ = false;
};
