// models_preview OUT_DIR: renders contact sheets of the procedural models (controllers, props, customers,
// the assembled room) to PNG, and writes every mesh as a Wavefront OBJ for a look in any viewer.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "raster.h"
#include "scene/models/controllers.h"
#include "scene/models/customers.h"
#include "scene/models/props.h"
#include "scene/models/room.h"

using namespace scene::models;

namespace {

// OBJ is right-handed with counter-clockwise fronts: negating z mirrors our left-handed, clockwise-front
// meshes into exactly that, with the index order unchanged.
void WriteObj(const std::string& path, const eng::MeshData& m) {
  std::ofstream out(path);
  for (auto& p : m.positions) out << "v " << p.x << ' ' << p.y << ' ' << -p.z << '\n';
  for (auto& n : m.normals) out << "vn " << n.x << ' ' << n.y << ' ' << -n.z << '\n';
  for (auto& t : m.uvs) out << "vt " << t.x << ' ' << t.y << '\n';
  std::vector<eng::SubMesh> subs = m.subMeshes;
  if (subs.empty()) subs.push_back({0, uint32_t(m.indices.size())});
  for (size_t s = 0; s < subs.size(); ++s) {
    out << "g part" << s << '\n';
    for (uint32_t i = subs[s].firstIndex; i + 3 <= subs[s].firstIndex + subs[s].indexCount; i += 3) {
      out << 'f';
      for (int k = 0; k < 3; ++k) {
        const uint32_t v = m.indices[i + uint32_t(k)] + 1;
        out << ' ' << v << '/' << v << '/' << v;
      }
      out << '\n';
    }
  }
}

preview::Shader Colours(const ModelMesh& mm) {
  return [&mm](int sm, glm::vec2) {
    const size_t k = std::min(size_t(sm), mm.colours.size() - 1);
    return glm::vec3(mm.colours[k]);
  };
}

// Shell uv layout: a checker over the top region (squares must stay square), stripes elsewhere.
glm::vec3 UvChecker(int, glm::vec2 uv) {
  if (uv.y >= 0.25f) {
    const int c = int(std::floor(uv.x * 16.0f)) + int(std::floor(uv.y * 16.0f));
    const glm::vec3 a(1.0f, 0.85f, 0.6f), b(0.95f, 0.45f, 0.35f);
    glm::vec3 col = (c % 2) ? a : b;
    if (uv.x < 0.5f && uv.y > 0.8f) col *= glm::vec3(0.6f, 0.8f, 1.0f);  // marks the top-left of the texture
    return col;
  }
  return uv.y > 0.13f ? glm::vec3(0.4f, 0.7f, 0.9f) : glm::vec3(0.5f, 0.9f, 0.5f);
}

// Base: face-button tops by icon quadrant (TL red, TR green, BL blue, BR yellow), a dot in each centre.
glm::vec3 Quadrants(int sm, glm::vec2 uv) {
  if (sm != kBaseButtons) return {0.25f, 0.27f, 0.32f};
  if (glm::distance(uv, kBlankUv) < 1e-3f) return {0.9f, 0.9f, 0.92f};
  const glm::vec2 q(std::fmod(uv.x, 0.5f) - 0.25f, std::fmod(uv.y, 0.5f) - 0.25f);
  if (glm::length(q) < 0.06f) return {1, 1, 1};
  if (uv.y >= 0.5f) return uv.x < 0.5f ? glm::vec3(0.95f, 0.25f, 0.25f) : glm::vec3(0.25f, 0.85f, 0.3f);
  return uv.x < 0.5f ? glm::vec3(0.25f, 0.45f, 0.95f) : glm::vec3(0.95f, 0.85f, 0.2f);
}

preview::Camera Orbit(glm::vec3 target, float dist, float yawDeg, float pitchDeg, float fov = 30.0f) {
  const float yaw = yawDeg * 3.14159265f / 180.0f, pitch = pitchDeg * 3.14159265f / 180.0f;
  preview::Camera c;
  c.target = target;
  c.eye = target + dist * glm::vec3(std::sin(yaw) * std::cos(pitch), std::sin(pitch),
                                    -std::cos(yaw) * std::cos(pitch));
  c.fovDeg = fov;
  return c;
}

preview::Camera TopDown(float halfHeight) {
  preview::Camera c;
  c.eye = {0, 6, -0.0001f};
  c.target = {0, 0, 0};
  c.fovDeg = 0.0f;
  c.orthoHalfHeight = halfHeight;
  return c;
}

struct Tile {
  const ModelMesh* mesh;
  glm::mat4 model;
  preview::Camera cam;
  preview::Shader shade;
};

void Sheet(const std::string& path, int cols, int tileSize, const std::vector<std::vector<Tile>>& tiles) {
  const int rows = int((tiles.size() + size_t(cols) - 1) / size_t(cols));
  preview::Canvas canvas(cols * tileSize, rows * tileSize, {0.93f, 0.9f, 0.86f});
  for (size_t i = 0; i < tiles.size(); ++i) {
    const int x0 = int(i % size_t(cols)) * tileSize, y0 = int(i / size_t(cols)) * tileSize;
    for (const auto& t : tiles[i]) canvas.Draw(t.mesh->mesh, t.model, t.cam, t.shade, x0, y0, tileSize, tileSize);
  }
  canvas.WritePng(path);
  std::printf("%s: %d triangles drawn, %d culled\n", path.c_str(), canvas.drawnTriangles, canvas.culledTriangles);
}

// A few test poses (joint rotations on top of the rest pose) to check the pivots.
std::vector<glm::mat4> PoseTransforms(const Customer& c, const std::string& pose) {
  std::vector<glm::vec3> e(c.parts.size(), glm::vec3(0.0f));
  auto at = [&e](BodyPart p) -> glm::vec3& { return e[size_t(p)]; };
  if (pose == "wave") {
    at(BodyPart::UpperArmR) = {0, 0, 150};
    at(BodyPart::LowerArmR) = {0, 0, 25};
    at(BodyPart::UpperArmL) = {0, 0, -8};
    at(BodyPart::UpperLegL) = {-20, 0, 0};
    at(BodyPart::UpperLegR) = {15, 0, 0};
    at(BodyPart::Head) = {0, 0, -8};
  } else if (pose == "sit") {  // thumbs-up while seated
    at(BodyPart::UpperLegL) = at(BodyPart::UpperLegR) = {-90, 0, 0};
    at(BodyPart::LowerLegL) = at(BodyPart::LowerLegR) = {90, 0, 0};
    at(BodyPart::UpperArmR) = {-30, 0, 10};
    at(BodyPart::LowerArmR) = {-70, 0, 0};
    at(BodyPart::UpperArmL) = {-20, 0, 0};
    at(BodyPart::LowerArmL) = {-60, 0, 0};
  }
  return ComposePose(c, e);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: models_preview OUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const glm::mat4 id(1.0f);

  // Controllers: finished 3/4 view, shell uv from above, base with icon quadrants, underside.
  std::vector<ModelMesh> keep;
  keep.reserve(64);
  std::vector<std::vector<Tile>> ctiles;
  for (int k = 0; k < game::kControllerCount; ++k) {
    const auto model = Controller(k);
    keep.push_back(BuildFinished(model));
    const ModelMesh& fin = keep.back();
    keep.push_back(BuildShell(model));
    const ModelMesh& shell = keep.back();
    keep.push_back(BuildBase(model));
    const ModelMesh& base = keep.back();
    keep.push_back(BuildMould(model));
    const ModelMesh& mould = keep.back();
    ctiles.push_back({{&fin, id, Orbit({0, 0, 0}, 4.2f, -25.0f, 40.0f), Colours(fin)}});
    ctiles.push_back({{&shell, id, TopDown(0.85f), UvChecker}});
    ctiles.push_back({{&base, id, Orbit({0, 0, 0}, 4.2f, 20.0f, 50.0f), Quadrants}});
    ctiles.push_back({{&shell, id, Orbit({0, 0, 0}, 4.2f, 160.0f, 25.0f), Colours(shell)},
                      {&mould, glm::translate(id, {0.0f, GetShellLayout(model).shellTop + 0.25f, 0.0f}),
                       Orbit({0, 0, 0}, 4.2f, 160.0f, 25.0f), UvChecker}});
    ctiles.push_back({{&fin, id, Orbit({0, 0, 0}, 4.2f, 30.0f, -35.0f), Colours(fin)}});
    WriteObj(dir + "/" + fin.name + ".obj", fin.mesh);
  }
  Sheet(dir + "/controllers.png", 5, 320, ctiles);

  // Props, one per tile, each framed by its own bounds.
  std::vector<ModelMesh> props = AllProps();
  std::vector<ModelMesh> roomParts = AllRoomParts();
  props.insert(props.end(), roomParts.begin(), roomParts.end());
  std::vector<std::vector<Tile>> ptiles;
  for (const auto& p : props) {
    glm::vec3 mn(1e30f), mx(-1e30f);
    for (auto& v : p.mesh.positions) {
      mn = glm::min(mn, v);
      mx = glm::max(mx, v);
    }
    const float size = glm::length(mx - mn);
    ptiles.push_back({{&p, id, Orbit(0.5f * (mn + mx), size * 1.9f, -30.0f, 25.0f), Colours(p)}});
    WriteObj(dir + "/" + p.name + ".obj", p.mesh);
  }
  Sheet(dir + "/props.png", 6, 260, ptiles);

  // Customers: rest pose from the front and a posed copy from the side.
  std::vector<Customer> people;
  for (int i = 0; i < kCustomerCount; ++i) people.push_back(BuildCustomer(i));
  std::vector<std::vector<Tile>> people_tiles;
  for (const auto& c : people) {
    for (const char* pose : {"rest", "wave", "sit"}) {
      std::vector<Tile> t;
      const auto xf = PoseTransforms(c, pose);
      const float yaw = std::string(pose) == "sit" ? 60.0f : 180.0f;
      for (size_t k = 0; k < c.parts.size(); ++k)
        t.push_back({&c.parts[k].mesh, xf[k], Orbit({0, 0.9f, 0}, 5.5f, yaw, 10.0f), Colours(c.parts[k].mesh)});
      people_tiles.push_back(t);
    }
  }
  for (const auto& c : people) {  // head close-ups, front and back
    for (float yaw : {180.0f, 0.0f, 120.0f}) {
      std::vector<Tile> t;
      const auto xf = PoseTransforms(c, "rest");
      for (size_t k = 0; k < c.parts.size(); ++k)
        t.push_back({&c.parts[k].mesh, xf[k], Orbit({0, c.height - 0.25f, 0}, 1.9f, yaw, 10.0f), Colours(c.parts[k].mesh)});
      people_tiles.push_back(t);
    }
  }
  Sheet(dir + "/customers.png", 6, 260, people_tiles);
  return 0;
}
