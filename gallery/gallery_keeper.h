#pragma once
// Keeps every controller the player hands back: when the presentation of the hand-back has turned the
// controller to the camera, the keeper takes its picture (from the frame when there is a renderer, else
// from the shell's painted texture), stores it with the record of how it was made in the gallery, and
// shows the newest three in the frames over the showcase shelf. It also opens the gallery screen.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "gallery/gallery_store.h"
#include "game/game_types.h"

namespace eng {
class GameObject;
class RawImage;
class MeshRenderer;
class Text;
class Texture;
}  // namespace eng

namespace buttons {
class ButtonStage;
}

namespace gallery {

class GalleryFilm;

class GalleryKeeper : public eng::Component {
 public:
  // --- scene settings ---
  std::string folder;                              // the gallery folder in the user's data folder
  std::string shareFolder;                         // where share cards are written
  buttons::ButtonStage* buttonStage = nullptr;     // its coin pictures tell what a delivery pays
  float shotDelay = 0.8f;                          // seconds from the presentation's start to the picture
  float shareSeconds = 20.0f;                      // how long shareButton stays up, counted while no pop-up covers it
  int pictureSize = 160;                           // pixels, square
  std::vector<eng::MeshRenderer*> showcaseFrames;  // newest first; their "_MainTex" shows the pictures
  eng::GameObject* screen = nullptr;               // the gallery screen, hidden until opened
  eng::GameObject* openButton = nullptr;           // shown while a customer waits at the counter
  // Shown from the hand-back's picture while the next customer waits, until the player takes a
  // controller, opens the gallery, or shareSeconds have passed.
  eng::GameObject* shareButton = nullptr;
  std::vector<eng::RawImage*> tiles;        // the screen's grid, newest first
  std::vector<eng::GameObject*> tileMarks;  // the mark of the chosen tile, one per tile
  eng::Text* status = nullptr;              // the screen's line under the grid
  GalleryFilm* film = nullptr;              // films each controller's making, when set

  // Shows the gallery screen with what is stored now.
  void Open();
  void Close();
  // Marks tile i as the one Share writes.
  void Choose(int i);
  // Writes the share card of the chosen controller (PNG) into the share folder, and beside it the
  // animation of its making (GIF) when it was filmed; the card's path, or empty with the reason logged.
  std::string Share();
  // Share for the controller handed back last (the hand-back's Share), whatever tile was chosen.
  std::string ShareNewest();

  int count() const { return int(entries_.size()); }
  const std::vector<GalleryEntry>& entries() const { return entries_; }
  const std::string& lastShare() const { return lastShare_; }
  // The animation the last Share wrote, or empty when that controller had none.
  const std::string& lastShareAnimation() const { return lastShareAnimation_; }

 protected:
  void OnCreate() override;
  void OnDestroy() override;
  // Notes the decoration stage that runs (not every stage broadcasts a game state).
  void OnUpdate() override;

 private:
  void OnState(game::GameState state);
  eng::Routine TakePicture();
  eng::Image Picture();
  void Refresh();

  std::unique_ptr<GalleryStore> store_;
  std::vector<GalleryEntry> entries_;
  std::vector<std::shared_ptr<eng::Texture>> textures_;  // one per entry, shown by the tiles and frames
  std::string decoration_;
  int chosen_ = 0;
  float shareLeft_ = 0.0f;  // seconds the hand-back's Share has left
  std::string lastShare_;
  std::string lastShareAnimation_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A share card: the controller's picture on a clean background, a thumbs-up and a coin for every ten
// coins earned, 640 × 360.
eng::Image ShareCard(const GalleryEntry& entry);

// Which decoration a stage index belongs to ("colour dip", ...), or empty.
const char* DecorationOfStage(int stage);

}  // namespace gallery
