#include "stages/clean/raycast_normal.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

#include "engine/audio/audio.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/paint/hit_sources.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/ui/rect_transform.h"
#include "game/corner_clamp.h"

namespace stages {
namespace {

// Moves `from` toward `to` by at most `maxStep`, landing exactly on `to` rather than overshooting.
glm::vec3 MoveTowards(glm::vec3 from, glm::vec3 to, float maxStep) {
  const glm::vec3 d = to - from;
  const float len = glm::length(d);
  if (len <= maxStep || len == 0.0f) return to;
  return from + d / len * maxStep;
}

}  // namespace

void RaycastNormal::OnEnable() {
  // The marker starts at the screen's centre, in whole pixels.
  if (raycastPoint) {
    glm::ivec2 screen{1280, 720};
    if (const eng::Camera* cam = eng::Camera::Main(scene())) screen = cam->screenSize();
    raycastPoint->SetAnchoredPosition({float(screen.x / 2), float(screen.y / 2)});
  }
  cubeHandle_ = cube ? cube->gameObject().handle() : eng::ObjectHandle{};
  painterHandle_ = painter ? painter->gameObject().handle() : eng::ObjectHandle{};
  if (cube) cube->gameObject().SetActive(true);
  // The model starts out leaning as it will on the shell, rather than in whatever pose it was left.
  if (cube && sphere) cube->SetRotation(LeanOn(sphere->position(), glm::vec3(0, 1, 0)));
  if (sphere) {
    const glm::vec3 p = sphere->localPosition();
    // The start depth is a third of the corners' sum, not their midpoint: the aim begins nearer the
    // player's side of the rectangle.
    sphere->SetLocalPosition({(corner1.x + corner2.x) * 0.5f, p.y, (corner1.y + corner2.y) / 3.0f});
  } else {
    eng::LogError("clean", "scraping tool '" + gameObject().Path() + "' has no aim point; it does nothing");
  }
  if (routine_) StopRoutine(routine_);  // enabled again without being deactivated in between
  routine_ = StartRoutine(ToolToPos());
  if (loop) loop->SetActive(true);
}

eng::Routine RaycastNormal::ToolToPos() {
  controlling_ = false;
  float timer = 0.0f;
  do {
    timer += float(scene().time().deltaTime);
    co_await eng::NextFrame{};
  } while (timer < kStartDelay);
  controlling_ = true;
}

void RaycastNormal::OnUpdate() {
  if (!controlling_ || !sphere) return;
  const eng::Input& in = scene().input();
  const float dt = float(scene().time().deltaTime);
  const bool held = in.GetMouseButton(0);
  if (painter) painter->SetEnabled(held);
  if (!held) {
    if (cube) {
      cube->SetPosition(
          MoveTowards(cube->position(), sphere->position() + glm::vec3(0, hoverHeight, 0), moveSpeed * dt));
    }
    StopScrapeEffects();
    return;
  }
  // A finger that lands somewhere new moves the pointer there in one jump; that is a touch, not a drag,
  // so the frame it lands in moves nothing.
  const bool landed = in.GetMouseButtonDown(0);
  const float dy = landed ? 0.0f : in.GetAxis("Mouse Y") * sensitivity;
  const float dx = landed ? 0.0f : in.GetAxis("Mouse X") * sensitivity;
  if (raycastPoint && std::isfinite(dx) && std::isfinite(dy))
    raycastPoint->SetAnchoredPosition(raycastPoint->anchoredPosition() + glm::vec2(dx, dy));
  // The axes cross: vertical finger movement moves the aim along local x, horizontal along local -z,
  // which is how the shell lies for the camera looking along +x.
  const glm::vec3 lp = sphere->localPosition();
  sphere->SetLocalPosition(game::KeepFinite({lp.x + dy * dt, lp.y, lp.z - dx * dt}, lp));
  Clamp();

  hit_ = eng::Physics::Raycast(scene(), sphere->position(), sphere->forward(), eng::kInfiniteRay, ~toIgnore);
  if (!hit_) {
    StopScrapeEffects();
    if (cube) cube->SetPosition(sphere->position());
    return;
  }
  if (particles) {
    if (!particles->isPlaying()) particles->Play();
    particles->gameObject().SetActive(true);
  }
  if (scrape && !scrape->isPlaying()) scrape->Play();
  if (!cube) return;
  cube->gameObject().SetActive(true);
  cube->SetPosition(MoveTowards(cube->position(), hit_->point + hit_->normal * offsetValue, moveSpeed * dt));
  lookRotation_ = LeanOn(hit_->point, hit_->normal);
  cube->SetRotation(glm::slerp(cube->rotation(), lookRotation_, std::min(1.0f, moveSpeed * dt)));
}

glm::quat RaycastNormal::LeanOn(const glm::vec3& point, const glm::vec3& normal) const {
  // The model's edge is its origin and its handle runs back along its local -z. The handle comes from
  // the player's side, as a right hand holds it: back from the spot towards the viewer, turned
  // `handleSide` degrees to the screen's right and rising `tilt` degrees above the horizontal, the
  // blade's flat side to the surface. The handle's direction depends on the view only, not on the
  // slope, so the pose stays steady over a curved shell, and a handle that leaned off the surface would
  // point into the camera on the rim facing it. (Looking straight into the surface with the world's up
  // as the up hint is degenerate on a surface that faces up, and spins the tool on a curved one.)
  const glm::vec3 up(0, 1, 0);
  const glm::vec3 n = glm::length(normal) > 1e-6f ? glm::normalize(normal) : up;
  glm::vec3 toward = -sphere->forward(), right(0.0f);
  if (const eng::Camera* cam = eng::Camera::Main(scene())) {
    toward = cam->transform().position() - point;
    right = cam->transform().right();
  }
  glm::vec3 back = toward - up * glm::dot(toward, up);
  if (glm::length(back) < 1e-4f) back = glm::vec3(1, 0, 0);
  back = glm::normalize(back);
  glm::vec3 side = glm::cross(up, back);  // to the viewer's right or left, level
  if (glm::dot(side, right) < 0.0f) side = -side;
  const float s = glm::radians(handleSide), t = glm::radians(tilt);
  const glm::vec3 level = back * std::cos(s) + side * std::sin(s);
  const glm::vec3 handle = level * std::cos(t) + up * std::sin(t);
  // The blade's flat side towards the surface; on a wall nearly along the handle, the world's up.
  const glm::vec3 hint = std::fabs(glm::dot(handle, n)) < 0.98f ? n : up;
  return glm::quatLookAtLH(-handle, hint);
}

void RaycastNormal::StopScrapeEffects() {
  if (particles) {
    particles->Stop();
    particles->gameObject().SetActive(false);
  }
  if (scrape) scrape->Stop();
}

void RaycastNormal::Clamp() {
  if (!sphere || !clmap) return;
  glm::vec2 upper = corner1, lower = corner2;
  glm::vec2 lo, hi;
  if (upper.x >= lower.x && upper.y >= lower.y && footprint && footprint(lo, hi)) {
    const glm::vec2 u = glm::min(upper, hi), l = glm::max(lower, lo);
    if (u.x >= l.x && u.y >= l.y) {
      upper = u;
      lower = l;
    }
  }
  sphere->SetLocalPosition(game::ClampToCorners(sphere->localPosition(), upper, lower));
}

void RaycastNormal::OnDisable() {
  // Through handles: when the scene is torn down the model (and the painter on it) may be gone already.
  eng::GameObject* model = scene().Get(cubeHandle_);
  eng::GameObject* painterObj = scene().Get(painterHandle_);
  if (painter && painterObj && !painterObj->destroyed()) painter->SetEnabled(false);
  if (cube && model && !model->destroyed()) model->SetActive(false);
}

void RaycastNormal::Disable(bool dis) {
  if (!gameObject().activeSelf()) {
    gameObject().SetActive(dis);
    return;
  }
  if (!dis) StartRoutine(ToolToStart());
}

eng::Routine RaycastNormal::ToolToStart() {
  controlling_ = false;
  float timer = 0.0f;
  if (cube) cube->SetEulerAngles({0.0f, 90.0f, 0.0f});
  do {
    co_await eng::NextFrame{};
    timer += float(scene().time().deltaTime);
  } while (timer < kStartDelay);
  gameObject().SetActive(false);
}

}  // namespace stages
