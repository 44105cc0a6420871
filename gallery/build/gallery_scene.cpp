// The gallery's side of the scene: the keeper on the managers, three picture frames over the showcase
// shelf, the button that opens the gallery while a customer waits, and the gallery screen (a grid of
// the last controllers made, newest first, with Share and Close).
#include "gallery/build/gallery_scene.h"

#include <filesystem>

#include "engine/core/game_object.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen_fit.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_image.h"
#include "gallery/gallery_film.h"
#include "gallery/gallery_keeper.h"
#include "scene/ui_builder.h"
#include "stages/buttons/button_stage.h"

namespace scene {
namespace {

using eng::GameObject;
using ui::At;

// Fills keeper.showcaseFrames in the order Refresh relies on: index 0 takes the newest picture and
// hangs in the middle, 1 goes to the left and 2 to the right along the row's own x axis. With the
// default size 0.42 and spacing 0.6, neighbours are 0.18 apart edge to edge.
void BuildFrames(SceneContext& ctx, gallery::GalleryKeeper& keeper) {
  eng::Scene& s = ctx.scene;
  const GalleryData& d = ctx.data.gallery;
  GameObject* room = s.Find("Room");
  GameObject& frames = s.CreateObject("Gallery Frames", room);
  // framesOffset is added in world axes and is not turned by the shelf's rotation; only the row of
  // frames below follows that rotation, because the frames are placed locally.
  frames.transform().SetPosition(ctx.data.showcase.position + d.framesOffset);
  frames.transform().SetEulerAngles(ctx.data.showcase.euler);
  auto mesh = std::make_shared<eng::Mesh>(eng::MakePlane({d.frameSize, d.frameSize}), "Gallery Frame");
  for (int i = 0; i < 3; ++i) {
    GameObject& f = s.CreateObject("Frame " + std::to_string(i + 1), &frames);
    // Newest in the middle, the two before on either side.
    const float x = (i == 0 ? 0.0f : (i == 1 ? -1.0f : 1.0f)) * d.frameSpacing;
    f.transform().SetLocalPosition({x, 0, 0});
    f.transform().SetLocalEulerAngles({-90, 0, 0});  // the plane's face turned to the room
    // The mesh is shared, but each frame needs a material of its own, since Refresh puts a
    // different picture into each.
    auto mat = std::make_shared<eng::Material>("unlit");
    mat->SetColor("_Color", glm::vec4(1.0f));
    auto& r = f.AddComponent<eng::MeshRenderer>(mesh, std::vector<std::shared_ptr<eng::Material>>{mat});
    keeper.showcaseFrames.push_back(&r);
    // Hidden until Refresh finds a picture for this index.
    f.SetActive(false);
  }
}

// Builds the two corner buttons and the gallery screen and hands the keeper pointers to what it
// switches on and off later. The click handlers hold the keeper by reference, so it has to live as
// long as the buttons can be pressed. Nothing is hidden here: the keeper's OnCreate turns off the
// screen and the Share button.
void BuildScreen(SceneContext& ctx, gallery::GalleryKeeper& keeper) {
  eng::Scene& s = ctx.scene;
  GameObject& open = ui::Canvas(s, "Gallery Button", &ctx.uiRoot, 12);
  ui::ButtonWithLabel(s, "Open", &open, At({0, 1}, {20, -16}, {150, 56}, {0, 1}), "Gallery", ui::kInfo,
                      [&keeper] { keeper.Open(); });
  keeper.openButton = &open;
  // From the hand-back on, beside it, the offer to share the controller just made.
  GameObject& share = ui::Canvas(s, "Gallery Share", &ctx.uiRoot, 12);
  // 186 is Open's left edge 20 plus its width 150 plus a gap of 16, so moving or widening Open
  // means changing this too.
  ui::ButtonWithLabel(s, "Share", &share, At({0, 1}, {186, -16}, {150, 56}, {0, 1}), "Share", ui::kAccept,
                      [&keeper] { keeper.ShareNewest(); });
  keeper.shareButton = &share;

  GameObject& screen = ui::Canvas(s, "Gallery", &ctx.uiRoot, 40);
  // A shade over everything behind: presses there reach nothing.
  GameObject& shade = ui::Panel(s, "Shade", &screen, ui::Fill(), {0, 0, 0, 0.45f});
  (void)shade;
  // Has to be created after the shade: earlier siblings draw first and the topmost graphic takes
  // the pointer, so in the other order the shade would cover the card and its buttons.
  GameObject& card = ui::Panel(s, "Card", &screen, At({0.5f, 0.5f}, {0, 0}, {1160, 600}));
  card.AddComponent<eng::ScreenFit>();  // narrower screens get the whole card, smaller
  eng::RectDesc titleRect = At({0.5f, 1}, {0, -44}, {700, 56});
  ui::Label(s, "Title", &card, "Your workshop's gallery", 38, ui::kInk, &titleRect);
  GameObject& grid = s.CreateObject("Grid", &card);
  grid.AddComponent<eng::RectTransform>(At({0.5f, 0.5f}, {0, 20}, {1104, 408}));
  constexpr int kCols = 8, kRows = 3;
  const float cell = 138.0f;
  for (int i = 0; i < kCols * kRows; ++i) {
    const int col = i % kCols, row = i / kCols;
    // Centre of the cell measured from the grid's centre, rows going down. Tile index 9 is column
    // 1, row 1, which gives x = -552 + 207 = -345 and y = 204 - 207 = -3.
    const glm::vec2 at{-552.0f + cell * (float(col) + 0.5f), 204.0f - cell * (float(row) + 0.5f)};
    const std::string name = "Tile " + std::to_string(i + 1);
    // The mark is 134 wide and the picture over it 122, so a chosen tile shows a border of 6 on
    // each side. It is created before the tile so that it draws behind it.
    GameObject& mark = ui::Panel(s, name + " Mark", &grid, At({0.5f, 0.5f}, at, {cell - 4, cell - 4}), ui::kAction);
    mark.GetComponent<eng::UiImage>()->raycastTarget = false;
    keeper.tileMarks.push_back(&mark);
    GameObject& tile = s.CreateObject(name, &grid);
    tile.AddComponent<eng::RectTransform>(At({0.5f, 0.5f}, at, {cell - 16, cell - 16}));
    // tiles and tileMarks must grow in step, one of each per pass, because Choose and Refresh use
    // the same index for both and for the stored entries.
    keeper.tiles.push_back(&tile.AddComponent<eng::RawImage>());
    tile.AddComponent<eng::Button>().onClick.AddListener([&keeper, i] { keeper.Choose(i); });
  }
  eng::RectDesc statusRect = At({0.5f, 0}, {0, 118}, {1000, 40});
  keeper.status = &ui::Label(s, "Status", &card, "", 26, ui::kInk, &statusRect);
  ui::ButtonWithLabel(s, "Share", &card, At({0.5f, 0}, {-130, 56}, {220, 70}), "Share", ui::kAccept,
                      [&keeper] { keeper.Share(); });
  ui::ButtonWithLabel(s, "Close", &card, At({0.5f, 0}, {130, 56}, {220, 70}), "Close", ui::kInfo,
                      [&keeper] { keeper.Close(); });
  keeper.screen = &screen;
}

}  // namespace

// Sets the keeper and the film up completely, since the keeper's OnCreate reads the folder and
// goes through the frames and tiles.
void BuildGallery(SceneContext& ctx) {
  eng::Scene& s = ctx.scene;
  GameObject& obj = s.CreateObject("Gallery", s.Find("Managers"));
  auto& keeper = obj.AddComponent<gallery::GalleryKeeper>();
  // Without a data folder the path stays empty instead of becoming "/gallery" at the root of the
  // disk.
  keeper.folder = ctx.services.dataDir.empty() ? std::string() : ctx.services.dataDir + "/gallery";
  keeper.shareFolder = ctx.services.shareDir;
  keeper.shotDelay = ctx.data.gallery.shotDelay;
  keeper.pictureSize = ctx.data.gallery.pictureSize;
  keeper.shareSeconds = ctx.data.gallery.shareSeconds;
  // When the stage is not found the pointer is left alone, and TakePicture then records no coins
  // or button set.
  if (GameObject* stage = s.Find("Stages/6 Buttons")) keeper.buttonStage = stage->GetComponent<buttons::ButtonStage>();
  auto& film = obj.AddComponent<gallery::GalleryFilm>();
  film.interval = ctx.data.gallery.filmInterval;
  film.longSide = ctx.data.gallery.filmSize;
  film.maxFrames = ctx.data.gallery.filmFrames;
  film.frameSeconds = ctx.data.gallery.filmFrameSeconds;
  film.holdSeconds = ctx.data.gallery.filmHoldSeconds;
  keeper.film = &film;
  BuildFrames(ctx, keeper);
  BuildScreen(ctx, keeper);
}

}  // namespace scene
