#pragma once
// The painting kit's scene service. It keeps the list of active paintable textures, fires brush stamps
// on every one a stamp reaches, sends change-counter readings, pushes the tiles each stamp changed into
// the paintables' textures once per frame (Render phase), and takes previews back at the end of the
// frame. Create it before the Renderer: both hook the Render phase, and hooks run in the order they
// were added, so paint shows in the frame it was made.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/paint/brushes.h"
#include "engine/paint/paint_store.h"
#include "engine/paint/texel_map.h"

namespace eng {

class ChangeCounterText;
class PaintableTexture;
class Scene;
class Settings;
class Texture;

struct PaintWorldDesc {
  Settings* settings = nullptr;  // where saves by name go; null: saving and loading by name fail with a log line
  bool encoderThread = true;     // false: saves encode at once (tests, single-threaded builds)
  bool frameLocked = false;      // saves reach the settings at a frame set by the frame count (PaintStoreDesc)
};

// A texture made from an image stored by name: texture valid when ok, else error says why (logged).
struct StoredTextureResult {
  bool ok = false;
  std::shared_ptr<Texture> texture;
  std::string error;
};

class PaintWorld {
 public:
  // Registers as the scene's PaintWorld service and hooks the Render and EndOfFrame phases. Misuse:
  // a Renderer already registered (its hook would draw before the paint is pushed). The scene must
  // outlive the world; the settings must outlive it too.
  PaintWorld(Scene& scene, const PaintWorldDesc& desc = {});
  // Deactivates nothing but forgets every paintable (they stop painting) and unregisters.
  ~PaintWorld();
  PaintWorld(const PaintWorld&) = delete;
  PaintWorld& operator=(const PaintWorld&) = delete;

  Scene& scene() const { return scene_; }
  TexelMapCache& maps() { return TexelMapCache::Shared(); }
  // Saves and loads by name; null without settings.
  PaintStore* store() { return store_.get(); }

  // The active paintable textures, in activation order.
  const std::vector<PaintableTexture*>& active() const { return active_; }

  // Stamps on every active paintable (or only on `targets` when it is not empty) that the brush
  // reaches; returns the texels changed. Points and sizes are in world units.
  int StampSphere(const SphereStamp& brush, glm::vec3 center, float pressure,
                  const std::vector<PaintableTexture*>& targets = {});
  int StampDecal(const DecalStamp& brush, glm::vec3 point, glm::vec3 normal, const glm::quat& orientation,
                 StampMode mode, float pressure, const std::vector<PaintableTexture*>& targets = {});
  int StampSmear(const SmearStamp& brush, glm::vec3 from, glm::vec3 to,
                 const std::vector<PaintableTexture*>& targets = {});

  // A new texture holding the image stored under name (RGBA8, the stored size). Errors: no settings,
  // nothing stored, not Base64, not a PNG; no texture is made then.
  StoredTextureResult LoadTexture(std::string_view name);

  // What the Render hook runs: counter texts are sent, then each surface's changed tiles go into its
  // texture. Safe to call more often (a second call finds nothing to push).
  void Flush();
  // What the EndOfFrame hook runs: previews are taken back, finished saves land in the settings.
  void EndFrame();

 private:
  friend class PaintableTexture;
  friend class ChangeCounterText;
  void Add(PaintableTexture* p);
  void Remove(PaintableTexture* p);
  void AddText(ChangeCounterText* t);
  void RemoveText(ChangeCounterText* t);
  template <class Fn>
  int ForTargets(const std::vector<PaintableTexture*>& targets, Fn&& fn);

  Scene& scene_;
  std::unique_ptr<PaintStore> store_;
  std::vector<PaintableTexture*> active_;
  std::vector<ChangeCounterText*> texts_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace eng
