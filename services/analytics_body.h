#pragma once
// Builds the text of a telemetry event: the property text, then the body around it. The body is
// assembled by text surgery on the serialised request rather than as nested JSON, because the server
// expects exactly these bytes; inputs that would break the JSON are refused instead of sent.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Event properties in enumeration order: key and value text.
using AnalyticsProperties = std::vector<std::pair<std::string, std::string>>;

// The value of "custom_params" before the body steps: "{" then "\"key\":\"value\"," per entry, with the
// last two characters removed, e.g. {"a":"1","b":"2 for a → 1, b → 2. Needs at least one entry.
std::string BuildPropertyText(const AnalyticsProperties& properties);

// Outcome of building a body: the text, or why the event cannot be sent.
struct AnalyticsBodyResult {
  std::optional<std::string> body;
  std::string error;
};

// The body text: serialise {eventName, property text}, drop every apostrophe and backslash, open the
// property object, close the whole. For E with a → 1, b → 2: {"eventName":"E","custom_params":{"a":"1","b":"2"}}.
// Refused: no properties; a double quote or control character in the name, a key or a value (they
// would reach the server as broken JSON); text that is not valid UTF-8.
AnalyticsBodyResult BuildAnalyticsBody(std::string_view eventName, const AnalyticsProperties& properties);
