/*
 * Photographs each finished controller, stores it with a record of how it was made, and shows the
 * stored ones in the room, on the gallery screen and on a share card. Entering the Buttons state
 * starts TakePicture, which waits, takes the picture, ends the film and adds the entry to the
 * store. Refresh then reloads the store and rebuilds the textures, so entries, textures, tiles and
 * frames share one index with the newest at 0. Choose sets the index that Share exports. The small
 * image helpers at the top draw both the fallback picture and the card.
 */
#include "gallery/gallery_keeper.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/paint/paint_surface.h"
#include "engine/paint/paintable_texture.h"
#include "engine/platform/download.h"
#include "engine/platform/file_io.h"
#include "engine/platform/png_codec.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_system.h"
#include "gallery/gallery_film.h"
#include "game/game_manager.h"
#include "stages/buttons/button_stage.h"

namespace gallery {
namespace {

using eng::Image;
using eng::Rgba8;

// Box-filtered resize of the region (x0, y0, w, h) of `src` into a `dw` × `dh` image.
Image Resample(const Image& src, float x0, float y0, float w, float h, int dw, int dh) {
  // Each target pixel is the plain average of the source pixels its cell touches; pixels cut by
  // the cell's edge count in full. Shrinking 640 columns to 160 makes target column 0 cover source
  // columns 0 to 3.
  Image out(dw, dh);
  for (int y = 0; y < dh; ++y) {
    for (int x = 0; x < dw; ++x) {
      const float sx0 = x0 + w * float(x) / float(dw), sx1 = x0 + w * float(x + 1) / float(dw);
      const float sy0 = y0 + h * float(y) / float(dh), sy1 = y0 + h * float(y + 1) / float(dh);
      float acc[4] = {0, 0, 0, 0};
      int n = 0;
      // The upper limit is at least one past the start, so enlarging, where a cell is smaller than
      // a source pixel, still reads one pixel and n is never 0.
      for (int yy = int(std::floor(sy0)); yy < std::max(int(std::floor(sy0)) + 1, int(std::ceil(sy1))); ++yy) {
        for (int xx = int(std::floor(sx0)); xx < std::max(int(std::floor(sx0)) + 1, int(std::ceil(sx1))); ++xx) {
          // Clamping repeats the border pixels when the region reaches past the source image.
          const Rgba8& p = src.At(std::clamp(xx, 0, src.width - 1), std::clamp(yy, 0, src.height - 1));
          acc[0] += p.r;
          acc[1] += p.g;
          acc[2] += p.b;
          acc[3] += p.a;
          ++n;
        }
      }
      out.At(x, y) = Rgba8{uint8_t(acc[0] / float(n) + 0.5f), uint8_t(acc[1] / float(n) + 0.5f),
                           uint8_t(acc[2] / float(n) + 0.5f), uint8_t(acc[3] / float(n) + 0.5f)};
    }
  }
  return out;
}

// `over` drawn onto `dst` at (x, y) with its alpha.
void Blend(Image& dst, const Image& over, int x, int y) {
  for (int j = 0; j < over.height; ++j) {
    for (int i = 0; i < over.width; ++i) {
      const int dx = x + i, dy = y + j;
      if (dx < 0 || dy < 0 || dx >= dst.width || dy >= dst.height) continue;
      const Rgba8& s = over.At(i, j);
      Rgba8& d = dst.At(dx, dy);
      const int a = s.a;
      // Alpha 255 gives exactly the source colour and alpha 0 leaves the target as it was; the
      // products are done in int, so they do not overflow a byte.
      d.r = uint8_t((s.r * a + d.r * (255 - a)) / 255);
      d.g = uint8_t((s.g * a + d.g * (255 - a)) / 255);
      d.b = uint8_t((s.b * a + d.b * (255 - a)) / 255);
      // The target is treated as an opaque background, so the result is opaque whatever alpha was
      // drawn.
      d.a = 255;
    }
  }
}

// Draws a filled circle with a soft rim. The parts outside the image are skipped, and the alpha of
// both `c` and the target is left out of it.
void Disc(Image& dst, float cx, float cy, float r, Rgba8 c) {
  for (int y = int(cy - r - 1); y <= int(cy + r + 1); ++y) {
    for (int x = int(cx - r - 1); x <= int(cx + r + 1); ++x) {
      if (x < 0 || y < 0 || x >= dst.width || y >= dst.height) continue;
      const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
      // Coverage falls from 1 to 0 over one pixel around the radius, measured from the pixel's
      // centre: with r = 19, a distance of 18.5 gives 1, 19 gives 0.5 and 19.5 gives 0. This is
      // why the loops reach one pixel past r.
      const float cover = std::clamp(r - d + 0.5f, 0.0f, 1.0f);
      if (cover <= 0.0f) continue;
      Rgba8& p = dst.At(x, y);
      p.r = uint8_t(float(c.r) * cover + float(p.r) * (1 - cover));
      p.g = uint8_t(float(c.g) * cover + float(p.g) * (1 - cover));
      p.b = uint8_t(float(c.b) * cover + float(p.b) * (1 - cover));
    }
  }
}

// Overwrites without blending, cut to the image so that a rectangle partly or wholly outside is
// harmless.
void Box(Image& dst, int x0, int y0, int w, int h, Rgba8 c) {
  for (int y = std::max(0, y0); y < std::min(dst.height, y0 + h); ++y) {
    for (int x = std::max(0, x0); x < std::min(dst.width, x0 + w); ++x) dst.At(x, y) = c;
  }
}

// A thumbs-up in the game's friendly style: a rounded fist with the thumb raised (y up).
void ThumbsUp(Image& dst, float cx, float cy, float s) {
  // The order matters, as each shape paints over the last: the shade discs come before the palm
  // and the skin discs, which cover most of them and leave a thin darker outline around the
  // fingers.
  const Rgba8 skin{246, 196, 150, 255}, shade{222, 160, 112, 255}, cuff{80, 150, 235, 255};
  Box(dst, int(cx - 0.55f * s), int(cy - 0.95f * s), int(0.5f * s), int(1.0f * s), cuff);
  for (int k = 0; k < 4; ++k) Disc(dst, cx + 0.35f * s, cy - 0.7f * s + 0.33f * s * float(k), 0.24f * s, shade);
  Box(dst, int(cx - 0.1f * s), int(cy - 0.95f * s), int(0.5f * s), int(1.3f * s), skin);
  for (int k = 0; k < 4; ++k) Disc(dst, cx + 0.4f * s, cy - 0.7f * s + 0.33f * s * float(k), 0.2f * s, skin);
  // Five discs 0.17 s apart with radius 0.2 s overlap into one upright thumb, from the fist to
  // about 1.23 s above cy.
  for (int k = 0; k < 5; ++k) Disc(dst, cx - 0.0f * s, cy + 0.35f * s + 0.17f * s * float(k), 0.2f * s, skin);
}

}  // namespace

const char* DecorationOfStage(int stage) {
  switch (stage) {
    case game::kColourDipStage: return "colour dip";
    case game::kTextureDipStage: return "pattern dip";
    case game::kSprayStage: return "spray";
    case game::kStickerStage: return "stickers";
    default: return "";
  }
}

void GalleryKeeper::OnCreate() {
  // The store is made once from `folder`, so the folder must be set before this runs. Refresh
  // below uses the store and therefore comes after it.
  store_ = std::make_unique<GalleryStore>(folder);
  eng::Scene* s = &scene();
  const eng::ObjectHandle self = gameObject().handle();
  std::weak_ptr<bool> alive = alive_;
  game::GameManager::onChangeState.push_back([this, s, self, alive](game::GameState state) {
    // The listener is not taken off the static list, so `alive` is tested first; only while it
    // holds may the scene pointer and `this` be used.
    if (!alive.expired() && s->Get(self)) OnState(state);
  });
  Refresh();
  if (screen) screen->SetActive(false);
  if (shareButton) shareButton->SetActive(false);
}

void GalleryKeeper::OnDestroy() { alive_.reset(); }

void GalleryKeeper::OnUpdate() {
  const game::GameManager* gm = game::GameManager::instance;
  // The name is remembered here because the picture is taken after the decoration stages are over.
  // When several are passed through, the last one is recorded.
  if (const char* decoration = gm ? DecorationOfStage(gm->currentStageIndex()) : ""; *decoration)
    decoration_ = decoration;
  if (shareButton && shareButton->activeSelf()) {
    // Time under the rating pop-up (or any screen that takes every press) does not count.
    const auto* ui = scene().GetService<eng::UiSystem>();
    if (!ui || !ui->modalShown()) shareLeft_ -= float(scene().time().deltaTime);
    // Counts only while the button is active, so hiding it anywhere else also ends the countdown;
    // TakePicture sets a fresh time whenever it shows the button.
    if (shareLeft_ <= 0.0f) shareButton->SetActive(false);
  }
}

void GalleryKeeper::OnState(game::GameState state) {
  if (openButton) openButton->SetActive(state == game::GameState::SelectCharacter);
  // The Share of a controller just handed back outlasts the hand-back while the next customer waits;
  // taking that customer's controller moves on to new work.
  const bool handBack = state == game::GameState::Buttons || state == game::GameState::Neutral ||
                        state == game::GameState::SelectCharacter;
  if (shareButton && !handBack) shareButton->SetActive(false);
  // Close also decides about the Open button, which it does from the manager's static gameState
  // and not from `state`.
  if (state != game::GameState::SelectCharacter && screen && screen->activeSelf()) Close();
  if (state == game::GameState::Buttons) StartRoutine(TakePicture());
}

// Runs as a routine that waits shotDelay seconds, then gathers the record, the picture and the
// film and stores them together. The Share button appears only when the store returns a positive
// id.
eng::Routine GalleryKeeper::TakePicture() {
  co_await eng::WaitSeconds{shotDelay};
  // Looked up after the wait, since the manager may have gone in the meantime.
  game::GameManager* gm = game::GameManager::instance;
  if (!gm) co_return;
  GalleryRecord record;
  record.model = game::ControllerName(gm->controller);
  record.decoration = decoration_.empty() ? "none" : decoration_;
  record.coins = buttonStage ? int(buttonStage->coins.size()) * buttons::ButtonStage::kCoinsPerPicture : 0;
  record.details = gm->choices();
  if (buttonStage) record.buttonSet = buttonStage->chosenSet();
  if (buttonStage && buttonStage->currentButtonMat) {
    record.details.push_back("buttons " +
                             game::GameManager::ColourName(buttonStage->currentButtonMat->GetColor("_Color")));
  }
  // Cleared as soon as it is in the record, so that a next controller without any decoration is
  // stored as "none" and does not inherit this one's.
  decoration_.clear();
  const Image picture = Picture();
  // The film ends with the picture: what follows is the hand-back, not the making.
  const std::vector<uint8_t> animation = film ? film->Finish() : std::vector<uint8_t>();
  // Tested after the film has been finished, so filming ends even when no picture could be made.
  if (picture.Empty()) co_return;
  if (const int id = store_->Add(record, picture, animation); id > 0) {
    eng::LogInfo("gallery",
                 "kept controller #" + std::to_string(id) + " (" + record.model + ", " + record.decoration + ")");
    chosen_ = 0;  // the controller just made, for the hand-back's Share
    Refresh();
    if (shareButton) shareButton->SetActive(true);
    shareLeft_ = shareSeconds;
  }
}

// Tries the rendered frame first and falls back to the shell's painted texture, also when the
// screenshot comes back empty. An empty image means there was nothing to show, and TakePicture
// then stores nothing.
Image GalleryKeeper::Picture() {
  game::GameManager* gm = game::GameManager::instance;
  eng::Transform* shell = gm ? gm->GetCurrentControllerTransform() : nullptr;
  if (!shell) return {};
  auto* renderer = scene().GetService<eng::Renderer>();
  eng::Camera* cam = eng::Camera::Main(scene());
  if (renderer && renderer->hasGpu() && cam) {
    // The frame as the player sees it, cut to a square around the controller.
    const Image frame = renderer->Screenshot();
    if (!frame.Empty()) {
      const glm::vec3 at = cam->WorldToScreenPoint(shell->position());
      // On a 1280 × 720 frame the square is 446.4 wide. A controller at x = 1200 would start it at
      // 976.8, so the clamp moves it back to 833.6 and the whole square stays inside the frame.
      const float side = 0.62f * float(std::min(frame.width, frame.height));
      const float x0 = std::clamp(at.x - side / 2, 0.0f, float(frame.width) - side);
      const float y0 = std::clamp(at.y - side / 2, 0.0f, float(frame.height) - side);
      return Resample(frame, x0, y0, side, side, pictureSize, pictureSize);
    }
  }
  // Without a renderer: the texture the shell shows (its top is laid out over the upper three quarters
  // of the texture), on a light card; before any texture is set, the paint surface.
  const Image* painted = nullptr;
  if (auto* look = shell->gameObject().GetComponent<eng::MeshRenderer>(); look && look->materialCount() > 0) {
    // A texture may have no pixels on the CPU side, which leaves `painted` null and lets the paint
    // surface be tried next.
    if (const auto& main = look->material(0).mainTexture()) painted = main->cpu();
  }
  if (!painted || painted->Empty()) {
    if (auto* paintable = shell->gameObject().GetComponent<eng::PaintableTexture>(); paintable && paintable->surface())
      painted = &paintable->surface()->image();
  }
  if (!painted || painted->Empty()) {
    eng::LogError("gallery", "no picture of the finished controller: its shell shows no painted texture");
    return {};
  }
  const Image& tex = *painted;
  Image out(pictureSize, pictureSize, Rgba8{244, 240, 232, 255});
  const int h = pictureSize * 3 / 4;
  const Image top =
      Resample(tex, 0, float(tex.height) * 0.25f, float(tex.width), float(tex.height) * 0.75f, pictureSize, h);
  // With pictureSize 160 the top is 120 high and sits 20 rows from either edge; transparent texels
  // let the card colour through.
  Blend(out, top, 0, (pictureSize - h) / 2);
  return out;
}

// Brings everything shown in line with the store. It must run after each change to the store,
// because frames, tiles and the status text are only set from here and from Choose.
void GalleryKeeper::Refresh() {
  entries_ = store_->Load();
  textures_.clear();
  for (const GalleryEntry& e : entries_) textures_.push_back(eng::Texture::FromImage(e.picture));
  for (size_t i = 0; i < showcaseFrames.size(); ++i) {
    eng::MeshRenderer* frame = showcaseFrames[i];
    if (!frame) continue;
    // Frames and tiles without an entry are hidden, and entries beyond the last tile are loaded
    // but not shown on the screen.
    frame->gameObject().SetActive(i < textures_.size());
    if (i < textures_.size()) frame->material(0).SetTexture("_MainTex", textures_[i]);
  }
  for (size_t i = 0; i < tiles.size(); ++i) {
    tiles[i]->gameObject().SetActive(i < textures_.size());
    if (i < textures_.size()) tiles[i]->texture = textures_[i];
  }
  // With no entries the upper limit would be -1, so it is raised to 0 to keep the clamp's range
  // valid; Choose then handles the empty gallery.
  chosen_ = std::clamp(chosen_, 0, std::max(0, int(entries_.size()) - 1));
  Choose(chosen_);
}

void GalleryKeeper::Open() {
  Refresh();
  if (shareButton) shareButton->SetActive(false);  // the screen has its own Share
  if (openButton) openButton->SetActive(false);    // and its own Close
  if (screen) screen->SetActive(true);
}

void GalleryKeeper::Close() {
  if (screen) screen->SetActive(false);
  if (openButton) openButton->SetActive(game::GameManager::gameState == game::GameState::SelectCharacter);
}

void GalleryKeeper::Choose(int i) {
  // An index without an entry falls back to the newest one. In an empty gallery chosen_ is still
  // 0, so whoever indexes entries_ with it has to check for emptiness first, as Share does.
  if (i < 0 || i >= int(entries_.size())) i = 0;
  chosen_ = i;
  for (size_t k = 0; k < tileMarks.size(); ++k) tileMarks[k]->SetActive(int(k) == i && !entries_.empty());
  if (status) {
    if (entries_.empty()) {
      status->text = "Hand back a controller and it appears here";
    } else {
      const GalleryRecord& r = entries_[size_t(i)].record;
      status->text = "#" + std::to_string(r.id) + "  " + r.model + ", " + r.decoration + ", +" +
                     std::to_string(r.coins) + " coins";
    }
  }
}

// Reloads first so that index 0 really is the latest controller, then selects it, because Share
// exports whatever chosen_ points at.
std::string GalleryKeeper::ShareNewest() {
  Refresh();
  Choose(0);
  return Share();
}

// Writes the chosen entry's card, and its animation if one is kept, to the share folder. Returns
// the card's path, or an empty string when the gallery is empty or the card could not be written.
std::string GalleryKeeper::Share() {
  if (entries_.empty()) return {};
  const GalleryEntry& e = entries_[size_t(chosen_)];
  const eng::PngEncodeResult png = eng::EncodePng(ShareCard(e));
  namespace fs = std::filesystem;
  std::error_code ec;
  // The error is not looked at here: if the folder cannot be made, opening the file below fails
  // and is reported there.
  fs::create_directories(shareFolder, ec);
  const std::string path =
      (fs::path(shareFolder) / ("controller-workshop-" + std::to_string(e.record.id) + ".png")).string();
  // Written under a temporary name and renamed when complete, so a failed write does not leave
  // half a card under the final name.
  std::ofstream out(path + ".tmp", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.bytes.data()), std::streamsize(png.bytes.size()));
  out.close();
  // One test covers encoding, opening, writing and closing; the rename is tried only when those
  // went well, and the comma makes its error code the last condition.
  if (!png.ok || !out || (fs::rename(path + ".tmp", path, ec), ec)) {
    eng::LogError("gallery", "cannot write the share card '" + path + "'");
    fs::remove(path + ".tmp", ec);
    return {};
  }
  eng::LogInfo("gallery", "share card written to " + path);
  eng::OfferDownload(path, fs::path(path).filename().string(), "image/png");  // in a web page: the player's copy
  lastShare_ = path;
  // Cleared before the animation is tried, so that an entry without one does not keep the path of
  // an earlier share.
  lastShareAnimation_.clear();
  if (const std::string kept = store_->AnimationOf(e.record.id); !kept.empty()) {
    const std::string gif =
        (fs::path(shareFolder) / ("controller-workshop-" + std::to_string(e.record.id) + ".gif")).string();
    const eng::FileReadResult bytes = eng::ReadWholeFile(kept, size_t(16) << 20);
    // `failed` carries the message of either the read or the write. An animation that fails is
    // only logged, and the card already written still counts as shared.
    const std::string failed = bytes.ok() ? eng::WriteFileReplacing(gif, bytes.bytes) : bytes.error;
    if (failed.empty()) {
      eng::LogInfo("gallery", "animation written to " + gif);
      eng::OfferDownload(gif, fs::path(gif).filename().string(), "image/gif");
      lastShareAnimation_ = gif;
    } else {
      eng::LogError("gallery", "cannot write the animation '" + gif + "': " + failed);
    }
  }
  return path;
}

