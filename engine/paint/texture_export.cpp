#include "engine/paint/texture_export.h"

#include <cstdio>
#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/paint/paintable_texture.h"
#include "engine/platform/png_codec.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"

namespace eng {

std::string WriteSlotTexturePng(Scene& scene, std::string_view objectPath, int slot, std::string_view property,
                                const std::string& outPath) {
  const std::string prop = property.empty() ? std::string("_MainTex") : std::string(property);
  GameObject* object = scene.Find(objectPath);
  if (!object) return std::string("no object at '") + std::string(objectPath) + "'";
  const MeshRenderer* renderer = object->GetComponent<MeshRenderer>();
  if (!renderer) return std::string("'") + std::string(objectPath) + "' has no mesh renderer";
  if (slot < 0 || size_t(slot) >= renderer->materialCount() || !renderer->sharedMaterialPtr(size_t(slot))) {
    return std::string("'") + std::string(objectPath) + std::string("' has no material slot ") + std::to_string(slot);
  }
  const std::shared_ptr<Texture>& texture = renderer->sharedMaterial(size_t(slot)).GetTexture(prop);
  if (!texture) return std::string("slot ") + std::to_string(slot) + std::string(" of '") + std::string(objectPath) + std::string("' has no texture '") + prop + "'";
  Image image;
  std::vector<PaintableTexture*> paintables;
  object->GetComponentsInChildren(paintables);
  for (const PaintableTexture* p : paintables) {
    if (p->active() && p->texture() == texture && p->surface()) image = p->surface()->CommittedImage();
  }
  const PngEncodeResult png = EncodePng(image.Empty() ? *texture->cpu() : image);
  if (!png.ok) return std::string("cannot encode the texture as PNG: ") + png.error;
  std::FILE* f = std::fopen(outPath.c_str(), "wb");
  if (!f) return std::string("cannot open '") + outPath + "' for writing";
  const size_t written = std::fwrite(png.bytes.data(), 1, png.bytes.size(), f);
  const bool closed = std::fclose(f) == 0;
  if (written != png.bytes.size() || !closed) {
    std::remove(outPath.c_str());
    return std::string("cannot write '") + outPath + "'";
  }
  return {};
}

}  // namespace eng
