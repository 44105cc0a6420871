#pragma once
// Generation-checked handles: a slot index plus the slot's generation when the handle was made.
// Slot 0 is never used, so a default handle is invalid; a freed slot bumps its generation, so old
// handles to it stop resolving instead of pointing at whatever lives there next.
#include <cstdint>
#include <vector>

namespace eng {

template <class Tag>
struct Handle {
  uint32_t index = 0;
  uint32_t generation = 0;
  explicit operator bool() const { return index != 0; }
  bool operator==(const Handle&) const = default;
};

struct ObjectTag;
struct RoutineTag;
struct TweenTag;
using ObjectHandle = Handle<ObjectTag>;
using RoutineHandle = Handle<RoutineTag>;
using TweenHandle = Handle<TweenTag>;

// Slot-table bookkeeping shared by the scene, routines and tweens: a slot is reused from the free list
// before the table grows. `Slot` needs a `generation` member (starting at 1).
template <class Slot>
uint32_t AcquireSlot(std::vector<Slot>& slots, std::vector<uint32_t>& freeList) {
  if (!freeList.empty()) {
    const uint32_t index = freeList.back();
    freeList.pop_back();
    return index;
  }
  slots.emplace_back();
  return uint32_t(slots.size() - 1);
}

// Retires a slot: its generation moves on (skipping 0), so handles to it stop resolving, and it goes
// back on the free list.
template <class Slot>
void RetireSlot(std::vector<Slot>& slots, std::vector<uint32_t>& freeList, uint32_t index) {
  Slot& s = slots[index];
  if (++s.generation == 0) s.generation = 1;
  freeList.push_back(index);
}

}  // namespace eng
