// Drawing through a real GL ES context on the offscreen video driver, checked a few pixels at a time
// (not a whole-image golden, which would break on every look tweak). Skipped where no offscreen
// context can be made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/png_codec.h"
#include "engine/render/camera.h"
#include "engine/render/gpu_device.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

namespace eng {
namespace {

constexpr int kW = 64, kH = 48;

class OffscreenRender : public ::testing::Test {
 protected:
  static std::unique_ptr<GpuDevice>& Device() {
    static std::unique_ptr<GpuDevice> device;
    return device;
  }
  static void SetUpTestSuite() {
    GpuDeviceResult r = GpuDevice::Create({.mode = GpuMode::Offscreen, .width = kW, .height = kH});
    Device() = std::move(r.device);
  }
  static void TearDownTestSuite() { Device().reset(); }

  void SetUp() override {
    if (!Device()) GTEST_SKIP() << "no offscreen GL ES context on this machine";
    renderer = std::make_unique<Renderer>(
        scene, RendererDesc{.device = Device().get(), .shaderFolder = WORKSHOP_SOURCE_DIR "/assets/shaders"});
    GameObject& camObj = scene.CreateObject("Main Camera");
    camObj.transform().SetPosition({0, 0, -5});
    camera = &camObj.AddComponent<Camera>();
    camera->backgroundColor = {0, 0, 1, 1};
  }

  MeshRenderer& AddBox(const char* name, std::shared_ptr<Material> m, glm::vec3 pos = {0, 0, 0}) {
    GameObject& o = scene.CreateObject(name);
    o.transform().SetPosition(pos);
    return o.AddComponent<MeshRenderer>(std::make_shared<Mesh>(MakeBox({2, 2, 2})), std::vector{m});
  }

  static std::shared_ptr<Material> Unlit(glm::vec4 color) {
    auto m = std::make_shared<Material>("unlit");
    m->SetColor(color);
    return m;
  }

