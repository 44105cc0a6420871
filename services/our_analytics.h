#pragma once
// Posts telemetry events: each event is built into a small JSON text, encrypted under the shared key,
// written as Base64 and POSTed once to the analytics endpoint. Nothing comes back that the game uses;
// a failed post is not retried.
#include <memory>
#include <string>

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

  // Builds the event and starts its send routine; returns at once. Events that cannot be built or
  // sent (see BuildAnalyticsBody, a bad key, missing settings) are logged and dropped.
  void LogAnalytics(const std::string& EventName, const AnalyticsProperties& Properties);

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
  int postsStarted_ = 0;
  bool settingsProblemLogged_ = false;
};
