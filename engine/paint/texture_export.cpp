/*
 * Resolves an object path, material slot and property name to a texture, picks the pixels to
 * store, encodes them as PNG and writes them to disk. Each lookup that fails returns its own
 * message at once, before anything is encoded or written. The pixels come from the texture's CPU
 * image unless an active paintable found through the object paints that same texture.
 */
#include "engine/paint/texture_export.h"

#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/paint/paintable_texture.h"
#include "engine/platform/file_io.h"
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
  // The sign is tested first because a negative slot cast to size_t becomes a huge number; the
  // range test then guards the pointer lookup.
  if (slot < 0 || size_t(slot) >= renderer->materialCount() || !renderer->sharedMaterialPtr(size_t(slot))) {
    return std::string("'") + std::string(objectPath) + std::string("' has no material slot ") + std::to_string(slot);
  }
  const std::shared_ptr<Texture>& texture = renderer->sharedMaterial(size_t(slot)).GetTexture(prop);
  if (!texture)
    return std::string("slot ") + std::to_string(slot) + std::string(" of '") + std::string(objectPath) +
           std::string("' has no texture '") + prop + "'";
  Image image;
  std::vector<PaintableTexture*> paintables;
  object->GetComponentsInChildren(paintables);
  for (const PaintableTexture* p : paintables) {
    // Comparing texture pointers ties a paintable to this slot. The loop does not stop at a match,
    // so with several the last one's image is kept.
    if (p->active() && p->texture() == texture && p->surface()) image = p->surface()->CommittedImage();
  }
  const PngEncodeResult png = EncodePng(image.Empty() ? *texture->cpu() : image);
  if (!png.ok) return std::string("cannot encode the texture as PNG: ") + png.error;
  // Through a file of our own beside the target: a failed write leaves whatever was there untouched.
  return WriteFileReplacing(outPath,
                            std::string_view(reinterpret_cast<const char*>(png.bytes.data()), png.bytes.size()));
}

}  // namespace eng
