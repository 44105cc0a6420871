#pragma once
// Generation-checked handles: a slot index plus the slot's generation when the handle was made.
// Slot 0 is never used, so a default handle is invalid; a freed slot bumps its generation, so old
// handles to it stop resolving instead of pointing at whatever lives there next.
#include <cstdint>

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

}  // namespace eng
