#pragma once
// The scene's renderer: a scene service that draws, in the Render frame phase, what the main camera
// sees (opaque meshes, planar shadows, transparent meshes, particles) and then the interface quads.
// Without a GPU device it is the null backend: it keeps the screen size for cameras and the
// interface and draws nothing, so every component works headless.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/image.h"
#include "engine/render/draw_list.h"
#include "engine/render/quad_batch.h"

namespace eng {

class Camera;
class FrameTap;
class GpuDevice;
class Scene;
class ShaderProgram;
class ShaderLibrary;
class Texture;

struct RendererDesc {
  GpuDevice* device = nullptr;  // null: the null backend (headless); otherwise must outlive the renderer
  std::string shaderFolder;     // empty: "assets/shaders" (relative to the working folder)
  glm::ivec2 screenSize{0, 0};  // null backend's screen, pixels; 0 = 1280 × 720
  bool shadows = true;          // planar shadows of renderers with castShadow
  glm::vec4 shadowColor{0.12f, 0.08f, 0.05f, 0.30f};
  glm::vec4 clearColor{0.18f, 0.18f, 0.2f, 1.0f};  // when the scene has no main camera
};

// Counts of the last drawn frame.
struct RenderStats {
  size_t drawCalls = 0;
  size_t meshes = 0;
  size_t shadows = 0;
  size_t particles = 0;
  size_t quads = 0;
  size_t triangles = 0;      // every pass's, shadows, particles and interface quads included
  size_t uploadedBytes = 0;  // texture pixels sent to the GPU for this frame
  double uploadMs = 0.0;     // wall time the frame spent sending them (waits for the GPU included)
  // With pass timing on: wall time of each pass, the GPU's work included (the renderer waits for the
  // GPU after each pass, so the passes do not overlap). Zero otherwise.
  struct PassMs {
    double clear = 0.0, opaque = 0.0, shadows = 0.0, transparent = 0.0, particles = 0.0, interface = 0.0;
  } passMs;
};

class Renderer {
 public:
  // Registers itself as the scene's Renderer service and hooks the Render phase. `scene` must outlive
  // the renderer; a renderer destroyed first unregisters and its hook goes quiet.
  Renderer(Scene& scene, const RendererDesc& desc);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  bool hasGpu() const { return device_ != nullptr; }
  GpuDevice* device() const { return device_; }
  // The target's size in pixels: the drawable with a GPU, else the null backend's screen.
  glm::ivec2 screenSize() const;
  // Sets the null backend's screen size (ignored with a GPU, where the window decides).
  void SetScreenSize(glm::ivec2 size);

  // Quads drawn over the scene every frame, in order, until the caller clears them.
  QuadBatch& interfaceQuads() { return interfaceQuads_; }
  // A source of interface quads asked at every draw (after interfaceQuads), so screenshots taken
  // between frames show the interface too.
  using OverlaySource = std::function<void(QuadBatch& out)>;
  void AddOverlaySource(OverlaySource source);

  // Draws the frame and shows it (what the Render hook runs). Null backend: nothing.
  void RenderFrame();
  // Whether the Render phase draws and shows each frame (default on). A window that takes several
  // game steps per displayed frame turns it off and calls RenderFrame once per display refresh.
  void SetDrawEachStep(bool on) { drawEachStep_ = on; }
  // Draws the current state and reads it back, without showing it. Null backend: an empty image and a
  // log line saying a renderer is needed.
  Image Screenshot();
  // Screenshot encoded as PNG and written to `path`. False (with the reason logged and in *error) when
  // there is no GPU, encoding fails or the file cannot be written.
  bool SaveScreenshot(const std::string& path, std::string* error = nullptr);

  // Small copies of the frames shown, read back without waiting for the GPU (made at the first call);
  // null for the null backend.
  FrameTap* frameTap();
  // Fill floor (benchmarks): every draw of the frame (meshes, shadows, particles, interface) keeps its
  // geometry, blending, depth and stencil state but is shaded in one plain colour, so a frame drawn so
  // costs what its covered pixels cost at the least. Off by default.
  void SetFlatShading(bool on) { flatShading_ = on; }
  bool flatShading() const { return flatShading_; }
  // Pass timing (benchmarks): waits for the GPU after each pass and records its time in
  // stats().passMs. It serialises the frame, so the frame as a whole is slower with it. Off by default.
  void SetPassTiming(bool on) { passTiming_ = on; }

  const RenderStats& stats() const { return stats_; }
  const DrawList& lastDrawList() const { return drawList_; }
  ShaderLibrary* shaders() { return shaders_.get(); }

 private:
  struct Gpu;
  bool drawEachStep_ = true;
  bool flatShading_ = false;
  bool passTiming_ = false;
  // The frame, pass by pass (renderer.cpp describes the order).
  void Draw();
  void BeginFrame(const Camera* camera);
  void GatherInterfaceQuads();
  void PrepareTextures();
  void SetSceneUniforms(const Camera& camera);
  void DrawMeshes(const std::vector<DrawItem>& items);
  void DrawShadows();
  void DrawParticles(const Camera& camera);
  void DrawInterface();
  void EndFrame();
  // With pass timing on, waits for the GPU and adds the time since the last mark to *pass.
  void MarkPass(double* pass);
  // Makes the program for `shader` current with this frame's uniforms (the plain-colour one instead
  // while flat shading).
  const ShaderProgram& UseProgram(const std::string& shader, bool withoutMainTexture = false);
  // What a draw's program reads as its material: `m`, or the plain colour while flat shading.
  const Material& MaterialFor(const Material& m) const;

  Scene& scene_;
  RendererDesc desc_;
  GpuDevice* device_ = nullptr;
  glm::ivec2 headlessSize_{1280, 720};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::unique_ptr<ShaderLibrary> shaders_;
  std::unique_ptr<Gpu> gpu_;
  std::unique_ptr<FrameTap> tap_;
  QuadBatch interfaceQuads_;
  QuadBatch frameQuads_;
  std::vector<OverlaySource> overlaySources_;
  DrawList drawList_;
  RenderStats stats_;
  double passStart_ = 0.0;  // steady-clock milliseconds of the last pass mark
};

}  // namespace eng
