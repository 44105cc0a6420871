#include "engine/render/renderer.h"

#include <algorithm>
#include <chrono>
#include <fstream>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/png_codec.h"
#include "engine/render/camera.h"
#include "engine/render/detail/gl.h"
#include "engine/render/detail/gl_state.h"
#include "engine/render/detail/vertex_layout.h"
#include "engine/render/frame_tap.h"
#include "engine/render/gpu_device.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/particle_system.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

namespace eng {
namespace {

const char* kTag = "render";
constexpr size_t kMaxQuadsPerDraw = 16384;  // 4 vertices each stay below the 16-bit index limit
// Flat shading's program: the position through u_Model and u_ViewProj, one colour ("_Color").
constexpr const char* kFlatShader = "shadow";
constexpr glm::vec4 kFlatColor{0.5f, 0.5f, 0.5f, 0.5f};
// The shader variant for a material without a main texture: it takes the colour alone rather than
// sampling the white stand-in, the same value for less work per pixel.
constexpr const char* kNoMainTexture = "NO_MAIN_TEX";
// A planar shadow falls on the surfaces within this distance below its plane (world units): the
// counter's top under the counter's shadows, the floor under the floor's.
constexpr float kShadowReceiverDepth = 0.02f;

// The engine uniforms every program of the frame gets (u_LightDir of unit length).
struct FrameUniforms {
  glm::mat4 viewProj{1.0f};
  glm::vec3 lightDir{0.0f, -1.0f, 0.3f};
  glm::vec3 lightColor{1.0f};
  glm::vec3 ambientSky{0.45f};
  glm::vec3 ambientGround{0.3f};
  glm::vec3 cameraPos{0.0f};
  float time = 0.0f;
};

void SetFrameUniforms(const ShaderProgram& p, const FrameUniforms& f) {
  const EngineUniforms& e = p.engine();
  p.SetUniform(e.viewProj, f.viewProj);
  p.SetUniform(e.lightDir, f.lightDir);
  p.SetUniform(e.lightColor, f.lightColor);
  p.SetUniform(e.ambientSky, f.ambientSky);
  p.SetUniform(e.ambientGround, f.ambientGround);
  p.SetUniform(e.cameraPos, f.cameraPos);
  p.SetUniform(e.time, f.time);
}

void SetModel(const ShaderProgram& p, const glm::mat4& model) {
  const EngineUniforms& e = p.engine();
  p.SetUniform(e.model, model);
  if (e.normalMatrix >= 0) p.SetUniform(e.normalMatrix, glm::mat3(glm::inverseTranspose(glm::mat3(model))));
}

void ApplyBlend(detail::GlState& gl, BlendMode mode) {
  switch (mode) {
    case BlendMode::Opaque:
      gl.Set(GL_BLEND, false);
      gl.DepthMask(true);
      break;
    case BlendMode::Alpha:
      gl.Set(GL_BLEND, true);
      gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      gl.DepthMask(false);
      break;
    case BlendMode::Additive:
      gl.Set(GL_BLEND, true);
      gl.BlendFunc(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
      gl.DepthMask(false);
      break;
  }
}

// Flattens geometry onto the plane y = h along the light's travel direction l (l.y < 0).
glm::mat4 PlanarShadow(const glm::vec3& l, float h) {
  glm::mat4 m(1.0f);
  float kx = l.x / l.y, kz = l.z / l.y;
  m[1] = glm::vec4(-kx, 0.0f, -kz, 0.0f);
  m[3] = glm::vec4(kx * h, h, kz * h, 1.0f);
  return m;
}

}  // namespace

// GL objects of the renderer itself: a white stand-in texture, a streaming quad buffer shared by
// particles and the interface, the state cache and the values of the frame being drawn.
struct Renderer::Gpu {
  std::shared_ptr<Texture> white;
  GLuint whiteName = 0;
  GLuint vao = 0, vbo = 0, ibo = 0;
  std::vector<detail::ColorVertex> vertices;
  std::weak_ptr<GpuLifetime> life;
  detail::GlState state;
  FrameUniforms frame;
  const ShaderProgram* program = nullptr;  // current program, its frame uniforms set
  Material shadowMaterial{"shadow"};
  Material interfaceMaterial{"unlit"};
  Material flatMaterial{kFlatShader};

