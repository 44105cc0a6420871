#pragma once
// A headless scene with the painting kit: physics and paint worlds, stored settings in memory, and a
// paintable quad (1x1 in its XZ plane, facing up) whose material shows a patterned texture.
#include <memory>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/paint/paint_world.h"
#include "engine/paint/paintable_texture.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/settings.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "paint_fixtures.h"

class KitTest : public ::testing::Test {
 protected:
  static constexpr int kSize = 64;
  static constexpr double kDt = 1.0 / 60.0;

  KitTest() {
    scene.SetService(&physics);
    auto meshData = painttest::Quad();
    mesh = std::make_shared<eng::Mesh>(*meshData, "quad");
    picture = eng::Texture::FromImage(painttest::Pattern(kSize, kSize));
    material = std::make_shared<eng::Material>();
    material->SetMainTexture(picture);
    quad = &scene.CreateObject("Quad");
    renderer = &quad->AddComponent<eng::MeshRenderer>(mesh, std::vector<std::shared_ptr<eng::Material>>{material});
    quad->AddComponent<eng::MeshCollider>(meshData);
    paintable = &quad->AddComponent<eng::PaintableTexture>();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.Step(kDt);
  }
  // World point of texel (x, y) on the quad as it is placed now.
  glm::vec3 World(int x, int y) const {
    return quad->transform().TransformPoint(painttest::QuadTexelPoint(x, y, kSize));
  }
  const eng::Image& Surface() const { return paintable->surface()->image(); }

  // The physics world and the settings outlive the scene's objects; the paint world may go first.
  eng::PhysicsWorld physics;
  std::unique_ptr<eng::Settings> settings = eng::Settings::InMemory();
  eng::Scene scene;
  eng::PaintWorld paint{scene, {.settings = settings.get(), .encoderThread = false}};
  std::shared_ptr<eng::Mesh> mesh;
  std::shared_ptr<eng::Texture> picture;
  std::shared_ptr<eng::Material> material;
  eng::GameObject* quad = nullptr;
  eng::MeshRenderer* renderer = nullptr;
  eng::PaintableTexture* paintable = nullptr;
};
