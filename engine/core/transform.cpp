/*
 * Keeps each object's placement relative to its parent and derives world values from it. Setters
 * store local values and mark the subtree dirty, and localToWorld rebuilds matrices when they are
 * next asked for. World setters convert into the parent's space and go through the local setters.
 * SetParent relinks the tree, tells the scene about root changes and can preserve the world
 * placement.
 */
#include "engine/core/transform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_inverse.hpp>

#include "engine/core/log.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/scene.h"

namespace eng {

void Transform::Invalidate() {
  // Relies on the rule that everything below a dirty transform is dirty too. localToWorld keeps it
  // by cleaning the ancestors before it clears its own flag.
  if (worldDirty_) return;  // the subtree below is already dirty
  worldDirty_ = true;
  for (Transform* c : children_) c->Invalidate();
}

const glm::mat4& Transform::localToWorld() const {
  if (worldDirty_) {
    const glm::mat4 local = ComposeTRS(localPosition_, localRotation_, localScale_);
    world_ = parent_ ? parent_->localToWorld() * local : local;
    worldDirty_ = false;
  }
  return world_;
}

// Inverted anew on each call, so keep the result when converting many points.
glm::mat4 Transform::worldToLocal() const { return glm::inverse(localToWorld()); }

glm::vec3 Transform::position() const { return glm::vec3(localToWorld()[3]); }

void Transform::SetPosition(const glm::vec3& p) {
  if (parent_) {
    // Under an unrotated parent at (10, 0, 0) with scale 2, world (14, 0, 0) becomes local (2, 0,
    // 0). The parent's matrix must be invertible, so no scale above may be zero.
    SetLocalPosition(glm::vec3(parent_->worldToLocal() * glm::vec4(p, 1.0f)));
  } else {
    SetLocalPosition(p);
  }
}

glm::quat Transform::rotation() const {
  // Multiplies quaternions up the chain instead of reading the matrix, whose axes also carry
  // scale.
  return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(const glm::quat& q) {
  // World is parent times local, hence the inverse on the left: under a parent turned 90 degrees
  // about Y, a world turn of 120 is stored as 30.
  SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

glm::vec3 Transform::eulerAngles() const { return QuatToEuler(rotation()); }
void Transform::SetEulerAngles(const glm::vec3& d) { SetRotation(EulerToQuat(d)); }
glm::vec3 Transform::localEulerAngles() const { return QuatToEuler(localRotation_); }
void Transform::SetLocalEulerAngles(const glm::vec3& d) { SetLocalRotation(EulerToQuat(d)); }

glm::vec3 Transform::lossyScale() const {
  return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void Transform::SetLocalPosition(const glm::vec3& p) {
  localPosition_ = p;
  Invalidate();
}

void Transform::SetLocalRotation(const glm::quat& q) {
  // Normalized so that rounding from repeated products does not creep into the matrix as scale.
  localRotation_ = glm::normalize(q);
  Invalidate();
}

void Transform::SetLocalScale(const glm::vec3& s) {
  localScale_ = s;
  Invalidate();
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  // Starts at this transform, so it counts as its own child; SetParent's check thereby also
  // rejects parenting to itself.
  for (const Transform* t = this; t; t = t->parent_) {
    if (t == &ancestor) return true;
  }
  return false;
}

// Only unlinks from the parent. Marking matrices dirty and updating the scene's root list are left
// to the caller.
void Transform::Detach() {
  if (!parent_) return;
  auto& sib = parent_->children_;
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  parent_ = nullptr;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
  return glm::vec3(localToWorld() * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
  return glm::vec3(worldToLocal() * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::TransformDirection(const glm::vec3& d) const { return rotation() * d; }
glm::vec3 Transform::InverseTransformDirection(const glm::vec3& d) const {
  return glm::inverse(rotation()) * d;
}
glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::right() const { return rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::up() const { return rotation() * glm::vec3(0, 1, 0); }

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
  const glm::vec3 f = target - position();
  // A target at the current position gives no direction, so the rotation stays.
  if (glm::length(f) < 1e-6f) return;
  // glm::quatLookAtLH builds a rotation whose +Z looks along the direction, which is our forward.
  SetRotation(glm::quatLookAtLH(glm::normalize(f), worldUp));
}

}  // namespace eng

namespace eng {

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  ENG_ASSERT(!parent || !parent->IsChildOf(*this),
             "SetParent would make an object its own ancestor; pick a parent outside its subtree");
  // World values are read before Detach, while the old parent still contributes to them.
  const glm::vec3 wp = position();
  const glm::quat wr = rotation();
  const glm::vec3 ws = lossyScale();
  const bool wasRoot = parent_ == nullptr;
  Detach();
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  // The scene keeps the list of root objects: an object that gains or loses a parent moves in or out.
  owner_->scene().Reparented(*owner_, wasRoot, parent_ == nullptr);
  if (worldPositionStays) {
    if (parent_) {
      // Fields are written directly because one Invalidate at the end covers all three.
      localPosition_ = glm::vec3(parent_->worldToLocal() * glm::vec4(wp, 1.0f));
      localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * wr);
      const glm::vec3 ps = parent_->lossyScale();
      // World scale 6 under a parent scale of 2 gives local 3. On an axis where the parent's scale
      // is zero the world value is used as it is, avoiding the division.
      localScale_ = glm::vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                              ps.z != 0 ? ws.z / ps.z : ws.z);
    } else {
      localPosition_ = wp;
      localRotation_ = wr;
      localScale_ = ws;
    }
  }
  worldDirty_ = false;  // force the subtree walk below
  Invalidate();
}

}  // namespace eng
