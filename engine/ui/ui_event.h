#pragma once
// A list of callbacks a control calls: a button's click, an input field's text changes. Listeners
// run in the order they were added; the list is copied before the calls, so a listener may add or
// clear listeners safely.
#include <functional>
#include <utility>
#include <vector>

namespace eng {

template <class... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;
  // Appends a listener; an empty function is ignored.
  void AddListener(Listener fn) {
    if (fn) listeners_.push_back(std::move(fn));
  }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }
  void Invoke(Args... args) const {
    const std::vector<Listener> copy = listeners_;
    for (const Listener& fn : copy) fn(args...);
  }

 private:
  std::vector<Listener> listeners_;
};

}  // namespace eng
