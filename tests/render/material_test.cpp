// Material properties and the shared-versus-own copy rules of mesh renderers.
#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"

namespace eng {
namespace {

// An unset colour reads as white, numbers as zero and textures as null, so a caller can read any
// of these without checking first.
TEST(Material, UnsetPropertiesReadAsNeutralValues) {
  Material m("liquid");
  EXPECT_EQ(m.GetColor("_Color"), glm::vec4(1.0f));
  EXPECT_EQ(m.GetTexture("_MainTex_2"), nullptr);
  EXPECT_EQ(m.GetInt("_Masked"), 0);
  EXPECT_EQ(m.GetFloat("_Gloss"), 0.0f);
  // HasInt tells an unset property from one set to 0. It runs after GetInt on the same name, so it
  // also shows that reading does not store the default.
  EXPECT_FALSE(m.HasInt("_Masked"));
}

TEST(Material, PropertiesAreKeptByNameAndKind) {
  Material m("base");
  auto icons = Texture::Create({.width = 2, .height = 2});
  m.SetColor("_Color", {1, 0, 0, 1});
  m.SetTexture("_Icon", icons);
  m.SetInt("_Masked", 1);
  m.SetFloat("_Masked", 0.5f);  // a float of the same name is a different property
  m.SetColor("_Color", {0, 1, 0, 1});  // overwrite
  // color() reads the property named "_Color", here with its second value.
  EXPECT_EQ(m.color(), glm::vec4(0, 1, 0, 1));
  EXPECT_EQ(m.GetTexture("_Icon"), icons);
  EXPECT_EQ(m.GetInt("_Masked"), 1);
  EXPECT_EQ(m.GetFloat("_Masked"), 0.5f);
  // Two writes to the same name leave one entry, not two.
  EXPECT_EQ(m.colors().size(), 1u);
}

TEST(Material, ACopyIsIndependentButSharesTextures) {
  Material a("mould");
  auto shape = Texture::Create({.width = 2, .height = 2});
  a.SetTexture("_TextA", shape);
  a.SetColor({1, 1, 1, 1});
  // The copy takes over the values set so far. Later writes to b must not show in a, while the
  // texture is the same object in both.
  Material b = a;
  b.SetColor({0, 0, 1, 1});
  b.SetInt("_Masked", 1);
  EXPECT_EQ(a.color(), glm::vec4(1, 1, 1, 1));
  EXPECT_FALSE(a.HasInt("_Masked"));
  EXPECT_EQ(b.GetTexture("_TextA"), shape);
}

// An empty mesh is enough, since these tests look at material ownership and draw nothing.
class MeshRendererTest : public ::testing::Test {
 protected:
  Scene scene;
  std::shared_ptr<Material> shared = std::make_shared<Material>("standard");
  std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>(MeshData{});
};

TEST_F(MeshRendererTest, MaterialGivesAnOwnCopyOnFirstUseAndSharedMaterialFollowsIt) {
  // Both slots of a and the one slot of b start on the same material, so a copy that reached
  // further than slot 0 would show in the checks below.
  auto& a = scene.CreateObject("A").AddComponent<MeshRenderer>(mesh, std::vector{shared, shared});
  auto& b = scene.CreateObject("B").AddComponent<MeshRenderer>(mesh, std::vector{shared});
  EXPECT_EQ(&a.sharedMaterial(0), shared.get());
  // Reading through sharedMaterial must not make a copy; only the call to material(0) below does.
  EXPECT_FALSE(a.ownsMaterial(0));

  Material& own = a.material(0);
  own.SetColor({1, 0, 0, 1});
  EXPECT_TRUE(a.ownsMaterial(0));
  EXPECT_EQ(&a.material(0), &own) << "the copy is made once";
  EXPECT_EQ(&a.sharedMaterial(0), &own);
  EXPECT_EQ(shared->color(), glm::vec4(1.0f)) << "the shared material is untouched";
  EXPECT_EQ(&b.sharedMaterial(0), shared.get()) << "other renderers keep the shared one";
  EXPECT_EQ(&a.sharedMaterial(1), shared.get()) << "only the asked-for slot is copied";
}

TEST_F(MeshRendererTest, SettingASharedMaterialDropsTheOwnCopy) {
  auto& a = scene.CreateObject("A").AddComponent<MeshRenderer>(mesh, std::vector{shared});
  // Makes an own copy first, so that there is one for SetSharedMaterial to drop.
  a.material(0).SetInt("_Masked", 1);
  auto other = std::make_shared<Material>("unlit");
  a.SetSharedMaterial(0, other);
  EXPECT_FALSE(a.ownsMaterial(0));
  EXPECT_EQ(a.sharedMaterialPtr(0), other);
  // The renderer has one slot, so index 1 is just past the end and the list grows to two.
  a.SetSharedMaterial(1, shared);  // appends a slot
  EXPECT_EQ(a.materialCount(), 2u);
}

TEST_F(MeshRendererTest, InstantiatedCopiesStartFromTheSourcesMaterialsAsShared) {
  GameObject& src = scene.CreateObject("Finished");
  auto& r = src.AddComponent<MeshRenderer>(mesh, std::vector{shared});
  r.castShadow = true;
  // From here the source draws with its own green copy, while the fixture's shared material stays
  // white.
  r.material(0).SetColor({0, 1, 0, 1});
  scene.FinishBuild();

  GameObject& copy = scene.Instantiate(src, nullptr);
  auto* cr = copy.GetComponent<MeshRenderer>();
  ASSERT_NE(cr, nullptr);
  EXPECT_TRUE(cr->castShadow);
  EXPECT_EQ(cr->mesh(), mesh);
  // Green shows that the new renderer starts from the source's own copy, not from the white
  // material the source was built with. It still counts as shared, so the first material(0) call
  // below makes a separate copy, and turning that blue leaves the source green.
  EXPECT_EQ(cr->sharedMaterial(0).color(), glm::vec4(0, 1, 0, 1));
  EXPECT_FALSE(cr->ownsMaterial(0));
  cr->material(0).SetColor({0, 0, 1, 1});
  EXPECT_EQ(r.sharedMaterial(0).color(), glm::vec4(0, 1, 0, 1)) << "changing the copy leaves the source";
}

}  // namespace
}  // namespace eng