Image ShareCard(const GalleryEntry& entry) {
  Image card(640, 360);
  // A soft vertical gradient: warm at the bottom, light at the top (rows run bottom-up).
  for (int y = 0; y < card.height; ++y) {
    // t runs from 0 in the bottom row to 1 in the top row, taking the colour from (255, 214, 170)
    // to (243, 244, 240).
    const float t = float(y) / float(card.height - 1);
    const Rgba8 c{uint8_t(255 - 12 * t), uint8_t(214 + 30 * t), uint8_t(170 + 70 * t), 255};
    for (int x = 0; x < card.width; ++x) card.At(x, y) = c;
  }
  Box(card, 36, 36, 288, 288, Rgba8{255, 255, 255, 255});
  if (!entry.picture.Empty()) {
    // The picture is scaled to 272 × 272 whatever its shape; at 44 it leaves a white border of 8
    // inside the 288 box that starts at 36.
    Blend(card, Resample(entry.picture, 0, 0, float(entry.picture.width), float(entry.picture.height), 272, 272), 44,
          44);
  }
  ThumbsUp(card, 470, 220, 70);
  // One coin for every ten coins earned, in rows of five.
  const int coins = std::clamp(entry.record.coins / 10, 0, 20);
  for (int k = 0; k < coins; ++k) {
    // Coin k = 7 is the third in the second row: x = 390 + 96 = 486 and y = 90 - 44 = 46.
    const float x = 390.0f + 48.0f * float(k % 5), y = 90.0f - 44.0f * float(k / 5);
    // The darker disc goes first, and the lighter one over it leaves a rim 4 pixels wide.
    Disc(card, x, y, 19, Rgba8{214, 150, 30, 255});
    Disc(card, x, y, 15, Rgba8{255, 205, 60, 255});
  }
  return card;
}

}  // namespace gallery
