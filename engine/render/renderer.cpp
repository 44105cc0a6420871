#include "engine/render/renderer.h"

#include <algorithm>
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
#include "engine/render/detail/vertex_layout.h"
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
  if (e.viewProj >= 0) glUniformMatrix4fv(e.viewProj, 1, GL_FALSE, glm::value_ptr(f.viewProj));
  if (e.lightDir >= 0) glUniform3fv(e.lightDir, 1, glm::value_ptr(f.lightDir));
  if (e.lightColor >= 0) glUniform3fv(e.lightColor, 1, glm::value_ptr(f.lightColor));
  if (e.ambientSky >= 0) glUniform3fv(e.ambientSky, 1, glm::value_ptr(f.ambientSky));
  if (e.ambientGround >= 0) glUniform3fv(e.ambientGround, 1, glm::value_ptr(f.ambientGround));
  if (e.cameraPos >= 0) glUniform3fv(e.cameraPos, 1, glm::value_ptr(f.cameraPos));
  if (e.time >= 0) glUniform1f(e.time, f.time);
}

void SetModel(const ShaderProgram& p, const glm::mat4& model) {
  const EngineUniforms& e = p.engine();
  if (e.model >= 0) glUniformMatrix4fv(e.model, 1, GL_FALSE, glm::value_ptr(model));
  if (e.normalMatrix >= 0) {
    glm::mat3 n = glm::inverseTranspose(glm::mat3(model));
    glUniformMatrix3fv(e.normalMatrix, 1, GL_FALSE, glm::value_ptr(n));
  }
}

