#include "app/autoplay.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>

#include "app/game_app.h"
#include "content/user_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/paint/paint_store.h"
#include "engine/paint/paint_world.h"
#include "engine/platform/settings.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_system.h"
#include "game/game_manager.h"
#include "scene/models/controllers.h"
#include "stages/buttons/button_stage.h"
#include "stages/spray/spray_controller.h"
#include "stages/spray/spray_stage.h"

namespace app {
namespace {

using Json = nlohmann::ordered_json;

// The decorations in the order customers get them, by stage index, with the selector's choice.
struct Decoration {
  int stage;
  const char* choice;
  const char* name;
  const char* file;  // screenshot name
};
const Decoration kDecorations[] = {{2, "Colour dip", "colour dip", "colour_dip"},
                                   {3, "Pattern dip", "pattern dip", "pattern_dip"},
                                   {4, "Spray", "spray", "spray"},
                                   {5, "Stickers", "stickers", "stickers"}};
const char* kTipDismiss = "UI/How To Play/Card/Got it";
const char* kStageNames[] = {"0 Character", "1 Clean",    "2 Colour Dip", "3 Texture Dip",
                             "4 Spray",     "5 Stickers", "6 Buttons"};

// Waits longer than this (game time) sleep a little per frame: content is decoded on a worker thread
// in real time, which a fixed-step loop would otherwise outrun.
constexpr double kPatientAfter = 2.0;

std::string Entry(const std::string& grid, const std::string& name, int i) {
  return grid + (i == 0 ? name : name + " (" + std::to_string(i) + ")");
}

}  // namespace

AutoPlayer::AutoPlayer(GameApp& game, AutoplayDesc desc) : game_(game), desc_(std::move(desc)) {}

int AutoPlayer::StageIndex() const {
  const game::GameManager* gm = game::GameManager::instance;
  return gm ? gm->currentStageIndex() : -1;
}

void AutoPlayer::Step() {
  const auto t0 = std::chrono::steady_clock::now();
  game_.Step();
  const int now = StageIndex();
  if (desc_.onFrame) {
    desc_.onFrame(now, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  if (now == stage_) return;
  const double t = game_.scene().time().time;
  if (stage_ >= 0) {
    if (size_t(stage_) >= stageSeconds_.size()) stageSeconds_.resize(size_t(stage_) + 1, 0.0);
    stageSeconds_[size_t(stage_)] += t - stageSince_;
    customer_["seconds"][std::to_string(stage_)] =
        customer_["seconds"].value(std::to_string(stage_), 0.0) + (t - stageSince_);
  }
  stage_ = now;
  stageSince_ = t;
}

void AutoPlayer::Seconds(double s) {
  const double until = game_.scene().time().time + s - 1e-9;
  while (game_.scene().time().time < until) Step();
}

bool AutoPlayer::Pressable(const std::string& path) {
  eng::GameObject* o = game_.scene().Find(path);
  if (!o) return false;
  eng::UiSystem& ui = game_.ui();
  ui.Layout();
  const std::optional<glm::vec2> at = ui.ClickPoint(*o);
  return at && ui.ControlAt(*at) == o;
}

void AutoPlayer::PutTipAway() {
  // A stage's first-time tip is read and put away, as a player does before going on.
  if (Pressable(kTipDismiss)) Press(kTipDismiss);
}

void AutoPlayer::Press(const std::string& path) {
  if (path != kTipDismiss) PutTipAway();
  eng::GameObject* o = game_.scene().Find(path);
  eng::UiSystem& ui = game_.ui();
  ui.Layout();
  const std::optional<glm::vec2> at = o ? ui.ClickPoint(*o) : std::nullopt;
  if (!at || ui.ControlAt(*at) != o) throw Stuck{"'" + path + "' is not pressable"};
  // A tap as a finger makes it: down, a frame, up, a frame.
  eng::Input& in = game_.scene().input();
  in.FeedPointerMove(at->x, at->y);
  in.FeedMouseButton(0, true);
  Step();
  in.FeedMouseButton(0, false);
  Step();
}

template <class Pred>
void AutoPlayer::WaitFor(const std::string& what, Pred ready) {
  const double start = game_.scene().time().time;
  for (PutTipAway(); !ready(); PutTipAway()) {
    const double waited = game_.scene().time().time - start;
    if (waited > desc_.stageTimeout) throw Stuck{what};
    Step();
    if (waited > kPatientAfter) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void AutoPlayer::WaitPress(const std::string& path) {
  WaitFor("waiting for '" + path + "' to be pressable", [&] { return Pressable(path); });
  Press(path);
}

void AutoPlayer::Drag(const std::vector<glm::vec2>& points) {
  if (points.empty()) return;
  PutTipAway();
  eng::Input& in = game_.scene().input();
  in.FeedPointerMove(points[0].x, points[0].y);
  Step();
  in.FeedMouseButton(0, true);
  Step();
  for (const glm::vec2& p : points) {
    in.FeedPointerMove(p.x, p.y);
    Step();
  }
  in.FeedMouseButton(0, false);
  Step();
}

void AutoPlayer::Shot(const std::string& name) {
  if (desc_.shotsDir.empty()) return;
  PutTipAway();  // the picture shows the stage, not its tip
  const std::string out = desc_.shotsDir + "/" + name + ".png";
  std::string error;
  if (game_.renderer().SaveScreenshot(out, &error)) {
    shots_.push_back(out);
  } else {
    eng::LogError("autoplay", "screenshot '" + out + "' failed: " + error);
  }
}

Json AutoPlayer::Run() {
  Json summary;
  summary["ok"] = true;
  summary["customersAsked"] = desc_.customers;
  const int startCoins = UserManager::instance ? UserManager::instance->data.money : 0;
  int served = 0;
  Json customers = Json::array();
  stage_ = StageIndex();
  stageSince_ = game_.scene().time().time;
  try {
    AcceptTerms();
    for (int n = 0; n < desc_.customers; ++n) {
      customer_ = Json::object();
      customer_["customer"] = n + 1;
      customer_["seconds"] = Json::object();
      ServeCustomer(n);
      customers.push_back(customer_);
      ++served;
    }
  } catch (const Stuck& stuck) {
    summary["ok"] = false;
    const int stage = StageIndex();
    summary["stuck"] = {{"customer", served + 1},
                        {"stage", stage},
                        {"stageName", stage >= 0 && stage < 7 ? kStageNames[stage] : "none"},
                        {"waitingFor", stuck.what},
                        {"time", game_.scene().time().time}};
    customers.push_back(customer_);
  }
  const int coins = UserManager::instance ? UserManager::instance->data.money : 0;
  summary["customersServed"] = served;
  summary["coins"] = coins;
  summary["coinsEarned"] = coins - startCoins;
  Json perStage = Json::object();
  for (size_t i = 0; i < stageSeconds_.size(); ++i) {
    if (stageSeconds_[i] > 0.0) perStage[std::to_string(i)] = stageSeconds_[i];
  }
  summary["secondsPerStage"] = perStage;
  summary["gameSeconds"] = game_.scene().time().time;
  summary["customers"] = customers;
  if (!desc_.shotsDir.empty()) summary["shots"] = shots_;
  // A run has only succeeded if what it earned is stored: images still being encoded land in the store,
  // everything is written now, and whatever could not be written is reported.
  if (game_.paint().store()) game_.paint().store()->FinishAll();
  game_.settings().Save();
  const std::vector<std::string> unsaved = game_.settings().PendingKeys();
  if (!unsaved.empty()) {
    summary["ok"] = false;
    summary["unsaved"] = unsaved;
    eng::LogError("autoplay", std::to_string(unsaved.size()) + " changed settings could not be written");
  }
  return summary;
}

void AutoPlayer::AcceptTerms() {
  // The first start asks for the terms; a player reads and accepts them.
  const std::string accept = "UI/Terms/Card/Accept";
  eng::GameObject* page = game_.scene().Find("UI/Terms");
  if (!page || !page->activeInHierarchy()) return;
  WaitPress(accept);
  WaitFor("the terms page to close", [&] { return !page->activeInHierarchy(); });
}

void AutoPlayer::ServeCustomer(int n) {
  game::GameManager* gm = game::GameManager::instance;
  if (!gm) throw Stuck{"no game manager in the scene"};
  const std::string tag = "customer" + std::to_string(n + 1) + "_";

  // Stage 0: the rating pop-up of an earlier delivery is closed the way a player would, then accepted.
  WaitFor("stage 0 to begin", [&] { return StageIndex() == 0; });
  const std::string accept = "UI/0 Character Screen/Accept";
  WaitFor("waiting for '" + accept + "' to be pressable", [&] {
    if (Pressable("UI/Rate Panel/Card/Close")) Press("UI/Rate Panel/Card/Close");
    return Pressable(accept);
  });
  Shot(tag + "0_character");
  Press(accept);
  WaitFor("stage 1 to begin after accepting", [&] { return StageIndex() == 1; });
  customer_["model"] = game::ControllerName(gm->controller);

  tag_ = tag;
  Clean();
  Shot(tag + "selector");

  const Decoration& deco = kDecorations[n % 4];
  customer_["decoration"] = deco.name;
  WaitPress(std::string("UI/Stage Selector/Card/") + deco.choice);
  WaitFor(std::string("stage ") + std::to_string(deco.stage) + " to begin", [&] { return StageIndex() == deco.stage; });
  Seconds(1.0);
  Shot(tag + std::to_string(deco.stage) + "_" + deco.file);
  switch (deco.stage) {
    case 2: ColourDip(n); break;
    case 3: PatternDip(n); break;
    case 4: Spray(n); break;
    case 5: Stickers(n); break;
    default: WaitPress("UI/" + std::string(kStageNames[deco.stage]) + " Screen/Done"); break;
  }
  WaitFor("stage 6 to begin after the decoration", [&] { return StageIndex() == 6; });
  Buttons(n);
}

void AutoPlayer::FingerMove(glm::vec2 delta) {
  // Only the finger's movement steers the scraper, so a finger near the screen's edge is lifted and put
  // down again in the middle, as a player would.
  eng::Input& in = game_.scene().input();
  const glm::vec2 next = finger_ + delta;
  if (next.x < 20 || next.x > 1260 || next.y < 20 || next.y > 700) {
    in.FeedMouseButton(0, false);
    Step();
    finger_ = {640, 360};
    in.FeedPointerMove(finger_.x, finger_.y);
    Step();
    in.FeedMouseButton(0, true);
    Step();
  }
  finger_ += delta;
  in.FeedPointerMove(finger_.x, finger_.y);
  Step();
}

void AutoPlayer::Clean() {
  eng::GameObject* selector = game_.scene().Find("UI/Stage Selector");
  if (!selector) throw Stuck{"no decoration selector at 'UI/Stage Selector'"};
  // A stand-in cleaning stage has a done button.
  const std::string standIn = "UI/1 Clean Screen/Done";
  if (game_.scene().Find(standIn)) {
    WaitPress(standIn);
    WaitFor("the decoration selector to open", [&] { return selector->activeInHierarchy(); });
    Seconds(0.5);
    return;
  }
  // The scraper comes out after the shell's opening motion and takes input a moment later.
  eng::GameObject* tool = game_.scene().Find("Stages/1 Clean/Tool");
  if (!tool) throw Stuck{"no scraping tool at 'Stages/1 Clean/Tool'"};
  WaitFor("the scraping tool to come out", [&] { return tool->activeInHierarchy(); });
  Seconds(0.6);
  Shot(tag_ + "1_clean");
  eng::Input& in = game_.scene().input();
  finger_ = {640, 360};
  in.FeedPointerMove(finger_.x, finger_.y);
  Step();
  in.FeedMouseButton(0, true);
  Step();
  // Up the screen moves the aim away from the camera, right moves it to the camera's right; the aim is
  // held inside the shell's rectangle, so a long drag first puts it in a corner. Then rows, a brush
  // width apart, each pass half a row further along, until the shell is clean.
  const double start = game_.scene().time().time;
  auto scraping = [&] { return tool->activeInHierarchy() && !selector->activeInHierarchy(); };
  for (int i = 0; i < 90 && scraping(); ++i) FingerMove({-12.0f, -12.0f});
  for (int pass = 0; scraping(); ++pass) {
    if (game_.scene().time().time - start > desc_.stageTimeout) throw Stuck{"the shell to come clean (scraping)"};
    if (pass > 0) {
      for (int i = 0; i < 90 && scraping(); ++i) FingerMove({-12.0f, 0.0f});
      for (int i = 0; i < 2 && scraping(); ++i) FingerMove({12.0f, 0.0f});
    }
    for (int row = 0; row < 16 && scraping(); ++row) {
      const float dir = row % 2 ? -12.0f : 12.0f;
      for (int i = 0; i < 70 && scraping(); ++i) FingerMove({0.0f, dir});
      for (int i = 0; i < 4 && scraping(); ++i) FingerMove({12.0f, 0.0f});
    }
  }
  in.FeedMouseButton(0, false);
  Step();
  WaitFor("the decoration selector to open after cleaning", [&] { return selector->activeInHierarchy(); });
  Seconds(0.5);  // the selector's entrance
}

void AutoPlayer::ColourDip(int n) {
  const std::string screen = "UI/2 Colour Dip Screen/";
  for (int k = 0; k < 3; ++k) {
    WaitPress(screen + "Colours/Colour " + std::to_string((n + 3 * k) % 8 + 1));
    Seconds(1.8);  // the drop falls and spreads before the next one
  }
  WaitFor("the stirring to be offered", [&] { return Pressable(screen + "Stir Done/Done"); });
  eng::GameObject* liquid = game_.scene().Find("Room/Bowl/Liquid");
  eng::Camera* cam = eng::Camera::Main(game_.scene());
  if (liquid && cam) {
    const glm::vec3 centre = cam->WorldToScreenPoint(liquid->transform().position());
    std::vector<glm::vec2> path;
    for (int pass = 0; pass < 6; ++pass) {
      const float y = centre.y - 90.0f + 30.0f * float(pass);
      for (int i = 0; i <= 30; ++i) {
        const float t = float(i) / 30.0f;
        path.push_back({pass % 2 ? centre.x + 220.0f - 440.0f * t : centre.x - 220.0f + 440.0f * t, y});
      }
    }
    Drag(path);
  }
  Press(screen + "Stir Done/Done");
  WaitPress(screen + "Dip Button/Dip");
}

void AutoPlayer::PatternDip(int n) {
  const std::string grid = "UI/3 Texture Dip Screen/Patterns/Grid/";
  // The patterns arrive from the catalogue; take one in turn among those shown.
  WaitFor("the pattern picker to fill", [&] { return Pressable(Entry(grid, "Pattern", 0)); });
  int count = 0;
  while (game_.scene().Find(Entry(grid, "Pattern", count))) ++count;
  WaitPress(Entry(grid, "Pattern", n % count));
  WaitPress("UI/3 Texture Dip Screen/Dip Button/Dip");
}

// Sprays along `path` (world points on the shell): the finger goes where the can hangs over each point.
void AutoPlayer::SprayOver(const std::vector<glm::vec2>& path, const std::string& canPath) {
  eng::GameObject* canObj = game_.scene().Find(canPath);
  auto* can = canObj ? canObj->GetComponent<spray::SprayController>() : nullptr;
  eng::Transform* shell =
      game::GameManager::instance ? game::GameManager::instance->GetCurrentControllerTransform() : nullptr;
  if (!can || !shell) throw Stuck{"no spray can at '" + canPath + "' or no shell to spray"};
  // The finger goes down on the middle of the shell, where a player starts: a drag that starts on the
  // palette (which covers the screen's bottom edge) would be the palette's.
  std::vector<glm::vec2> screen;
  if (std::optional<glm::vec2> at = can->FocusFor(shell->position())) screen.push_back(*at);
  for (const glm::vec2& p : path) {
    const glm::vec3 world = shell->TransformPoint({p.x, 0.0f, p.y});
    if (std::optional<glm::vec2> at = can->FocusFor(world)) screen.push_back(*at);
  }
  Drag(screen);
}

// The spray stage: a free pass in two colours, then a stencil of two layers or more, each layer
// coloured, sprayed over the whole shell, finished and peeled off.
void AutoPlayer::Spray(int n) {
  const std::string screen = "UI/4 Spray Screen/";
  eng::GameObject* stageObj = game_.scene().Find("Stages/4 Spray");
  auto* stage = stageObj ? stageObj->GetComponent<spray::SprayStage>() : nullptr;
  game::GameManager* gm = game::GameManager::instance;
  if (!stage || !gm) throw Stuck{"no spray stage at 'Stages/4 Spray'"};
  const scene::models::ShellLayout layout = scene::models::GetShellLayout(gm->controller);
  const glm::vec2 lo = layout.min, hi = layout.max;
  // Rows across the shell's footprint (its own x and z), `rows` of them between the fractions a and b.
  const auto rows = [&](int count, float a, float b) {
    std::vector<glm::vec2> path;
    for (int r = 0; r < count; ++r) {
      const float z = lo.y + (hi.y - lo.y) * (a + (b - a) * (float(r) + 0.5f) / float(count));
      for (int i = 0; i <= 24; ++i) {
        const float t = float(i) / 24.0f;
        path.push_back({r % 2 ? hi.x - (hi.x - lo.x) * t : lo.x + (hi.x - lo.x) * t, z});
      }
    }
    return path;
  };
  const int colours = int(stage->colors.size());
  WaitPress(screen + "Colours/Colour " + std::to_string(n % colours + 1));
  SprayOver(rows(3, 0.0f, 0.5f));
  WaitPress(screen + "Colours/Colour " + std::to_string((n + 3) % colours + 1));
  SprayOver(rows(3, 0.5f, 1.0f));
  Shot(tag_ + "4_spray_free");
  WaitPress(screen + "Done Button/Done");

  // The picker of the model fills from the catalogue; a stencil of two layers or more, in turn.
  const std::string grid = screen + "Stencils " + game::ControllerName(gm->controller) + "/Grid/";
  const StencilList* list = stage->CurrentStencils();
  if (!list) throw Stuck{"the spray stage has no stencil list for this model"};
  WaitFor("the stencil picker to fill", [&] { return !list->empty() && stage->buttons().size() == list->size(); });
  std::vector<int> layered;
  for (size_t i = 0; i < list->size(); ++i) {
    if ((*list)[i]->decals.size() >= 2) layered.push_back(int(i));
  }
  const int pick = layered.empty() ? 0 : layered[size_t(n) % layered.size()];
  customer_["stencil"] = pick;
  WaitPress(Entry(grid, "Stencil", pick));

  for (int layer = 1;; ++layer) {
    const auto finished = [&] { return StageIndex() != 4 || stage->currentPart > stage->LayerCount(); };
    WaitFor("the next layer or the end of the stage",
            [&] { return finished() || Pressable(screen + "Colours/Colour 1"); });
    if (finished()) break;
    if (layer == 1) {
      Seconds(1.6);  // the mould flies in and lies level
      Shot(tag_ + "4_spray_mould");
    }
    WaitPress(screen + "Colours/Colour " + std::to_string((n + 2 * layer) % colours + 1));
    SprayOver(rows(6, 0.0f, 1.0f));
    WaitPress(screen + "Done Button/Done");
    WaitFor("the peel to be offered", [&] { return stage->peeling; });
    // A drag to the left peels the mould off: 10 pixels a degree, done at 30.
    std::vector<glm::vec2> peel;
    for (int i = 0; i <= 40; ++i) peel.push_back({900.0f - 12.0f * float(i), 400.0f});
    Drag(peel);
  }
}

void AutoPlayer::Stickers(int n) {
  const std::string screen = "UI/5 Stickers Screen/";
  eng::Input& in = game_.scene().input();
  eng::Camera* cam = eng::Camera::Main(game_.scene());
  const game::GameManager* gm = game::GameManager::instance;
  const eng::Transform* shell = gm ? gm->GetCurrentControllerTransform() : nullptr;
  if (!cam || !shell) throw Stuck{"no camera or shell for the sticker stage"};
  const glm::vec2 centre(cam->WorldToScreenPoint(shell->position()));

  // A short spray in one colour, in a loop around the middle of the shell.
  const std::string colours = screen + "Spray Mode/Colours/";
  int count = 0;
  while (game_.scene().Find(colours + "Colour " + std::to_string(count + 1))) ++count;
  if (count > 0) WaitPress(colours + "Colour " + std::to_string(n % count + 1));
  const scene::models::ShellLayout layout = scene::models::GetShellLayout(gm->controller);
  const glm::vec2 middle = 0.5f * (layout.min + layout.max), reach = 0.3f * (layout.max - layout.min);
  std::vector<glm::vec2> loop;
  for (int i = 0; i <= 48; ++i) {
    const float a = 6.2831853f * float(i) / 48.0f;
    loop.push_back(middle + reach * glm::vec2(std::cos(a), std::sin(a)));
  }
  SprayOver(loop, "Stages/5 Stickers/Spray Can");
  WaitPress(screen + "Done");

  // Three stickers, each moved, resized and turned a different way: with the mouse (drag, wheel, Q),
  // with two fingers (pinch and twist), and with a right drag. Each choice stamps the one before.
  const std::string grid = screen + "Stickers/Grid/";
  WaitFor("the sticker picker to fill", [&] { return Pressable(Entry(grid, "Sticker", 0)); });
  count = 0;
  while (game_.scene().Find(Entry(grid, "Sticker", count))) ++count;
  const glm::vec2 places[3] = {{-40.0f, 80.0f}, {40.0f, -90.0f}, {55.0f, 20.0f}};
  auto touch = [&](int id, eng::Input::TouchAction a, glm::vec2 p) { in.FeedTouch(id, a, p.x, p.y); };
  for (int k = 0; k < 3; ++k) {
    WaitPress(Entry(grid, "Sticker", (3 * n + 7 * k) % count));
    Drag({centre, centre + places[k] * 0.5f, centre + places[k]});
    if (k == 0) {
      in.FeedPointerMove(centre.x, centre.y);
      in.FeedWheel(2.0f);
      Step();
      in.FeedKey("Q", true);
      Seconds(0.3);
      in.FeedKey("Q", false);
      Step();
    } else if (k == 1) {
      const glm::vec2 a = centre - glm::vec2(40.0f, 0.0f);
      touch(1, eng::Input::TouchAction::Down, a);
      touch(2, eng::Input::TouchAction::Down, centre + glm::vec2(40.0f, 0.0f));
      Step();
      for (int i = 1; i <= 10; ++i) {
        // The second finger swings a sixth of a turn clockwise round the first, closing in a little.
        const float t = float(i) / 10.0f, angle = -1.05f * t, r = 80.0f * (1.0f - 0.25f * t);
        touch(2, eng::Input::TouchAction::Move, a + r * glm::vec2(std::cos(angle), std::sin(angle)));
        Step();
      }
      touch(1, eng::Input::TouchAction::Up, a);
      touch(2, eng::Input::TouchAction::Up, a);
      Step();
    } else {
      in.FeedPointerMove(centre.x, centre.y);
      in.FeedWheel(-1.0f);
      in.FeedMouseButton(1, true);
      Step();
      for (int i = 1; i <= 6; ++i) {
        in.FeedPointerMove(centre.x + 10.0f * float(i), centre.y);
        Step();
      }
      in.FeedMouseButton(1, false);
      Step();
    }
  }
  Seconds(0.2);
  Shot(tag_ + "5_stickers_preview");
  WaitPress(screen + "Done");
}

void AutoPlayer::Buttons(int n) {
  const std::string done = "UI/6 Buttons Screen/Done";
  WaitFor("the button picker to be shown", [&] { return Pressable(done); });
  eng::GameObject* stageObj = game_.scene().Find("Stages/6 Buttons");
  auto* stage = stageObj ? stageObj->GetComponent<buttons::ButtonStage>() : nullptr;
  // The picker is filled one entry a frame on the first visit.
  if (stage && !stage->icons.empty())
    WaitFor("the button picker to fill", [&] { return stage->entries().size() >= stage->icons.size(); });
  const int sets = stage ? int(stage->entries().size()) : 0;
  if (sets > 0) {
    const int pick = n % sets;
    customer_["buttonSet"] = pick;
    WaitPress(Entry("UI/6 Buttons Screen/Buttons/Grid/", "Button Set", pick));
  } else {
    eng::LogWarn("autoplay", "no button sets loaded; the controller keeps its plain buttons");
  }
  const std::string tag = "customer" + std::to_string(n + 1) + "_";
  Shot(tag + "6_buttons");
  const int before = UserManager::instance ? UserManager::instance->data.money : 0;
  const int expected = stage ? int(stage->coins.size()) * buttons::ButtonStage::kCoinsPerPicture : 0;
  Press(done);
  Seconds(0.8);  // the presentation to the camera
  Shot(tag + "finished");
  Seconds(3.0);  // the couch shot
  Shot(tag + "couch");
  WaitFor("the delivery to end in stage 0", [&] { return StageIndex() == 0; });
  WaitFor("the coins to land",
          [&] { return UserManager::instance && UserManager::instance->data.money >= before + expected; });
  customer_["coins"] = UserManager::instance->data.money - before;
}

int RunAutoplay(const Options& given) {
  Options options = given;
  if (!options.displayChosen) {
    options.display = options.shotsDir.empty() ? DisplayMode::Headless : DisplayMode::Offscreen;
  }
  if (!options.shotsDir.empty() && options.display == DisplayMode::Headless) {
    std::fprintf(stderr, "workshop: --shots needs a renderer: add --offscreen (or --window)\n");
    return 2;
  }
  if (!options.shotsDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options.shotsDir, ec);
    if (ec) {
      std::fprintf(stderr, "workshop: cannot make the screenshot folder '%s': %s\n", options.shotsDir.c_str(),
                   ec.message().c_str());
      return 2;
    }
  }
  GameApp game(options);
  if (!game.ok()) {
    std::fprintf(stderr, "workshop: %s\n", game.error().c_str());
    return 2;
  }
  if (!options.recordFile.empty()) {
    std::string error;
    if (!game.StartRecording(options.recordFile, error)) {
      std::fprintf(stderr, "workshop: %s\n", error.c_str());
      return 2;
    }
  }
  AutoPlayer player(game, {.customers = *options.autoplay, .shotsDir = options.shotsDir});
  const Json summary = player.Run();
  std::cout << summary.dump(2) << std::endl;
  if (summary["ok"] == true) return 0;
  return summary.contains("stuck") ? 1 : 3;
}

}  // namespace app
