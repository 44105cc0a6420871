#pragma once
// The player's stored record: the coin balance and the item indices owned per content kind. Stored as
// one compact JSON object under the settings key "user_data", keys in declaration order.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct UserData {
  int32_t money = 0;
  std::vector<int32_t> ownedXboxStencils;
  std::vector<int32_t> ownedPsStencils;
  std::vector<int32_t> ownedSwitchStencils;
  std::vector<int32_t> ownedStickers;
  std::vector<int32_t> ownedButtons;
  std::vector<int32_t> ownedColors;
  std::vector<int32_t> ownedTextures;

  bool operator==(const UserData&) const = default;
};

// Longest stored record ReadUserData accepts. The record is rewritten at every coin, so a text far past
// what the game ever writes (seven short index lists) would make each payment a long frame.
inline constexpr size_t kMaxUserDataBytes = 64 * 1024;

// Outcome of ReadUserData: data is the parsed record when ok, else a fresh record and error says why.
struct UserDataReadResult {
  bool ok = false;
  UserData data;
  std::string error;
};

// The record as compact JSON: {"money":0,"ownedXboxStencils":[],...} with no white space.
std::string WriteUserData(const UserData& data);

// Parses a stored record. Keys the record does not have are ignored; a missing key keeps its fresh
// value. Text that is not a JSON object, a field of the wrong type or out of 32-bit range, or a text
// longer than kMaxUserDataBytes, fails.
UserDataReadResult ReadUserData(std::string_view text);