  Scene scene;
  std::unique_ptr<Renderer> renderer;
  Camera* camera = nullptr;
};

void ExpectPixel(const Image& img, int x, int y, Rgba8 want, int tolerance = 3) {
  ASSERT_FALSE(img.Empty());
  Rgba8 got = img.At(x, y);
  EXPECT_NEAR(got.r, want.r, tolerance) << "at " << x << "," << y;
  EXPECT_NEAR(got.g, want.g, tolerance) << "at " << x << "," << y;
  EXPECT_NEAR(got.b, want.b, tolerance) << "at " << x << "," << y;
}

TEST_F(OffscreenRender, ABoxInFrontOfTheCameraCoversTheCentreAndTheBackgroundShowsAround) {
  AddBox("Box", Unlit({1, 0, 0, 1}));
  scene.FinishBuild();
  scene.Step(1.0 / 60.0);
  Image shot = renderer->Screenshot();
  ASSERT_EQ(shot.width, kW);
  ASSERT_EQ(shot.height, kH);
  ExpectPixel(shot, kW / 2, kH / 2, {255, 0, 0, 255});
  ExpectPixel(shot, 1, 1, {0, 0, 255, 255});
  ExpectPixel(shot, kW - 2, kH - 2, {0, 0, 255, 255});
  EXPECT_EQ(renderer->stats().meshes, 1u);
}

TEST_F(OffscreenRender, AMirroredSurfaceStillShowsItsFront) {
  // Scaling by -1 on one axis turns the winding over; the renderer must cull the other side then.
  // A single quad facing the camera shows it: culled the wrong way it would vanish.
  GameObject& o = scene.CreateObject("Card");
  MeshData quad;
  AppendQuad(quad, {0, 0, 0}, {0, 0, -1}, {0, 1, 0}, {2, 2});
  o.AddComponent<MeshRenderer>(std::make_shared<Mesh>(quad), std::vector{Unlit({1, 0, 0, 1})});
  o.transform().SetLocalScale({-1, 1, 1});
  scene.FinishBuild();
  scene.Step(1.0 / 60.0);
  Image shot = renderer->Screenshot();
  ExpectPixel(shot, kW / 2, kH / 2, {255, 0, 0, 255});
}

TEST_F(OffscreenRender, SaveScreenshotWritesAPngOfTheFrameAndReportsAnUnwritablePath) {
  AddBox("Box", Unlit({1, 0, 0, 1}));
  scene.FinishBuild();
  std::string path = (std::filesystem::temp_directory_path() / "render_test_shot.png").string();
  ASSERT_TRUE(renderer->SaveScreenshot(path));
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  PngDecodeResult png = DecodePng(bytes);
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.image.width, kW);
  ExpectPixel(png.image, kW / 2, kH / 2, {255, 0, 0, 255});
  std::filesystem::remove(path);
  std::string error;
  EXPECT_FALSE(renderer->SaveScreenshot("/nonexistent/folder/shot.png", &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(OffscreenRender, ScreenUpIsWorldUpAndScreenRightIsWorldRight) {
  // A red box up and to the right, a green one down and to the left: the image must not be mirrored.
  AddBox("Red", Unlit({1, 0, 0, 1}), {1.6f, 1.0f, 0});
  AddBox("Green", Unlit({0, 1, 0, 1}), {-1.6f, -1.0f, 0});
  auto& small = AddBox("Scale", Unlit({1, 1, 1, 1}));
  small.gameObject().transform().SetLocalScale({0.1f, 0.1f, 0.1f});
  scene.FinishBuild();
  Image shot = renderer->Screenshot();
  glm::vec3 red = camera->WorldToScreenPoint({1.6f, 1.0f, -1.0f});
  glm::vec3 green = camera->WorldToScreenPoint({-1.6f, -1.0f, -1.0f});
  ExpectPixel(shot, int(red.x), int(red.y), {255, 0, 0, 255});
  ExpectPixel(shot, int(green.x), int(green.y), {0, 255, 0, 255});
  EXPECT_GT(red.x, kW / 2);
  EXPECT_GT(red.y, kH / 2);
}

TEST_F(OffscreenRender, AMaterialWithoutAMainTextureDrawsAsWithAWhiteOne) {
  // Without a main texture the lit shaders take the colour alone (a cheaper variant) instead of
  // sampling the white stand-in: every pixel must come out as with a white texture.
  GameObject& lightObj = scene.CreateObject("Light");
  lightObj.transform().SetEulerAngles({50, 30, 0});
  lightObj.AddComponent<Light>();
  MeshRenderer& box = AddBox("Box", Unlit({1, 1, 1, 1}));
  box.gameObject().transform().SetEulerAngles({30, 40, 0});  // three faces, each lit differently
  scene.FinishBuild();
  auto white = Texture::Create({.width = 1, .height = 1, .fill = {255, 255, 255, 255}});
  for (const char* shader : {"standard", "vertexlit", "base"}) {
    SCOPED_TRACE(shader);
    auto plain = std::make_shared<Material>(shader);
    plain->SetColor({0.9f, 0.5f, 0.2f, 1});
    auto textured = std::make_shared<Material>(*plain);
    textured->SetMainTexture(white);
    box.SetSharedMaterial(0, plain);
    const Image a = renderer->Screenshot();
    box.SetSharedMaterial(0, textured);
    const Image b = renderer->Screenshot();
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    int differing = 0, lit = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
      const Rgba8 p = a.pixels[i], q = b.pixels[i];
      differing += std::abs(p.r - q.r) > 1 || std::abs(p.g - q.g) > 1 || std::abs(p.b - q.b) > 1;
      lit += p.r > 40;  // the background is blue
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(lit, kW * kH / 8) << "the box shows";
  }
  // A program given in code under a shipped name stands for its variants too.
  renderer->shaders()->Add(*Device(), "standard",
                           "#version 300 es\nlayout(location = 0) in vec3 a_Position;\nuniform mat4 u_Model;\n"
                           "uniform mat4 u_ViewProj;\nvoid main() { gl_Position = u_ViewProj * u_Model * "
                           "vec4(a_Position, 1.0); }\n",
                           "#version 300 es\nprecision mediump float;\nout vec4 o_Color;\n"
                           "void main() { o_Color = vec4(0.0, 1.0, 0.0, 1.0); }\n");
  box.SetSharedMaterial(0, std::make_shared<Material>("standard"));
  const Image green = renderer->Screenshot();
  ExpectPixel(green, kW / 2, kH / 2, {0, 255, 0, 255});
}

TEST_F(OffscreenRender, AShadowUnderALowLightKeepsToItsCasterAndToTheSurfaceItFallsOn) {
  // A thin plate floating above a counter-like slab (top at y = 0, z from -1 to 1), the light low
  // (22 degrees) toward the camera, seen from the front and above as the workshop's counter is. Cast
  // along the light itself the plate's shadow would be a long block far in front of it, part of it
  // hanging in the air past the slab's edge.
  camera->transform().SetPosition({0, 3, -3});
  camera->transform().SetEulerAngles({45, 0, 0});
  camera->fieldOfView = 30.0f;
  GameObject& lightObj = scene.CreateObject("Light");
  lightObj.transform().SetEulerAngles({158, 0, 0});  // travels toward -z and down, 22 degrees
  lightObj.AddComponent<Light>();
  MeshRenderer& slab = AddBox("Slab", Unlit({0.8f, 0.8f, 0.8f, 1}), {0, -0.1f, 0});
  slab.gameObject().transform().SetLocalScale({1.0f, 0.1f, 1.0f});  // 2 × 0.2 × 2
  MeshRenderer& plate = AddBox("Plate", Unlit({1, 0, 0, 1}), {0, 0.35f, 0});
  plate.gameObject().transform().SetLocalScale({0.2f, 0.05f, 0.2f});  // 0.4 × 0.1 × 0.4, 0.3 above the slab
  plate.castShadow = true;
  plate.shadowPlaneY = 0.0f;
  scene.FinishBuild();
  auto at = [&](const Image& shot, glm::vec3 world) {
    const glm::vec3 p = camera->WorldToScreenPoint(world);
    return shot.At(int(p.x), int(p.y));
  };
  const Rgba8 lit{204, 204, 204, 255}, background{0, 0, 255, 255};
  auto darkened = [](Rgba8 p) { return p.r < 190 && p.r > 60 && p.b < 190; };

  Image shot = renderer->Screenshot();
  EXPECT_EQ(renderer->stats().shadows, 1u);
  const Rgba8 near = at(shot, {0, 0, -0.35f});  // just in front of the plate: its shadow
  EXPECT_TRUE(darkened(near)) << int(near.r) << "," << int(near.g) << "," << int(near.b);
  for (glm::vec3 p : {glm::vec3{0, 0, -0.85f}, glm::vec3{0.4f, 0, -0.35f}, glm::vec3{0.6f, 0, 0.5f}}) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.z));
    const Rgba8 got = at(shot, p);
    EXPECT_NEAR(got.r, lit.r, 3) << "the slab is lit there";
  }
  const Rgba8 past = at(shot, {0, 0, -1.15f});  // past the slab's front edge: nothing but background
  EXPECT_NEAR(past.b, background.b, 3);
  EXPECT_NEAR(past.r, background.r, 3);

