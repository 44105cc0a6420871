#pragma once
// A paintable texture: paints into one texture property of one material slot of the MeshRenderer on
// its object. Activate builds a fresh paint surface (source x colour) and puts a texture showing it
// into the slot; Deactivate drops the surface and gives the slot back the texture it held before.
// The slot's material is changed in place: give the renderer its own copies first (MaterialCloner)
// when the material is shared and only this object should show the paint.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/paint/paint_store.h"
#include "engine/paint/paint_surface.h"
#include "engine/paint/texel_map.h"

namespace eng {

class ChangeCounter;
class MeshRenderer;
class PaintWorld;
class Texture;

// Which texture of which material a paintable paints into.
struct MaterialSlot {
  int index = 0;                      // material slot of the renderer (also the sub-mesh mapped)
  std::string property = "_MainTex";  // texture property of that material
};

// Parses HTML colour text: "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" (hex digits, either case). False
// for anything else, leaving *out alone.
bool ParseHtmlColor(std::string_view text, glm::vec4* out);

class PaintableTexture : public Cloneable<PaintableTexture> {
 public:
  PaintableTexture() = default;
  // Copies the settings (slot, source, colour); the copy starts inactive.
  PaintableTexture(const PaintableTexture& other);
  ~PaintableTexture() override;

  // Settings, read by the next Activate.
  const MaterialSlot& slot() const { return slot_; }
  void SetSlot(MaterialSlot slot) { slot_ = std::move(slot); }
  // The picture the surface starts from and restore paints back; null: the texture the slot holds.
  const std::shared_ptr<Texture>& sourceTexture() const { return source_; }
  void SetSourceTexture(std::shared_ptr<Texture> texture) { source_ = std::move(texture); }
  // Multiplied into the source at activation; restore reads the current value when paint lands, so a
  // change while active repaints nothing but affects later restores.
  glm::vec4 color() const { return color_; }
  void SetColor(glm::vec4 color);
  // Sets the colour from HTML colour text ("#FFFF" is opaque white). Bad text is logged and changes nothing.
  bool SetColorFromHtml(std::string_view text);
  // Activate at the object's first start (scene setting); otherwise game code activates it.
  bool activateOnStart = false;

  // Builds a fresh surface = source x colour and shows it in the slot; an active paintable is rebuilt.
  // False (logged) without a MeshRenderer with that slot, without a mesh with texture coordinates,
  // without a PaintWorld service, or with no source and no texture in the slot.
  bool Activate();
  // Starts making the surface's texel map on a worker thread (the slot, source and mesh as they are
  // now), so that the Activate to come finds it made rather than making it in its frame. Nothing when
  // the map is made already or cannot be (Activate then says why).
  void PrepareAhead();
  // Drops the surface; the slot gets back the texture it held before activation. Nothing when inactive.
  void Deactivate();
  bool active() const { return surface_ != nullptr; }

  // Stores the surface (without any preview) as PNG, Base64 text in the stored settings under name,
  // and writes the settings out. Nothing while inactive (false, logged at info level).
  bool SaveToSettings(std::string_view name);
  // Replaces the surface's pixels with the image stored under name. Errors (nothing changes): inactive,
  // nothing stored, not Base64, not PNG, another size.
  StoredImageResult LoadFromSettings(std::string_view name);

  // Valid while active.
  PaintSurface* surface() const { return surface_.get(); }
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  const TexelMap* texelMap() const { return map_.get(); }
  // The slot as it was at activation (what Deactivate gives back).
  const MaterialSlot& activeSlot() const { return activeSlot_; }
  // World placement of the painted mesh.
  glm::mat4 localToWorld() const;

  // Called by the PaintWorld after a committed stamp on this surface: counters follow.
  void AfterStamp();
  // Copies changed tiles into the texture (the PaintWorld's flush).
  void PushTiles();
  // Counters watching this paintable; they register themselves.
  void AddCounter(ChangeCounter* c);
  void RemoveCounter(ChangeCounter* c);

 protected:
  void OnStart() override;
  void OnDestroy() override;

 private:
  friend class PaintWorld;
  MeshRenderer* Renderer() const;
  void Drop(bool restoreSlot);

  MaterialSlot slot_;
  std::shared_ptr<Texture> source_;
  glm::vec4 color_{1.0f};

  PaintWorld* world_ = nullptr;
  MaterialSlot activeSlot_;
  std::shared_ptr<Texture> previous_;  // the slot's texture before activation
  std::unique_ptr<PaintSurface> surface_;
  std::shared_ptr<const TexelMap> map_;
  std::shared_ptr<Texture> texture_;
  std::vector<ChangeCounter*> counters_;
};

}  // namespace eng