void ApplyBlend(BlendMode mode) {
  switch (mode) {
    case BlendMode::Opaque:
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
      break;
    case BlendMode::Alpha:
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      break;
    case BlendMode::Additive:
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
      glDepthMask(GL_FALSE);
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

// GL objects of the renderer itself: a white stand-in texture and a streaming quad buffer shared by
// particles and the interface.
struct Renderer::Gpu {
  std::shared_ptr<Texture> white;
  GLuint vao = 0, vbo = 0, ibo = 0;
  std::vector<detail::ColorVertex> vertices;
  std::weak_ptr<GpuLifetime> life;

  explicit Gpu(GpuDevice& device) : life(device.lifetime()) {
    white = Texture::Create({.width = 1, .height = 1, .fill = {255, 255, 255, 255}});
    white->name = "white";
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

  // Draws vertices [first, first + 4 × quads) of `vertices`, which were uploaded by Upload.
  void Upload() {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(detail::ColorVertex)), vertices.data(),
                 GL_STREAM_DRAW);
  }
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
  device_->Present();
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

void Renderer::Draw() {
  stats_ = RenderStats{};
  GpuDevice& dev = *device_;
  dev.MakeCurrent();
  glm::ivec2 size = screenSize();
  glViewport(0, 0, size.x, size.y);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);

  const Camera* camera = Camera::Main(scene_);
  glm::vec4 clear = camera ? camera->backgroundColor : desc_.clearColor;
  glClearColor(clear.r, clear.g, clear.b, clear.a);
  glClearDepthf(1.0f);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

  GLuint white = gpu_->white->Sync(dev);
  const ShaderProgram* current = nullptr;
  FrameUniforms frame;
  auto use = [&](const ShaderProgram& p) {
    if (&p == current) return;
    p.Use();
    SetFrameUniforms(p, frame);
    current = &p;
  };

  if (camera) {
    BuildDrawList(scene_, *camera, drawList_);
    frame.viewProj = camera->ViewProjection();
    frame.cameraPos = camera->transform().position();
    frame.time = float(scene_.time().time);
    if (const Light* light = drawList_.light) {
      frame.lightDir = light->direction();
      frame.lightColor = light->color * light->intensity;
      frame.ambientSky = light->ambientSky;
      frame.ambientGround = light->ambientGround;
    } else {
      frame.lightDir = glm::normalize(glm::vec3(0.3f, -1.0f, 0.4f));
    }

    // Meshes are wound clockwise seen from their front (the left-handed convention).
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDisable(GL_STENCIL_TEST);
    glVertexAttrib4f(detail::kAttrColor, 1.0f, 1.0f, 1.0f, 1.0f);

    auto drawItems = [&](const std::vector<DrawItem>& items) {
      for (const DrawItem& item : items) {
        const ShaderProgram& p = shaders_->Get(dev, item.material->shader());
        const_cast<Mesh*>(item.mesh)->Sync(dev);  // the GL copy is a mirror, not part of the mesh's value
        use(p);
        SetModel(p, item.model);
        p.ApplyMaterial(dev, *item.material, white);
        ApplyBlend(item.material->blend);
        if (item.material->doubleSided)
          glDisable(GL_CULL_FACE);
        else
          glEnable(GL_CULL_FACE);
        // A mirrored placement (negative scale on one axis) turns the winding over.
        glFrontFace(glm::determinant(glm::mat3(item.model)) < 0.0f ? GL_CCW : GL_CW);
        item.mesh->Draw(item.subMesh);
        ++stats_.drawCalls;
        ++stats_.meshes;
      }
    };
    drawItems(drawList_.opaque);

    // Planar shadows: dark, flat copies of the casters on their planes; the stencil lets each pixel
    // darken once where shadows overlap.
    if (desc_.shadows && !drawList_.shadows.empty() && frame.lightDir.y < -0.1f) {
      const ShaderProgram& sp = shaders_->Get(dev, "shadow");
      use(sp);
      Material shadowMat("shadow");
      shadowMat.SetColor(desc_.shadowColor);
      sp.ApplyMaterial(dev, shadowMat, white);
      ApplyBlend(BlendMode::Alpha);
      glDisable(GL_CULL_FACE);
      glEnable(GL_STENCIL_TEST);
      glStencilFunc(GL_EQUAL, 0, 0xFF);
      glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-1.0f, -2.0f);
      for (const ShadowItem& s : drawList_.shadows) {
        const_cast<Mesh*>(s.mesh)->Sync(dev);
        SetModel(sp, PlanarShadow(frame.lightDir, s.planeY + 0.002f) * s.model);
        for (uint32_t i = 0; i < s.mesh->subMeshCount(); ++i) s.mesh->Draw(i);
        ++stats_.drawCalls;
        ++stats_.shadows;
      }
      glDisable(GL_POLYGON_OFFSET_FILL);
      glDisable(GL_STENCIL_TEST);
    }

    drawItems(drawList_.transparent);
    glFrontFace(GL_CW);

    // Particles: camera-facing quads, one draw per system.
    if (!drawList_.particles.empty()) {
      glm::vec3 right = camera->transform().right(), up = camera->transform().up();
      glm::vec3 fwd = camera->transform().forward();
      auto& verts = gpu_->vertices;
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
            return glm::dot(a->position - frame.cameraPos, fwd) > glm::dot(b->position - frame.cameraPos, fwd);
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
      gpu_->Upload();
      glDisable(GL_CULL_FACE);
      for (const Run& run : runs) {
        const Material& m = *run.ps->material;
        const ShaderProgram& p = shaders_->Get(dev, m.shader());
        use(p);
        SetModel(p, glm::mat4(1.0f));
        p.ApplyMaterial(dev, m, white);
        ApplyBlend(m.blend == BlendMode::Opaque ? BlendMode::Alpha : m.blend);
        gpu_->DrawQuads(run.first, run.count);
        ++stats_.drawCalls;
        stats_.particles += run.count;
      }
      glVertexAttrib4f(detail::kAttrColor, 1.0f, 1.0f, 1.0f, 1.0f);
    }
  } else {
    drawList_.Clear();
  }

  // Interface: screen pixels, drawn in order over everything, batched while the texture stays the same.
  frameQuads_.Clear();
  frameQuads_.Append(interfaceQuads_.quads());
  for (auto& source : overlaySources_) source(frameQuads_);
  const auto& quads = frameQuads_.quads();
  if (!quads.empty()) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    ApplyBlend(BlendMode::Alpha);
    auto& verts = gpu_->vertices;
    verts.clear();
    for (const Quad2D& q : quads) {
      verts.push_back({{q.min.x, q.min.y, 0}, {q.uvMin.x, q.uvMin.y}, q.color});
      verts.push_back({{q.max.x, q.min.y, 0}, {q.uvMax.x, q.uvMin.y}, q.color});
      verts.push_back({{q.max.x, q.max.y, 0}, {q.uvMax.x, q.uvMax.y}, q.color});
      verts.push_back({{q.min.x, q.max.y, 0}, {q.uvMin.x, q.uvMax.y}, q.color});
    }
    gpu_->Upload();
    frame.viewProj = glm::ortho(0.0f, float(size.x), 0.0f, float(size.y), -1.0f, 1.0f);
    current = nullptr;
    const ShaderProgram& p = shaders_->Get(dev, "unlit");
    use(p);
    SetModel(p, glm::mat4(1.0f));
    Material plain("unlit");
    p.ApplyMaterial(dev, plain, white);
    size_t start = 0;
    while (start < quads.size()) {
      const Texture* tex = quads[start].texture;
      size_t end = start + 1;
      while (end < quads.size() && quads[end].texture == tex && end - start < kMaxQuadsPerDraw) ++end;
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, tex ? const_cast<Texture*>(tex)->Sync(dev) : white);
      gpu_->DrawQuads(start, end - start);
      ++stats_.drawCalls;
      start = end;
    }
    stats_.quads = quads.size();
    glVertexAttrib4f(detail::kAttrColor, 1.0f, 1.0f, 1.0f, 1.0f);
  }
  ApplyBlend(BlendMode::Opaque);
  glBindVertexArray(0);
}

}  // namespace eng
