#include "services/analytics_body.h"

#include <algorithm>

#include "services/analytics_request.h"

namespace {

// A double quote would close a JSON string early once the backslashes are stripped; control characters
// come out of the serialiser as \uXXXX escapes, which lose their backslash the same way.
bool BreaksJson(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c == '"' || c < 0x20 || c == 0x7F;
  });
}

void EraseAll(std::string& text, char c) { text.erase(std::remove(text.begin(), text.end(), c), text.end()); }

}  // namespace

std::string BuildPropertyText(const AnalyticsProperties& properties) {
  std::string text = "{";
  for (const auto& [key, value] : properties) {
    text += '"';
    text += key;
    text += "\":\"";
    text += value;
    text += "\",";
  }
  text.pop_back();
  text.pop_back();
  return text;
}

AnalyticsBodyResult BuildAnalyticsBody(std::string_view eventName, const AnalyticsProperties& properties) {
  AnalyticsBodyResult result;
  if (properties.empty()) {
    result.error = "event has no properties";
    return result;
  }
  if (BreaksJson(eventName)) {
    result.error = "event name holds a double quote or a control character";
    return result;
  }
  for (const auto& [key, value] : properties) {
    if (BreaksJson(key) || BreaksJson(value)) {
      result.error = "property \"" + key + "\" holds a double quote or a control character";
      return result;
    }
  }
  std::string text = SerializeAnalyticsRequest({std::string(eventName), BuildPropertyText(properties)});
  if (text.empty()) {
    result.error = "event text is not valid UTF-8";
    return result;
  }
  EraseAll(text, '\'');
  EraseAll(text, '\\');
  // Only the first match is the request's own key: the name cannot hold a quote, so any later match
  // comes from a property that happens to be called custom_params and must stay as it is.
  static constexpr std::string_view kOpen = "custom_params\":\"";
  if (const std::size_t at = text.find(kOpen); at != std::string::npos) text.erase(at + kOpen.size() - 1, 1);
  text += '}';
  result.body = std::move(text);
  return result;
}
