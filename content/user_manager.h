#pragma once
// Owns the player's record: loads it from the stored settings when created, shows the coin balance
// and writes the whole record back after every change.
#include <cstdint>
#include <functional>
#include <string>

#include "content/user_data.h"
#include "engine/core/component.h"

namespace eng {
class Settings;
}

class UserManager : public eng::Component {
 public:
  // The manager in the scene; set when it is created, cleared when it is destroyed.
  static UserManager* instance;

  // Settings key of the stored record.
  static constexpr const char* kKey = "user_data";
  // Where a stored record that cannot be used (unreadable, of the wrong kind, too long) is copied, as it
  // was, before the next save replaces it.
  static constexpr const char* kUnreadableKey = "user_data_unreadable";

  // The record in use; a fresh record until a stored one is loaded.
  UserData data;
  // The store the record lives in; the scene sets it before the build ends. Not owned.
  eng::Settings* settings = nullptr;
  // Balance display: called with `money` in decimal whenever it changes and after loading. Until the
  // interface text widget is wired in, the scene connects whatever shows the balance here.
  std::function<void(const std::string&)> onBalanceText;

  // Replaces `data` with the stored record if there is a readable one, then updates the display.
  void Load();
  // Sets the stored "user_data" text to the record's JSON (committed with the frame).
  void Save();
  // Adds amount (negative lowers it; the balance saturates at the 32-bit limits), updates the
  // display and saves. A positive amount first comes out of what PayAhead holds back from the display:
  // that part is already in the record, so it only raises the display.
  void AddCoins(int amount);
  // Adds a payment that coin pictures will show landing later: the record takes it and is saved at once,
  // so a game that stops before the pictures land keeps it; the display leaves it out until AddCoins
  // calls of the same total show it.
  void PayAhead(int amount);
  // What PayAhead has paid that the display does not show yet.
  int heldBack() const { return heldBack_; }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void ShowBalance();
  // Adds amount to `money`, saturating at the 32-bit limits; returns what was really added.
  int64_t Add(int amount);

  int heldBack_ = 0;
};