  explicit Gpu(GpuDevice& device) : life(device.lifetime()) {
    white = Texture::Create({.width = 1, .height = 1, .fill = {255, 255, 255, 255}});
    white->name = "white";
    flatMaterial.SetColor(kFlatColor);
    std::vector<uint16_t> indices(kMaxQuadsPerDraw * 6);
    for (size_t q = 0; q < kMaxQuadsPerDraw; ++q) {
      uint16_t b = uint16_t(q * 4);
      uint16_t* i = &indices[q * 6];
      i[0] = b;
      i[1] = uint16_t(b + 1);
      i[2] = uint16_t(b + 2);
      i[3] = b;
      i[4] = uint16_t(b + 2);
      i[5] = uint16_t(b + 3);
    }
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.data(),
                 GL_STATIC_DRAW);
    detail::SetColorVertexLayout();
    glBindVertexArray(0);
  }
  ~Gpu() {
    if (life.expired()) return;
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
  }

  // Sends `vertices` to the streaming buffer, for DrawQuads.
  void Upload() {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(detail::ColorVertex)), vertices.data(),
                 GL_STREAM_DRAW);
  }
  // Draws quads [firstQuad, firstQuad + quads) of the uploaded vertices.
  void DrawQuads(size_t firstQuad, size_t quads) const {
    glBindVertexArray(vao);
    // Re-point the attributes at the first quad, so the 16-bit indices always start from 0.
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const GLsizei stride = sizeof(detail::ColorVertex);
    const size_t base = firstQuad * 4 * sizeof(detail::ColorVertex);
    glVertexAttribPointer(detail::kAttrPosition, 3, GL_FLOAT, GL_FALSE, stride,
                          (const void*)(base + offsetof(detail::ColorVertex, position)));
    glVertexAttribPointer(detail::kAttrUv, 2, GL_FLOAT, GL_FALSE, stride,
                          (const void*)(base + offsetof(detail::ColorVertex, uv)));
    glVertexAttribPointer(detail::kAttrColor, 4, GL_FLOAT, GL_FALSE, stride,
                          (const void*)(base + offsetof(detail::ColorVertex, color)));
    glDrawElements(GL_TRIANGLES, GLsizei(quads * 6), GL_UNSIGNED_SHORT, nullptr);
  }
};

Renderer::Renderer(Scene& scene, const RendererDesc& desc) : scene_(scene), desc_(desc), device_(desc.device) {
  if (desc.screenSize.x > 0 && desc.screenSize.y > 0) headlessSize_ = desc.screenSize;
  shaders_ = std::make_unique<ShaderLibrary>(desc.shaderFolder.empty() ? "assets/shaders" : desc.shaderFolder);
  if (device_) gpu_ = std::make_unique<Gpu>(*device_);
  scene_.SetService<Renderer>(this);
  std::weak_ptr<bool> alive = alive_;
  scene_.AddPhaseHook(FramePhase::Render, [this, alive] {
    if (!alive.expired() && drawEachStep_) RenderFrame();
  });
}

Renderer::~Renderer() {
  alive_.reset();
  if (scene_.GetService<Renderer>() == this) scene_.SetService<Renderer>(nullptr);
}

glm::ivec2 Renderer::screenSize() const {
  if (device_) return {device_->width(), device_->height()};
  return headlessSize_;
}

void Renderer::SetScreenSize(glm::ivec2 size) {
  ENG_ASSERT(size.x > 0 && size.y > 0, "Renderer::SetScreenSize needs a positive size");
  headlessSize_ = size;
}

void Renderer::AddOverlaySource(OverlaySource source) { overlaySources_.push_back(std::move(source)); }

void Renderer::RenderFrame() {
  if (!device_) return;
  Draw();
  if (tap_) tap_->AfterDraw();
  device_->Present();
}

