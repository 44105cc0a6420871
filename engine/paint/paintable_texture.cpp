/*
 * Ties a paint surface to one material slot for as long as the component is active. Activate
 * checks the world, renderer, slot, source and mesh, gets a texel map, builds the surface and its
 * texture, and only then swaps that texture into the slot and registers with the world. From there
 * stamps write to the surface, AfterStamp informs the counters and PushTiles copies changed tiles
 * to the texture. Drop undoes this for Deactivate, reactivation and destruction. A non-null
 * surface_ is what marks the component active, and the map and texture are set and cleared along
 * with it.
 */
#include "engine/paint/paintable_texture.h"

#include <algorithm>
#include <cctype>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/paint/change_counter.h"
#include "engine/paint/paint_world.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"

namespace eng {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The sub-mesh a slot paints: a slot beyond the mesh's sub-meshes paints the last one.
int MappedSubMesh(const Mesh& mesh, int slotIndex) {
  // Slot 5 on a mesh with 3 sub-meshes gives 2; a mesh that lists no sub-meshes gives -1.
  return mesh.data().subMeshes.empty() ? -1 : std::min(slotIndex, int(mesh.subMeshCount()) - 1);
}
}  // namespace

bool ParseHtmlColor(std::string_view text, glm::vec4* out) {
  if (text.empty() || text[0] != '#') return false;
  const std::string_view digits = text.substr(1);
  // All digits are checked before anything is converted, so the -1 of HexDigit never enters the
  // arithmetic below.
  for (char c : digits) {
    if (HexDigit(c) < 0) return false;
  }
  // Alpha starts at 1 and keeps that value for the 3 and 6 digit forms, which fill only the first
  // three channels.
  float ch[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  if (digits.size() == 3 || digits.size() == 4) {
    // Short forms: each digit doubled, "F" = 0xFF.
    for (size_t i = 0; i < digits.size(); ++i) ch[i] = float(HexDigit(digits[i]) * 17) / 255.0f;
  } else if (digits.size() == 6 || digits.size() == 8) {
    for (size_t i = 0; i < digits.size() / 2; ++i) {
      // Two digits form one byte: "80" is 8 * 16 + 0 = 128, and 128 / 255 is about 0.502.
      ch[i] = float(HexDigit(digits[2 * i]) * 16 + HexDigit(digits[2 * i + 1])) / 255.0f;
    }
  } else {
    return false;
  }
  *out = glm::vec4(ch[0], ch[1], ch[2], ch[3]);
  return true;
}

// The world, surface, map, texture and counter list are left at their defaults, so a clone is
// registered nowhere and shares no paint with the original.
PaintableTexture::PaintableTexture(const PaintableTexture& other)
    : Cloneable<PaintableTexture>(other),
      activateOnStart(other.activateOnStart),
      slot_(other.slot_),
      source_(other.source_),
      color_(other.color_) {}

// Both the world and the counters hold raw pointers to this object, so each is told before it
// disappears. After a Drop world_ is already null and only the counters remain to be told.
PaintableTexture::~PaintableTexture() {
  if (world_) world_->Remove(this);
  for (ChangeCounter* c : counters_) c->paintableGone(this);
}

void PaintableTexture::SetColor(glm::vec4 color) {
  color_ = color;
  if (surface_) surface_->SetColor(color);
}

bool PaintableTexture::SetColorFromHtml(std::string_view text) {
  glm::vec4 c;
  if (!ParseHtmlColor(text, &c)) {
    LogError("paint", std::string("'") + std::string(text) +
                          "' is not an HTML colour (#RGB, #RGBA, #RRGGBB or #RRGGBBAA); colour unchanged");
    return false;
  }
  SetColor(c);
  return true;
}

MeshRenderer* PaintableTexture::Renderer() const { return gameObject().GetComponent<MeshRenderer>(); }

void PaintableTexture::PrepareAhead() {
  MeshRenderer* renderer = Renderer();
  if (!renderer || !renderer->mesh() || slot_.index < 0 || size_t(slot_.index) >= renderer->materialCount()) return;
  // Source, default property and sub-mesh are picked the same way as in Activate. The map is
  // requested by mesh data, size and sub-mesh, so a different choice here would prepare a map that
  // Activate does not ask for.
  std::shared_ptr<Texture> source = source_;
  if (!source && renderer->sharedMaterialPtr(size_t(slot_.index))) {
    source = renderer->sharedMaterialPtr(size_t(slot_.index))
                 ->GetTexture(slot_.property.empty() ? std::string("_MainTex") : slot_.property);
  }
  const std::shared_ptr<Mesh>& mesh = renderer->mesh();
  const MeshData& data = mesh->data();
  if (!source || source->width() <= 0 || source->height() <= 0 || data.uvs.empty() ||
      data.uvs.size() != data.positions.size()) {
    return;
  }
  // The cache every paint world uses (PaintWorld::maps), so this works before the world exists.
  TexelMapCache::Shared().Prefetch(
      std::shared_ptr<const MeshData>(mesh, &data),
      TexelMapDesc{.width = source->width(), .height = source->height(), .subMesh = MappedSubMesh(*mesh, slot_.index)});
}

glm::mat4 PaintableTexture::localToWorld() const { return gameObject().transform().localToWorld(); }

bool PaintableTexture::Activate() {
  const std::string who = std::string("paintable texture on '") + gameObject().Path() + "'";
  // Activating again keeps the map while the old surface goes: the cache holds maps only while they
  // are used, and the same mesh and size would otherwise be mapped anew in this frame.
  const std::shared_ptr<const TexelMap> previousMap = map_;
  // The old surface goes before the slot is read below. Drop puts the previous texture back, so
  // current becomes the original picture; otherwise the painted texture would be taken as the
  // source and as the one to restore. It also means that a failed check further down leaves the
  // component inactive, with its former paint gone.
  if (active()) Drop(true);
  PaintWorld* world = scene().GetService<PaintWorld>();
  if (!world) {
    LogError("paint", who + ": the scene has no PaintWorld; not activated");
    return false;
  }
  MeshRenderer* renderer = Renderer();
  if (!renderer || !renderer->mesh()) {
    LogError("paint", who + ": its object has no mesh renderer with a mesh; not activated");
    return false;
  }
  if (slot_.index < 0 || size_t(slot_.index) >= renderer->materialCount() ||
      !renderer->sharedMaterialPtr(size_t(slot_.index))) {
    LogError("paint",
             who + std::string(": material slot ") + std::to_string(slot_.index) + " does not exist; not activated");
    return false;
  }
  const MaterialSlot slot{slot_.index, slot_.property.empty() ? std::string("_MainTex") : slot_.property};
  Material& material = *renderer->sharedMaterialPtr(size_t(slot.index));
  std::shared_ptr<Texture> current = material.GetTexture(slot.property);
  std::shared_ptr<Texture> source = source_ ? source_ : current;
  auto noSource = [&] {
    LogError("paint", who + std::string(": no source texture is set and slot ") + std::to_string(slot.index) +
                          std::string(" '") + slot.property + "' holds none; not activated");
    return false;
  };
  // Only the reported size is checked here, as the map needs nothing more. Whether there are
  // pixels is checked after the map has been requested.
  if (!source || source->width() <= 0 || source->height() <= 0) return noSource();
  const std::shared_ptr<Mesh>& mesh = renderer->mesh();
  if (mesh->data().uvs.size() != mesh->data().positions.size() || mesh->data().uvs.empty()) {
    LogError("paint", who + ": its mesh has no texture coordinates; not activated");
    return false;
  }
  // The texel map comes before the source's pixels: a source drawn when first read may fit its
  // picture to this very surface, and finds the map in the shared cache instead of making another.
  // A slot beyond the mesh's sub-meshes paints the last one.
  const int subMesh = MappedSubMesh(*mesh, slot.index);
  // This pointer shares ownership of the whole mesh while pointing at its data, so whoever holds
  // it keeps the mesh alive.
  const std::shared_ptr<const MeshData> meshData(mesh, &mesh->data());
  std::shared_ptr<const TexelMap> map = world->maps().Get(
      meshData, TexelMapDesc{.width = source->width(), .height = source->height(), .subMesh = subMesh});
  if (source->cpu()->Empty()) return noSource();
  // The source picture is read in place (the texture stays alive with the surface).
  std::shared_ptr<const Image> sourceImage(source, source->cpu());
  auto surface = std::make_unique<PaintSurface>(PaintSurfaceDesc{.source = sourceImage, .color = color_});
  // The surface takes its size from the source's pixels, which may differ from the size the
  // texture reported before they were read. Brushes need a map of exactly the surface's size, so
  // another one is requested then.
  if (map->width() != surface->width() || map->height() != surface->height()) {
    map = world->maps().Get(meshData,
                            TexelMapDesc{.width = surface->width(), .height = surface->height(), .subMesh = subMesh});
  }
  map_ = std::move(map);
  TextureDesc desc = source->desc();
  desc.width = desc.height = 0;
  texture_ = Texture::FromImage(surface->image(), desc);
  texture_->name = std::string("paint:") + gameObject().Path();
  surface->TakeDirtyTiles();  // the new texture already holds every texel
  surface_ = std::move(surface);
  // This is the slot's own texture even when source_ supplied the picture. It may be null, and
  // Drop then puts null back.
  previous_ = current;
  activeSlot_ = slot;
  material.SetTexture(slot.property, texture_);
  world_ = world;
  world->Add(this);
  // Counters are told last, when surface, texture and world are all in place. The loop runs over a
  // copy because a counter may add or remove itself during the call.
  for (ChangeCounter* c : std::vector<ChangeCounter*>(counters_)) c->paintableActivated(this);
  return true;
}

void PaintableTexture::Drop(bool restoreSlot) {
  // Makes a repeated Drop harmless: OnDestroy after Deactivate ends here, and the counters are not
  // told twice.
  if (!surface_) return;
  if (restoreSlot) {
    if (MeshRenderer* renderer = Renderer()) {
      // The renderer's materials may have changed since activation, so the remembered slot is
      // checked again before it is used.
      if (size_t(activeSlot_.index) < renderer->materialCount() &&
          renderer->sharedMaterialPtr(size_t(activeSlot_.index))) {
        Material& material = *renderer->sharedMaterialPtr(size_t(activeSlot_.index));
        // Only our own texture is taken back out: whatever someone put there since stays.
        if (material.GetTexture(activeSlot_.property) == texture_) material.SetTexture(activeSlot_.property, previous_);
      }
    }
  }
  // The world is left and all state cleared before the counters hear of it, so active() is already
  // false inside their callbacks.
  if (world_) world_->Remove(this);
  world_ = nullptr;
  surface_.reset();
  map_.reset();
  texture_.reset();
  previous_.reset();
  for (ChangeCounter* c : std::vector<ChangeCounter*>(counters_)) c->paintableDeactivated(this);
}

void PaintableTexture::Deactivate() { Drop(true); }

bool PaintableTexture::SaveToSettings(std::string_view name) {
  if (!surface_) {
    LogInfo("paint", std::string("paintable texture on '") + gameObject().Path() +
                         std::string("' is not active; nothing saved under '") + std::string(name) + "'");
    return false;
  }
  PaintStore* store = world_ ? world_->store() : nullptr;
  if (!store) {
    LogError("paint",
             std::string("cannot save under '") + std::string(name) + "': the painting kit has no stored settings");
    return false;
  }
  // Saving in the middle of a frame may find a preview in the live pixels; the committed copy
  // leaves it out and does not disturb it on screen.
  store->Save(name, surface_->CommittedImage());
  return true;
}

StoredImageResult PaintableTexture::LoadFromSettings(std::string_view name) {
  StoredImageResult result;
  PaintStore* store = world_ ? world_->store() : nullptr;
  if (!surface_ || !store) {
    // Without a surface the inactive message wins, even when the store is missing as well; world_
    // is null while inactive, so the store is then always missing.
    result.error = surface_ ? "the painting kit has no stored settings"
                            : std::string("the paintable texture on '") + gameObject().Path() + "' is not active";
    result.error = std::string("cannot load '") + std::string(name) + std::string("': ") + result.error;
    LogError("paint", result.error);
    return result;
  }
  result = store->Load(name);
  if (!result.ok) return result;
  if (result.image.width != surface_->width() || result.image.height != surface_->height()) {
    // The store had already reported success, so ok is taken back and the image emptied; a caller
    // cannot mistake the wrong-sized picture for a loaded one.
    result.ok = false;
    result.error = std::string("the image stored under '") + std::string(name) + std::string("' is ") +
                   std::to_string(result.image.width) + std::string("x") + std::to_string(result.image.height) +
                   std::string(", the surface ") + std::to_string(surface_->width()) + std::string("x") +
                   std::to_string(surface_->height()) + "; nothing loaded";
    result.image = Image();
    LogError("paint", result.error);
    return result;
  }
  surface_->ReplacePixels(result.image);
  // ReplacePixels empties the list of stamped runs, so there is nothing for stamped() to follow;
  // counters get a separate reload call instead.
  for (ChangeCounter* c : std::vector<ChangeCounter*>(counters_)) c->paintableReloaded(this);
  return result;
}

void PaintableTexture::AfterStamp() {
  for (ChangeCounter* c : counters_) c->stamped(this);
}

void PaintableTexture::PushTiles() {
  // AnyDirty may be true after a stamp that changed nothing; the tile list is then empty and
  // nothing is uploaded.
  if (!surface_ || !texture_ || !surface_->AnyDirty()) return;
  const Image& image = surface_->image();
  for (const TexelRect& r : surface_->TakeDirtyTiles())
    texture_->UpdateRect(r.x, r.y, image, r.x, r.y, r.width, r.height);
}

void PaintableTexture::AddCounter(ChangeCounter* c) {
  if (std::find(counters_.begin(), counters_.end(), c) == counters_.end()) counters_.push_back(c);
}

void PaintableTexture::RemoveCounter(ChangeCounter* c) {
  counters_.erase(std::remove(counters_.begin(), counters_.end(), c), counters_.end());
}

void PaintableTexture::OnStart() {
  // Game code may have activated the component before its start. Activating again would build a
  // fresh surface and lose what was painted since.
  if (activateOnStart && !active()) Activate();
}

// The slot is left as it is and the renderer is not looked up; the world and the counters are
// still told.
void PaintableTexture::OnDestroy() { Drop(false); }

}  // namespace eng
