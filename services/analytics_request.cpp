/*
 * Serialises the event record into the text that BuildAnalyticsBody then edits.
 */
#include "services/analytics_request.h"

#include <nlohmann/json.hpp>

std::string SerializeAnalyticsRequest(const AnalyticsRequest& request) {
  // ordered_json keeps insertion order; plain json would sort custom_params first.
  nlohmann::ordered_json doc;
  doc["eventName"] = request.eventName;
  doc["custom_params"] = request.custom_params;
  try {
    return doc.dump();
  } catch (const nlohmann::json::type_error&) {
    return {};  // invalid UTF-8
  }
}