FrameTap* Renderer::frameTap() {
  if (!device_) return nullptr;
  if (!tap_) tap_ = std::make_unique<FrameTap>(*device_);
  return tap_.get();
}

Image Renderer::Screenshot() {
  if (!device_) {
    LogError(kTag, "a screenshot needs a renderer: run with --offscreen or --window");
    return Image();
  }
  Draw();
  return device_->ReadPixels();
}

bool Renderer::SaveScreenshot(const std::string& path, std::string* error) {
  auto fail = [&](std::string why) {
    LogError(kTag, "screenshot '" + path + "' not written: " + why);
    if (error) *error = std::move(why);
    return false;
  };
  if (!device_) return fail("a screenshot needs a renderer: run with --offscreen or --window");
  Image shot = Screenshot();
  PngEncodeResult png = EncodePng(shot);
  if (!png.ok) return fail(png.error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return fail("cannot open the file for writing");
  out.write(reinterpret_cast<const char*>(png.bytes.data()), std::streamsize(png.bytes.size()));
  out.close();
  if (!out) return fail("writing the file failed");
  return true;
}

// One frame, pass by pass. Every texture the frame shows is uploaded before the first draw, so no
// upload has to wait for drawing that already uses the texture; then opaque meshes, shadows on what
// they cover, transparent meshes, particles and the interface on top.
void Renderer::Draw() {
  stats_ = RenderStats{};
  const Camera* camera = Camera::Main(scene_);
  RenderStats::PassMs& pass = stats_.passMs;
  MarkPass(nullptr);
  BeginFrame(camera);
  MarkPass(&pass.clear);
  if (camera) {
    BuildDrawList(scene_, *camera, drawList_);
  } else {
    drawList_.Clear();
  }
  GatherInterfaceQuads();
  PrepareTextures();
  MarkPass(nullptr);
  if (camera) {
    SetSceneUniforms(*camera);
    DrawMeshes(drawList_.opaque);
    MarkPass(&pass.opaque);
    DrawShadows();
    MarkPass(&pass.shadows);
    DrawMeshes(drawList_.transparent);
    MarkPass(&pass.transparent);
    DrawParticles(*camera);
    MarkPass(&pass.particles);
  }
  DrawInterface();
  MarkPass(&pass.interface);
  EndFrame();
}

void Renderer::MarkPass(double* pass) {
  if (!passTiming_) return;
  device_->MakeCurrent();
  device_->Finish();
  const double now =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
  if (pass) *pass += now - passStart_;
  passStart_ = now;
}

void Renderer::BeginFrame(const Camera* camera) {
  device_->MakeCurrent();
  Gpu& g = *gpu_;
  // Others (uploads, mesh buffers, read-backs) may have changed GL state since the last frame.
  g.state.Reset();
  g.program = nullptr;
  const glm::ivec2 size = screenSize();
  glViewport(0, 0, size.x, size.y);
  g.state.Set(GL_SCISSOR_TEST, false);
  g.state.DepthMask(true);
  glStencilMask(0xFF);
  const glm::vec4 clear = camera ? camera->backgroundColor : desc_.clearColor;
  glClearColor(clear.r, clear.g, clear.b, clear.a);
  glClearDepthf(1.0f);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void Renderer::GatherInterfaceQuads() {
  frameQuads_.Clear();
  frameQuads_.Append(interfaceQuads_.quads());
  for (auto& source : overlaySources_) source(frameQuads_);
  // A quad of colour alpha 0 (an element faded out, a fade layer at rest) blends to the very pixels
  // under it: it is left out rather than filled for nothing.
  frameQuads_.DropInvisible();
}

void Renderer::PrepareTextures() {
  const auto start = std::chrono::steady_clock::now();
  GpuDevice& dev = *device_;
  Gpu& g = *gpu_;
  size_t before = 0, after = 0;
  auto sync = [&](const Texture* t) -> GLuint {
    if (!t) return 0;
    Texture& tex = const_cast<Texture&>(*t);  // the GL copy is a mirror, not part of the texture's value
    before += tex.uploadedBytes();
    const GLuint name = tex.Sync(dev);
    after += tex.uploadedBytes();
    return name;
  };
  auto syncMaterial = [&](const Material& m) {
    for (const auto& [name, texture] : m.textures()) sync(texture.get());
  };
  g.whiteName = sync(g.white.get());
  for (const DrawItem& item : drawList_.opaque) syncMaterial(*item.material);
  for (const DrawItem& item : drawList_.transparent) syncMaterial(*item.material);
  for (const ParticleSystem* ps : drawList_.particles) {
    if (ps->material) syncMaterial(*ps->material);
  }
  for (const Quad2D& q : frameQuads_.quads()) sync(q.texture);
  stats_.uploadedBytes = after - before;
  g.state.ForgetTextures();  // uploads bound their textures behind the cache's back
  stats_.uploadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Renderer::SetSceneUniforms(const Camera& camera) {
  FrameUniforms& f = gpu_->frame;
  f = FrameUniforms{};
  f.viewProj = camera.ViewProjection();
  f.cameraPos = camera.transform().position();
  f.time = float(scene_.time().time);
  f.lightDir = drawList_.lightDir;
  if (const Light* light = drawList_.light) {
    f.lightColor = light->color * light->intensity;
    f.ambientSky = light->ambientSky;
    f.ambientGround = light->ambientGround;
  }
  // Meshes are wound clockwise seen from their front (the left-handed convention).
  detail::GlState& gl = gpu_->state;
  gl.Set(GL_DEPTH_TEST, true);
  glDepthFunc(GL_LEQUAL);
  gl.FrontFace(GL_CW);
  glCullFace(GL_BACK);
  gl.Set(GL_STENCIL_TEST, false);
  glVertexAttrib4f(detail::kAttrColor, 1.0f, 1.0f, 1.0f, 1.0f);
}

const ShaderProgram& Renderer::UseProgram(const std::string& shader, bool withoutMainTexture) {
  Gpu& g = *gpu_;
  const ShaderProgram& p = flatShading_         ? shaders_->Get(*device_, kFlatShader)
                           : withoutMainTexture ? shaders_->GetVariant(*device_, shader, kNoMainTexture)
                                                : shaders_->Get(*device_, shader);
  if (&p != g.program) {
    g.state.UseProgram(p.glName());
    SetFrameUniforms(p, g.frame);
    g.program = &p;
  }
  return p;
}

const Material& Renderer::MaterialFor(const Material& m) const { return flatShading_ ? gpu_->flatMaterial : m; }

void Renderer::DrawMeshes(const std::vector<DrawItem>& items) {
  GpuDevice& dev = *device_;
  detail::GlState& gl = gpu_->state;
  for (const DrawItem& item : items) {
    const_cast<Mesh*>(item.mesh)->Sync(dev);  // the GL copy is a mirror, not part of the mesh's value
    const ShaderProgram& p = UseProgram(item.material->shader(), !item.material->mainTexture());
    SetModel(p, item.model);
    p.ApplyMaterial(dev, MaterialFor(*item.material), gpu_->whiteName, gl);
    ApplyBlend(gl, item.material->blend);
    gl.Set(GL_CULL_FACE, !item.material->doubleSided);
    // A mirrored placement (negative scale on one axis) turns the winding over.
    gl.FrontFace(glm::determinant(glm::mat3(item.model)) < 0.0f ? GL_CCW : GL_CW);
    stats_.triangles += item.mesh->Draw(item.subMesh);
    ++stats_.drawCalls;
    ++stats_.meshes;
  }
  gl.FrontFace(GL_CW);
}

// Planar shadows: dark, flat copies of the casters on their planes, one draw each whatever their
// sub-meshes, in two passes per plane. The first marks in the stencil the pixels whose surface lies at
// the plane: those where the plane, lowered by kShadowReceiverDepth, is hidden behind the surface,
// drawn as one quad over each shadow's footprint. The second darkens the marked pixels the shadow
// itself is in front of, once each where shadows overlap. So a shadow shows only on the surface it
// falls on: the part past the counter's edge does not hang in the air, and whatever stands on the
// plane (the caster itself) is not darkened.
void Renderer::DrawShadows() {
  const glm::vec3 light = gpu_->frame.lightDir;
  if (!desc_.shadows || drawList_.shadows.empty() || light.y >= -kShadowMinLightDrop) return;
  const glm::vec3 l = drawList_.shadowDir;
  GpuDevice& dev = *device_;
  Gpu& g = *gpu_;
  detail::GlState& gl = g.state;
  const ShaderProgram& sp = UseProgram("shadow");
  g.shadowMaterial.SetColor(desc_.shadowColor);
  sp.ApplyMaterial(dev, MaterialFor(g.shadowMaterial), g.whiteName, gl);
  ApplyBlend(gl, BlendMode::Alpha);
  gl.Set(GL_CULL_FACE, false);
  gl.Set(GL_STENCIL_TEST, true);
  glStencilMask(0xFF);
  const auto& shadows = drawList_.shadows;
  // The footprint quads, each on its plane lowered to where receivers end.
  auto& verts = g.vertices;
  verts.clear();
  for (const ShadowItem& s : shadows) {
    const float y = s.planeY - kShadowReceiverDepth;
    const glm::vec3 lo = s.footprintMin, hi = s.footprintMax;
    verts.push_back({{lo.x, y, lo.z}, {0, 0}, glm::vec4(1.0f)});
    verts.push_back({{hi.x, y, lo.z}, {1, 0}, glm::vec4(1.0f)});
    verts.push_back({{hi.x, y, hi.z}, {1, 1}, glm::vec4(1.0f)});
    verts.push_back({{lo.x, y, hi.z}, {0, 1}, glm::vec4(1.0f)});
  }
  g.Upload();
  // Each plane marks with its own stencil value (and its shaded pixels one above it): a surface lies at
  // one plane only, so marks of another plane never let a shadow through.
  int mark = 1;
  for (size_t first = 0; first < shadows.size();) {
    const float planeY = shadows[first].planeY;
    size_t end = first + 1;
    while (end < shadows.size() && shadows[end].planeY == planeY) ++end;
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_ALWAYS, mark, 0xFF);
    glStencilOp(GL_KEEP, GL_REPLACE, GL_KEEP);
    SetModel(sp, glm::mat4(1.0f));
    g.DrawQuads(first, end - first);
    ++stats_.drawCalls;
    stats_.triangles += 2 * (end - first);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(GL_EQUAL, mark, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    gl.Set(GL_POLYGON_OFFSET_FILL, true);
    glPolygonOffset(-1.0f, -2.0f);
    for (size_t i = first; i < end; ++i) {
      const ShadowItem& s = shadows[i];
      const_cast<Mesh*>(s.mesh)->Sync(dev);
      SetModel(sp, PlanarShadow(l, planeY + 0.002f) * s.model);
      stats_.triangles += s.mesh->DrawAll();
      ++stats_.drawCalls;
      ++stats_.shadows;
    }
    gl.Set(GL_POLYGON_OFFSET_FILL, false);
    mark = mark + 2 > 255 ? 1 : mark + 2;
    first = end;
  }
  gl.Set(GL_STENCIL_TEST, false);
  glVertexAttrib4f(detail::kAttrColor, 1.0f, 1.0f, 1.0f, 1.0f);
}

// Particles: camera-facing quads, one draw per system.
void Renderer::DrawParticles(const Camera& camera) {
  if (drawList_.particles.empty()) return;
  GpuDevice& dev = *device_;
  Gpu& g = *gpu_;
  const glm::vec3 right = camera.transform().right(), up = camera.transform().up();
  const glm::vec3 fwd = camera.transform().forward(), eye = g.frame.cameraPos;
  auto& verts = g.vertices;
  verts.clear();
  struct Run {
    const ParticleSystem* ps;
    size_t first, count;
  };
  std::vector<Run> runs;
  std::vector<const Particle*> order;
  for (const ParticleSystem* ps : drawList_.particles) {
    order.clear();
    for (const Particle& pt : ps->particles()) order.push_back(&pt);
    if (ps->material && ps->material->blend == BlendMode::Alpha) {
      std::sort(order.begin(), order.end(), [&](const Particle* a, const Particle* b) {
        return glm::dot(a->position - eye, fwd) > glm::dot(b->position - eye, fwd);
      });
    }
    size_t first = verts.size() / 4, n = std::min(order.size(), kMaxQuadsPerDraw);
    for (size_t i = 0; i < n; ++i) {
      const Particle& pt = *order[i];
      float h = ps->SizeOf(pt) * 0.5f;
      glm::vec4 c = ps->ColorOf(pt);
      glm::vec3 r = right * h, u = up * h;
      verts.push_back({pt.position - r - u, {0, 0}, c});
      verts.push_back({pt.position + r - u, {1, 0}, c});
      verts.push_back({pt.position + r + u, {1, 1}, c});
      verts.push_back({pt.position - r + u, {0, 1}, c});
    }
    runs.push_back({ps, first, n});
  }
  g.Upload();
  g.state.Set(GL_CULL_FACE, false);
  for (const Run& run : runs) {
    const Material& m = *run.ps->material;
    const ShaderProgram& p = UseProgram(m.shader());
    SetModel(p, glm::mat4(1.0f));
    p.ApplyMaterial(dev, MaterialFor(m), g.whiteName, g.state);
    ApplyBlend(g.state, m.blend == BlendMode::Opaque ? BlendMode::Alpha : m.blend);
    g.DrawQuads(run.first, run.count);
    ++stats_.drawCalls;
    stats_.particles += run.count;
    stats_.triangles += 2 * run.count;
  }
  glVertexAttrib4f(detail::kAttrColor, 1.0f, 1.0f, 1.0f, 1.0f);
}

// Interface: screen pixels, drawn in order over everything, batched while the texture stays the same.
void Renderer::DrawInterface() {
  const auto& quads = frameQuads_.quads();
  if (quads.empty()) return;
  GpuDevice& dev = *device_;
  Gpu& g = *gpu_;
  detail::GlState& gl = g.state;
  gl.Set(GL_DEPTH_TEST, false);
  gl.Set(GL_CULL_FACE, false);
  gl.Set(GL_STENCIL_TEST, false);
  ApplyBlend(gl, BlendMode::Alpha);
  auto& verts = g.vertices;
  verts.clear();
  for (const Quad2D& q : quads) {
    verts.push_back({{q.min.x, q.min.y, 0}, {q.uvMin.x, q.uvMin.y}, q.color});
    verts.push_back({{q.max.x, q.min.y, 0}, {q.uvMax.x, q.uvMin.y}, q.color});
    verts.push_back({{q.max.x, q.max.y, 0}, {q.uvMax.x, q.uvMax.y}, q.color});
    verts.push_back({{q.min.x, q.max.y, 0}, {q.uvMin.x, q.uvMax.y}, q.color});
  }
  g.Upload();
  const glm::ivec2 size = screenSize();
  g.frame.viewProj = glm::ortho(0.0f, float(size.x), 0.0f, float(size.y), -1.0f, 1.0f);
  g.program = nullptr;  // the projection changed: frame uniforms go again
  const ShaderProgram& p = UseProgram("unlit");
  SetModel(p, glm::mat4(1.0f));
  p.ApplyMaterial(dev, MaterialFor(g.interfaceMaterial), g.whiteName, gl);
  size_t start = 0;
  while (start < quads.size()) {
    const Texture* tex = quads[start].texture;
    size_t end = start + 1;
    while (end < quads.size() && quads[end].texture == tex && end - start < kMaxQuadsPerDraw) ++end;
    gl.BindTexture(0, tex ? const_cast<Texture*>(tex)->Sync(dev) : g.whiteName);
    g.DrawQuads(start, end - start);
    ++stats_.drawCalls;
    stats_.triangles += 2 * (end - start);
    start = end;
  }
  stats_.quads = quads.size();
  glVertexAttrib4f(detail::kAttrColor, 1.0f, 1.0f, 1.0f, 1.0f);
}

void Renderer::EndFrame() {
  ApplyBlend(gpu_->state, BlendMode::Opaque);
  glBindVertexArray(0);
}

}  // namespace eng
