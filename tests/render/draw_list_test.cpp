// What a frame draws, decided on the CPU: levels of detail by size on screen, shadows by where they
// fall, the simplified meshes shadows are drawn from, and layers that would change no pixel left out.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/draw_list.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "engine/render/shadow_mesh.h"

namespace eng {
namespace {

class DrawListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameObject& cam = scene.CreateObject("Main Camera");
    cam.transform().SetPosition({0, 2, -10});
    camera = &cam.AddComponent<Camera>();
    camera->SetScreenSize({1280, 720});
    // Straight down: a shadow falls right under its caster.
    scene.CreateObject("Light").AddComponent<Light>().transform().SetEulerAngles({90, 0, 0});
  }
  MeshRenderer& Add(const char* name, glm::vec3 at, float size = 1.0f) {
    GameObject& o = scene.CreateObject(name);
    o.transform().SetPosition(at);
    return o.AddComponent<MeshRenderer>(std::make_shared<Mesh>(MakeBox(glm::vec3(size)), name),
                                        std::vector{std::make_shared<Material>()});
  }
  DrawList Build() {
    scene.FinishBuild();
    DrawList list;
    BuildDrawList(scene, *camera, list);
    return list;
  }
  Scene scene;
  Camera* camera = nullptr;
};

TEST_F(DrawListTest, ALevelOfDetailIsDrawnOnlyWhileTheModelIsSmallOnScreen) {
  auto low = std::make_shared<Mesh>(MakeBox(glm::vec3(1.0f)), "low");
  MeshRenderer& near = Add("Near", {0, 2, -7});  // 3 units ahead: spans a large share of the screen
  MeshRenderer& far = Add("Far", {0, 2, 40});    // 50 units ahead: a few pixels
  near.lods = {{low, 0.1f}};
  far.lods = {{low, 0.1f}};
  const DrawList list = Build();
  std::set<std::string> drawn;
  for (const DrawItem& item : list.opaque) drawn.insert(item.mesh->name());
  EXPECT_EQ(drawn, (std::set<std::string>{"Near", "low"}));
  EXPECT_EQ(near.MeshForScreenShare(0.5f), near.mesh().get());
  EXPECT_EQ(near.MeshForScreenShare(0.05f), low.get());
}

TEST_F(DrawListTest, OpaqueSurfacesGoFrontToBackWithABigBackgroundAfterThePropsBeforeIt) {
  Add("Far prop", {0, 2, 4}, 0.5f);
  Add("Floor", {0, -1, -4}, 20.0f);  // its centre is nearer than the props', it spans far behind them
  Add("Near prop", {0, 2, -2}, 0.5f);
  std::vector<std::string> order;
  for (const DrawItem& item : Build().opaque) order.push_back(item.mesh->name());
  EXPECT_EQ(order, (std::vector<std::string>{"Near prop", "Far prop", "Floor"}));
}

TEST_F(DrawListTest, AShadowIsDrawnWhereverItFallsInViewAndFromItsShadowMesh) {
  // Above the view: the caster is not seen but its shadow on the floor is.
  MeshRenderer& above = Add("Above", {0, 12, 0});
  above.castShadow = true;
  above.shadowPlaneY = 0.0f;
  auto simple = std::make_shared<Mesh>(MakeBox(glm::vec3(1.0f)), "simple");
  above.shadowMesh = simple;
  // Behind the camera: neither it nor its shadow is in view.
  MeshRenderer& behind = Add("Behind", {0, 2, -30});
  behind.castShadow = true;
  const DrawList list = Build();
  EXPECT_TRUE(list.opaque.empty()) << "neither caster is in view";
  ASSERT_EQ(list.shadowCasters.size(), 2u);
  ASSERT_EQ(list.shadows.size(), 1u);
  EXPECT_EQ(list.shadows[0].mesh, simple.get());
  EXPECT_FLOAT_EQ(glm::length(list.lightDir), 1.0f);
}

