/*
 * Holds the player's record, saves it when coins change and reports the balance as text. Coins
 * paid ahead are already in data.money and saved, but heldBack_ keeps them out of the shown
 * balance until later AddCoins calls release them.
 */
#include "content/user_manager.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/core/log.h"
#include "engine/platform/settings.h"

namespace {
constexpr const char* kTag = "user";
}

UserManager* UserManager::instance = nullptr;

void UserManager::OnCreate() {
  ENG_ASSERT(settings != nullptr, "set UserManager::settings before the scene build ends");
  // Load leaves data alone when nothing usable is stored, so it must start fresh.
  data = UserData{};
  instance = this;
  Load();
}

void UserManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void UserManager::Load() {
  ENG_ASSERT(settings != nullptr, "UserManager::Load needs UserManager::settings");
  // The next save overwrites the stored value; a copy of an unusable one is kept, as it was, so a damaged
  // record can still be recovered by hand.
  auto keepAside = [&](const std::string& why) {
    eng::LogError(kTag, "stored player record is unusable (" + why +
                            "); using a fresh record, the stored value is kept under \"" + kUnreadableKey + "\"");
  };
  switch (settings->KindOf(kKey)) {
    case eng::SettingKind::None: break;
    case eng::SettingKind::Int:
      keepAside("an integer, not a text");
      settings->SetInt(kUnreadableKey, settings->GetInt(kKey));
      break;
    case eng::SettingKind::Text: {
      std::string text = settings->GetString(kKey);
      UserDataReadResult read = ReadUserData(text);
      if (read.ok) {
        data = std::move(read.data);
      } else {
        keepAside(read.error);
        settings->SetString(kUnreadableKey, text);
      }
      break;
    }
  }
  ShowBalance();
}

void UserManager::Save() {
  ENG_ASSERT(settings != nullptr, "UserManager::Save needs UserManager::settings");
  settings->SetString(kKey, WriteUserData(data));
}

int64_t UserManager::Add(int amount) {
  // Summed in 64 bits so the limits can be tested without overflow. At 2147483640, adding 10 stops
  // at 2147483647 and returns 7.
  const int64_t sum = int64_t(data.money) + amount;
  const int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  if (sum < lo || sum > hi) eng::LogWarn(kTag, "coin balance would overflow; keeping it at the limit");
  const int32_t before = data.money;
  data.money = int32_t(sum < lo ? lo : sum > hi ? hi : sum);
  return int64_t(data.money) - before;
}

void UserManager::AddCoins(int amount) {
  // With 50 held back, AddCoins(30) only reveals 30. A second AddCoins(30) reveals the last 20,
  // then adds and saves 10.
  if (amount > 0 && heldBack_ > 0) {
    const int shown = std::min(amount, heldBack_);
    heldBack_ -= shown;
    amount -= shown;
    if (amount == 0) {
      ShowBalance();
      return;
    }
  }
  Add(amount);
  ShowBalance();
  Save();
}

void UserManager::PayAhead(int amount) {
  if (amount <= 0) {
    AddCoins(amount);
    return;
  }
  // Holds back what was really added, so coins cut off at the limit are not counted.
  heldBack_ += int(Add(amount));
  ShowBalance();
  Save();
}

void UserManager::ShowBalance() {
  if (onBalanceText) onBalanceText(std::to_string(int64_t(data.money) - heldBack_));
}
