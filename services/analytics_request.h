#pragma once
// The telemetry request record and its JSON form: one object, no white space, "eventName" first and
// "custom_params" second, both as JSON strings.
#include <string>

struct AnalyticsRequest {
  std::string eventName;      // the event's name
  std::string custom_params;  // the pre-formatted property text (see BuildPropertyText)
};

// Writes the record with the JSON serialiser. Throws nothing; text that is not valid UTF-8 gives an
// empty result, which callers treat as "cannot be sent".
std::string SerializeAnalyticsRequest(const AnalyticsRequest& request);