  // Near the front edge: the shadow stops at the edge instead of hanging in the air beyond it.
  plate.gameObject().transform().SetPosition({0, 0.35f, -0.85f});
  shot = renderer->Screenshot();
  const Rgba8 onEdge = at(shot, {0, 0, -0.93f}), beyond = at(shot, {0, 0, -1.2f});
  EXPECT_TRUE(darkened(onEdge)) << int(onEdge.r) << "," << int(onEdge.g) << "," << int(onEdge.b);
  EXPECT_NEAR(beyond.r, background.r, 3);
  EXPECT_NEAR(beyond.g, background.g, 3);
  EXPECT_NEAR(beyond.b, background.b, 3);
}

TEST_F(OffscreenRender, TheLitSurfaceIsBrighterFacingTheLightAndMaterialColourTints) {
  auto lit = std::make_shared<Material>("standard");
  lit->SetColor({0.8f, 0.8f, 0.8f, 1});
  AddBox("Box", lit);
  GameObject& lightObj = scene.CreateObject("Light");
  Light& light = lightObj.AddComponent<Light>();
  scene.FinishBuild();
  lightObj.transform().SetEulerAngles({0, 0, 0});  // shining along +Z: onto the face the camera sees
  Image facing = renderer->Screenshot();
  lightObj.transform().SetEulerAngles({0, 180, 0});  // from behind: ambient only
  Image away = renderer->Screenshot();
  int c = facing.At(kW / 2, kH / 2).r, a = away.At(kW / 2, kH / 2).r;
  EXPECT_GT(c, a + 60) << "facing " << c << ", away " << a;
  EXPECT_GT(a, 40) << "ambient keeps the unlit side from going black";
  light.color = {1, 0, 0};
  lightObj.transform().SetEulerAngles({0, 0, 0});
  Image red = renderer->Screenshot();
  EXPECT_GT(int(red.At(kW / 2, kH / 2).r), int(red.At(kW / 2, kH / 2).g) + 60);
}

TEST_F(OffscreenRender, InterfaceQuadsDrawOverTheSceneInOrderAndTextureUpdatesReachTheGpu) {
  AddBox("Box", Unlit({1, 0, 0, 1}));
  scene.FinishBuild();
  auto tex = Texture::Create({.width = 4, .height = 4, .filter = TextureFilter::Nearest, .fill = {255, 255, 255, 255}});
  renderer->interfaceQuads().Add({.min = {0, 0}, .max = {kW, kH}, .color = {1, 1, 1, 1}, .texture = tex.get()});
  renderer->AddOverlaySource([](QuadBatch& out) {
    out.Add({.min = {0, 0}, .max = {8, 8}, .color = {0, 1, 0, 1}});    // drawn after, so on top
    out.Add({.min = {0, 0}, .max = {kW, kH}, .color = {1, 0, 0, 0}});  // faded out: changes no pixel
  });
  Image first = renderer->Screenshot();
  ExpectPixel(first, kW / 2, kH / 2, {255, 255, 255, 255});
  ExpectPixel(first, 3, 3, {0, 255, 0, 255});

  // Paint the top-right texel block black and upload only that rectangle.
  tex->UpdateRect(2, 2, Image(2, 2, {0, 0, 0, 255}));
  Image second = renderer->Screenshot();
  ExpectPixel(second, kW - 4, kH - 4, {0, 0, 0, 255});
  ExpectPixel(second, kW / 4, kH - 4, {255, 255, 255, 255});
  EXPECT_TRUE(tex->dirtyRects().empty());
  EXPECT_EQ(tex->uploadedBytes(), size_t(16 + 4) * 4) << "one full upload, then the 2 × 2 block";
  EXPECT_EQ(renderer->stats().quads, 2u) << "the faded-out quad is left out";
}

// The fill floor: flat shading keeps every draw and every covered pixel (depth test included) and
// only the colour goes plain: a lit box, a box hidden behind it, a blended card and an interface quad.
TEST_F(OffscreenRender, FlatShadingDrawsTheSamePixelsInOnePlainColour) {
  auto lit = std::make_shared<Material>("standard");
  lit->SetColor({1, 0, 0, 1});
  AddBox("Front", lit, {-0.5f, 0, 0});
  AddBox("Hidden", Unlit({0, 1, 0, 1}), {-0.5f, 0, 3});
  auto glass = Unlit({1, 1, 1, 0.5f});
  glass->blend = BlendMode::Alpha;
  AddBox("Glass", glass, {2.5f, 0, 0});
  scene.FinishBuild();
  renderer->interfaceQuads().Add({.min = {0, 0}, .max = {6, 6}, .color = {1, 1, 0, 1}});
  const Image normal = renderer->Screenshot();
  const RenderStats normalStats = renderer->stats();
  renderer->SetFlatShading(true);
  const Image flat = renderer->Screenshot();
  const RenderStats flatStats = renderer->stats();
  renderer->SetFlatShading(false);
  EXPECT_EQ(flatStats.drawCalls, normalStats.drawCalls);
  EXPECT_EQ(flatStats.triangles, normalStats.triangles);
  ASSERT_EQ(flat.pixels.size(), normal.pixels.size());
  const Rgba8 background{0, 0, 255, 255};
  auto same = [](Rgba8 a, Rgba8 b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
  size_t covered = 0;
  for (size_t i = 0; i < flat.pixels.size(); ++i) {
    ASSERT_EQ(same(flat.pixels[i], background), same(normal.pixels[i], background)) << "pixel " << i;
    covered += same(flat.pixels[i], background) ? 0 : 1;
  }
  EXPECT_GT(covered, flat.pixels.size() / 4);
  ExpectPixel(flat, kW / 2 - 8, kH / 2, {128, 128, 128, 255});  // the front box: plain, unlit, not green
  ExpectPixel(flat, 2, 2, {64, 64, 191, 255});  // the interface quad, still blended: half grey over the blue
  ExpectPixel(renderer->Screenshot(), 2, 2, {255, 255, 0, 255});  // back to the materials' own look
}

// Painting frame after frame: each frame writes the GL copy no queued frame samples, and every copy
// catches up on the paint it missed, so each frame shows all the paint so far.
TEST_F(OffscreenRender, APaintedTextureTakesTurnsOverItsCopiesAndEachShowsAllThePaintSoFar) {
  scene.FinishBuild();
  auto tex = Texture::Create({.width = 4, .height = 1, .filter = TextureFilter::Nearest, .fill = {255, 255, 255, 255}});
  renderer->interfaceQuads().Add({.min = {0, 0}, .max = {kW, kH}, .color = {1, 1, 1, 1}, .texture = tex.get()});
  renderer->RenderFrame();
  EXPECT_EQ(tex->gpuCopies(), 1) << "a texture that has not changed keeps one copy";
  const Rgba8 paint[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {0, 0, 0, 255}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    tex->UpdateRect(i, 0, Image(1, 1, paint[i]));
    renderer->RenderFrame();
    const Image shot = renderer->Screenshot();
    for (int k = 0; k < 4; ++k) {
      const int x = kW * k / 4 + kW / 8;
      ExpectPixel(shot, x, kH / 2, k <= i ? paint[k] : Rgba8{255, 255, 255, 255});
    }
  }
  EXPECT_EQ(tex->gpuCopies(), Texture::kGpuCopies);
  for (uint64_t i = 0; i < Texture::kMipSettleFrames; ++i) renderer->RenderFrame();
  EXPECT_EQ(tex->gpuCopies(), 1) << "once painting pauses only the copy shown is kept";
  tex->UpdateRect(0, 0, Image(1, 1, {255, 255, 0, 255}));
  renderer->RenderFrame();
  EXPECT_EQ(tex->gpuCopies(), 2) << "painting again makes the next copy anew";
  tex->UpdateRect(1, 0, Image(1, 1, {0, 255, 255, 255}));
  renderer->RenderFrame();
  EXPECT_EQ(tex->gpuCopies(), 3);
  const Image shot = renderer->Screenshot();
  ExpectPixel(shot, kW / 8, kH / 2, {255, 255, 0, 255});
  ExpectPixel(shot, kW / 4 + kW / 8, kH / 2, {0, 255, 255, 255});
  ExpectPixel(shot, kW * 3 / 4 + kW / 8, kH / 2, paint[3]);
}

TEST_F(OffscreenRender, AStillFrameSendsNoUniformAgainAndCountsItsTriangles) {
  AddBox("Box", Unlit({1, 0, 0, 1}));
  scene.FinishBuild();
  renderer->RenderFrame();
  EXPECT_EQ(renderer->stats().triangles, 12u);
  EXPECT_EQ(renderer->stats().drawCalls, 1u);
  const ShaderProgram& unlit = renderer->shaders()->Get(*Device(), "unlit");
  const size_t sent = unlit.uniformsSent(), skipped = unlit.uniformsSkipped();
  renderer->RenderFrame();
  EXPECT_EQ(unlit.uniformsSent(), sent) << "nothing changed, so no value goes to GL again";
  EXPECT_GT(unlit.uniformsSkipped(), skipped);
  ExpectPixel(renderer->Screenshot(), kW / 2, kH / 2, {255, 0, 0, 255});
}

// A painted texture with mipmaps, drawn smaller than its size: while paint keeps landing, the frame
// shows the fresh paint (its full-size level) and the mipmaps wait; once painting pauses they are
// rebuilt once.
TEST_F(OffscreenRender, PaintShowsAtOnceOnAMipmappedTextureWhoseMipmapsCatchUpWhenPaintingPauses) {
  auto tex = Texture::Create({.width = 128, .height = 128, .mipmaps = true, .fill = {255, 255, 255, 255}});
  auto m = std::make_shared<Material>("unlit");
  m->SetMainTexture(tex);
  AddBox("Box", m, {0, 0, 3});  // 8 units away: the texture is drawn at a fraction of its size
  scene.FinishBuild();
  renderer->RenderFrame();
  EXPECT_EQ(tex->mipBuilds(), 1u);
  tex->UpdateRect(0, 0, Image(128, 128, {255, 0, 0, 255}));
  renderer->RenderFrame();
  EXPECT_TRUE(tex->mipsStale());
  EXPECT_EQ(tex->mipBuilds(), 1u) << "no rebuild while painting";
  ExpectPixel(renderer->Screenshot(), kW / 2, kH / 2, {255, 0, 0, 255}, 8);
  for (uint64_t i = 0; i < Texture::kMipSettleFrames; ++i) renderer->RenderFrame();
  EXPECT_FALSE(tex->mipsStale());
  EXPECT_EQ(tex->mipBuilds(), 2u);
  ExpectPixel(renderer->Screenshot(), kW / 2, kH / 2, {255, 0, 0, 255}, 8);
}

TEST_F(OffscreenRender, ParticlesShowAsBillboards) {
  GameObject& o = scene.CreateObject("Sparks");
  auto& ps = o.AddComponent<ParticleSystem>();
  ps.settings.sizeMin = ps.settings.sizeMax = 3.0f;
  ps.settings.speedMin = ps.settings.speedMax = 0.0f;
  ps.startColor = {1, 1, 0, 1};
  scene.FinishBuild();
  ps.Emit(1);
  Image shot = renderer->Screenshot();
  ExpectPixel(shot, kW / 2, kH / 2, {255, 255, 0, 255}, 8);
  ExpectPixel(shot, 1, 1, {0, 0, 255, 255});
  EXPECT_EQ(renderer->stats().particles, 1u);
}

TEST_F(OffscreenRender, ABrokenShaderIsLoggedWithItsFileAndDrawsMagenta) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "render_test_shaders";
  fs::create_directories(dir);
  std::ofstream(dir / "broken.vert") << "#version 300 es\nvoid main() { gl_Position = vec4(0.0); }\n";
  std::ofstream(dir / "broken.frag") << "#version 300 es\nthis is not glsl\n";
  std::vector<std::string> lines;
  SetLogSink([&](LogLevel, const char*, const std::string& m) { lines.push_back(m); });
  Renderer own(scene, {.device = Device().get(), .shaderFolder = dir.string()});
  auto m = std::make_shared<Material>("broken");
  AddBox("Box", m);
  scene.FinishBuild();
  Image shot = own.Screenshot();
  SetLogSink({});
  ExpectPixel(shot, kW / 2, kH / 2, {255, 0, 255, 255});
  bool named = false;
  for (const auto& l : lines) named |= l.find("broken.frag") != std::string::npos;
  EXPECT_TRUE(named) << "the log names the failing file";
  fs::remove_all(dir);
}

TEST_F(OffscreenRender, EveryShippedShaderCompilesAndLinks) {
  namespace fs = std::filesystem;
  int count = 0;
  for (const auto& entry : fs::directory_iterator(WORKSHOP_SOURCE_DIR "/assets/shaders")) {
    if (entry.path().extension() != ".vert") continue;
    std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    EXPECT_FALSE(renderer->shaders()->Get(*Device(), name).isFallback());
    ++count;
  }
  EXPECT_GE(count, 7);
}

TEST_F(OffscreenRender, GameShadersReadTheirNamedProperties) {
  // A 2 × 1 texture: left texel one value, right texel another; the box face spans both halves.
  auto halves = [](Rgba8 left, Rgba8 right) {
    Image img(2, 1);
    img.At(0, 0) = left;
    img.At(1, 0) = right;
    return Texture::FromImage(img, {.filter = TextureFilter::Nearest, .wrap = TextureWrap::Clamp});
  };
  auto white = Texture::Create({.width = 1, .height = 1, .fill = {255, 255, 255, 255}});
  struct Case {
    const char* what;
    std::shared_ptr<Material> material;
    bool leftBackground, rightBackground;  // true: the box is cut away there, the blue background shows
    bool rightRedder;                      // the right half shows more red than the left
  };
  auto liquid = [&](int masked) {
    auto m = std::make_shared<Material>("liquid");
    m->SetMainTexture(white);
    m->SetTexture("_MainTex_2", halves({0, 0, 0, 0}, {255, 255, 255, 255}));  // the hole on the right
    m->SetInt("_Masked", masked);
    return m;
  };
  auto base = std::make_shared<Material>("base");
  base->SetColor({0, 0, 1, 1});
  base->SetTexture("_Icon", halves({0, 0, 0, 0}, {255, 0, 0, 255}));  // a red icon on the right
  const Case cases[] = {
      {"liquid unmasked shows the plain liquid", liquid(0), false, false, false},
      {"liquid masked cuts the hole", liquid(1), false, true, false},
      {"base shows the icon over the button colour", base, false, false, true},
  };
  GameObject& lightObj = scene.CreateObject("Light");
  lightObj.AddComponent<Light>();
  MeshRenderer& box = AddBox("Box", cases[0].material);
  scene.FinishBuild();
  // The face the camera sees spans uv x 0..1 from screen left to right; sample a quarter in from each side.
  glm::vec3 l = camera->WorldToScreenPoint({-0.5f, 0, -1}), r = camera->WorldToScreenPoint({0.5f, 0, -1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    box.SetSharedMaterial(0, c.material);
    Image shot = renderer->Screenshot();
    Rgba8 left = shot.At(int(l.x), int(l.y)), right = shot.At(int(r.x), int(r.y));
    auto isBackground = [](Rgba8 p) { return p.r < 5 && p.g < 5 && p.b > 250; };
    EXPECT_EQ(isBackground(left), c.leftBackground);
    EXPECT_EQ(isBackground(right), c.rightBackground);
    if (c.rightRedder) {
      EXPECT_GT(int(right.r), int(left.r) + 80);
      EXPECT_GT(int(left.b), int(right.b) + 80) << "the button colour shows where the icon is clear";
    }
  }
}

TEST(NullRenderer, KeepsTheScreenSizeDrawsNothingAndRefusesScreenshots) {
  Scene scene;
  scene.CreateObject("Cam").AddComponent<Camera>();
  scene.FinishBuild();
  std::vector<std::string> lines;
  SetLogSink([&](LogLevel, const char*, const std::string& m) { lines.push_back(m); });
  {
    Renderer renderer(scene, {.screenSize = {1024, 768}});
    EXPECT_FALSE(renderer.hasGpu());
    EXPECT_EQ(scene.GetService<Renderer>(), &renderer);
    EXPECT_EQ(Camera::Main(scene)->screenSize(), glm::ivec2(1024, 768));
    scene.Step(1.0 / 60.0);
    EXPECT_TRUE(renderer.Screenshot().Empty());
  }
  EXPECT_EQ(scene.GetService<Renderer>(), nullptr);
  scene.Step(1.0 / 60.0);  // the render hook of the destroyed renderer stays quiet
  SetLogSink({});
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("--offscreen"), std::string::npos);
}

TEST(GpuDeviceErrors, NoDisplayGivesAClearErrorNotACrash) {
  // Without DISPLAY or WAYLAND_DISPLAY the window mode has nowhere to go.
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (display || wayland || driver) GTEST_SKIP() << "a display is configured here";
  GpuDeviceResult r = GpuDevice::Create({.mode = GpuMode::Window});
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error.find("no display"), std::string::npos) << r.error;
}

}  // namespace
}  // namespace eng
