#pragma once
// Animation controller parameters: booleans that stay set and triggers that stay raised until a pose
// driver consumes them. The animator decides nothing about poses itself; a driver component on the
// same object (a character rig, say) reads the parameters every frame.
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/component.h"

namespace eng {

class Animator : public Cloneable<Animator> {
 public:
  void SetBool(std::string_view name, bool value) { bools_[std::string(name)] = value; }
  bool GetBool(std::string_view name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
  }
  // Raises a trigger; it stays raised until consumed or reset.
  void SetTrigger(std::string_view name) {
    triggers_.insert(std::string(name));
    ++triggerCount_;
  }
  void ResetTrigger(std::string_view name) {
    auto it = triggers_.find(name);
    if (it != triggers_.end()) triggers_.erase(it);
  }
  bool IsTriggered(std::string_view name) const { return triggers_.find(name) != triggers_.end(); }
  // True once per raise: the driver takes the trigger.
  bool ConsumeTrigger(std::string_view name) {
    auto it = triggers_.find(name);
    if (it == triggers_.end()) return false;
    triggers_.erase(it);
    return true;
  }
  // Triggers raised since the start (for tools and tests).
  int triggerCount() const { return triggerCount_; }

 private:
  std::map<std::string, bool, std::less<>> bools_;
  std::set<std::string, std::less<>> triggers_;
  int triggerCount_ = 0;
};

}  // namespace eng