TEST_F(DrawListTest, ABlendedLayerWithAClearColourIsLeftOutUnlessItsShaderIgnoresTheColoursAlpha) {
  struct Case {
    const char* shader;
    BlendMode blend;
    float alpha;
    bool drawn;
  };
  const Case cases[] = {
      {"standard", BlendMode::Alpha, 0.0f, false},  // a colour layer waiting for its colour
      {"unlit", BlendMode::Additive, 0.0f, false},  // adds nothing
      {"standard", BlendMode::Alpha, 0.01f, true},  // faint, but there
      {"standard", BlendMode::Opaque, 0.0f, true},  // opaque writes colour and depth whatever its alpha
      {"base", BlendMode::Alpha, 0.0f, true},       // its alpha is always 1
      {"shadow", BlendMode::Alpha, 0.0f, true},     // not one of the shaders known to follow the colour
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shader) + " alpha " + std::to_string(c.alpha));
    Scene local;
    GameObject& cam = local.CreateObject("Main Camera");
    cam.transform().SetPosition({0, 2, -10});
    cam.AddComponent<Camera>().SetScreenSize({1280, 720});
    auto body = std::make_shared<Material>("standard");
    auto layer = std::make_shared<Material>(c.shader);
    layer->blend = c.blend;
    layer->SetColor(glm::vec4(1.0f, 1.0f, 1.0f, c.alpha));
    local.CreateObject("Shell").AddComponent<MeshRenderer>(std::make_shared<Mesh>(MakeBox(glm::vec3(1.0f)), "box"),
                                                           std::vector{body, layer});
    local.FinishBuild();
    DrawList list;
    BuildDrawList(local, *local.Find("Main Camera")->GetComponent<Camera>(), list);
    size_t layers = 0;
    for (const auto* items : {&list.opaque, &list.transparent}) {
      for (const DrawItem& item : *items) layers += item.material == layer.get();
    }
    EXPECT_EQ(layers, c.drawn ? 1u : 0u);
    EXPECT_EQ(list.size(), c.drawn ? 2u : 1u) << "the body is always drawn";
  }
}

TEST(ShadowMesh, MergesVerticesOnTheGridKeepsTheOutlineAndDropsCollapsedTriangles) {
  const MeshData box = MakeBox(glm::vec3(1.0f));
  // Finer than the box's vertices: every corner kept, only the seams' duplicates merged.
  const MeshData fine = SimplifyForShadow(box, 0.01f);
  EXPECT_EQ(fine.positions.size(), 8u);
  EXPECT_EQ(fine.indices.size(), box.indices.size());
  EXPECT_TRUE(fine.normals.empty() && fine.uvs.empty() && fine.subMeshes.empty());
  // A sphere-like mesh on a coarse grid: far fewer triangles, every vertex within a cell of the surface.
  MeshData ball;
  const int n = 24;
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j < n; ++j) {
      const float th = 3.14159265f * float(i) / float(n), ph = 6.2831853f * float(j) / float(n);
      ball.positions.push_back({std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)});
    }
  }
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const uint32_t a = uint32_t(i * n + j), b = uint32_t(i * n + (j + 1) % n);
      const uint32_t c = a + uint32_t(n), d = b + uint32_t(n);
      ball.indices.insert(ball.indices.end(), {a, c, b, b, c, d});
    }
  }
  const MeshData coarse = SimplifyForShadow(ball, 0.25f);
  EXPECT_LT(coarse.indices.size() * 2, ball.indices.size());
  EXPECT_GT(coarse.indices.size(), 0u);
  for (const glm::vec3& p : coarse.positions) EXPECT_NEAR(glm::length(p), 1.0f, 0.25f);
  for (size_t t = 0; t < coarse.indices.size(); t += 3) {
    EXPECT_NE(coarse.indices[t], coarse.indices[t + 1]);
    EXPECT_NE(coarse.indices[t + 1], coarse.indices[t + 2]);
    EXPECT_NE(coarse.indices[t], coarse.indices[t + 2]);
  }
  // No cell: a plain copy.
  EXPECT_EQ(SimplifyForShadow(ball, 0.0f).indices, ball.indices);
}

}  // namespace
}  // namespace eng
