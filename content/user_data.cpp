/*
 * Converts the player's record to and from JSON text. The kLists table drives both directions, so
 * a list entered there is both written and read, while money is handled separately. Reading fills
 * a local record and moves it into the result only after every field has passed, so a failed read
 * returns a fresh one.
 */
#include "content/user_data.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// Fields in declaration order, so the writer keeps the stored key order and the reader sees every list.
struct ListField {
  const char* key;
  std::vector<int32_t> UserData::*member;
};
// A list added to UserData needs a row here, or it is silently left out of the stored text.
constexpr ListField kLists[] = {
    {"ownedXboxStencils", &UserData::ownedXboxStencils},
    {"ownedPsStencils", &UserData::ownedPsStencils},
    {"ownedSwitchStencils", &UserData::ownedSwitchStencils},
    {"ownedStickers", &UserData::ownedStickers},
    {"ownedButtons", &UserData::ownedButtons},
    {"ownedColors", &UserData::ownedColors},
    {"ownedTextures", &UserData::ownedTextures},
};

// Leaves out untouched on failure; a float such as 1.0 is refused.
bool ReadInt32(const Json& j, int32_t& out) {
  // Unsigned values are tested first: read as int64_t, 18446744073709551615 would wrap to -1 and
  // pass. Here 3000000000 fails against 2147483647.
  if (j.is_number_unsigned()) {
    const auto u = j.get<uint64_t>();
    if (u > uint64_t(std::numeric_limits<int32_t>::max())) return false;
    out = int32_t(u);
    return true;
  }
  if (!j.is_number_integer()) return false;
  const auto i = j.get<int64_t>();
  if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) return false;
  out = int32_t(i);
  return true;
}

}  // namespace

std::string WriteUserData(const UserData& data) {
  Json j = Json::object();
  j["money"] = data.money;
  for (const auto& f : kLists) j[f.key] = data.*f.member;
  return j.dump();
}

UserDataReadResult ReadUserData(std::string_view text) {
  UserDataReadResult result;
  // Checked before parsing, so an oversized text costs no parse time.
  if (text.size() > kMaxUserDataBytes) {
    result.error = std::to_string(text.size()) + " bytes long, more than the " + std::to_string(kMaxUserDataBytes) +
                   " a record may have";
    return result;
  }
  Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) {
    result.error = "not valid JSON";
    return result;
  }
  if (!j.is_object()) {
    result.error = std::string("expected a JSON object, found ") + j.type_name();
    return result;
  }
  UserData data;
  if (auto it = j.find("money"); it != j.end() && !ReadInt32(*it, data.money)) {
    result.error = "\"money\" is not a 32-bit integer";
    return result;
  }
  for (const auto& f : kLists) {
    auto it = j.find(f.key);
    if (it == j.end()) continue;
    if (!it->is_array()) {
      result.error = std::string("\"") + f.key + "\" is not an array";
      return result;
    }
    std::vector<int32_t>& list = data.*f.member;
    list.reserve(it->size());
    for (const Json& item : *it) {
      int32_t v = 0;
      if (!ReadInt32(item, v)) {
        result.error = std::string("\"") + f.key + "\" holds an item that is not a 32-bit integer";
        return result;
      }
      // Order, duplicates and negative values are kept as stored.
      list.push_back(v);
    }
  }
  result.ok = true;
  result.data = std::move(data);
  return result;
}
