/*
 * Plays a recording through a fresh GameApp and reports the outcome as JSON. The recording, its
 * build and the stored settings are checked before the first frame; then each frame is fed,
 * stepped and compared, and the first difference ends the run. Screenshots and an animation can be
 * taken along the way. RunReplay prints the outcome and turns it into an exit code.
 */
#include "app/replay.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "app/game_app.h"
#include "app/recording.h"
#include "content/user_manager.h"
#include "engine/core/scene.h"
#include "engine/platform/file_io.h"
#include "engine/platform/gif_codec.h"
#include "engine/render/renderer.h"
#include "game/game_manager.h"

namespace app {

nlohmann::ordered_json ReplayRecording(const Options& given) {
  // "ok" starts false and turns true only at the very end, so each early return reports a failure
  // by adding just its error.
  nlohmann::ordered_json out = {{"ok", false}};
  std::string error;
  const std::optional<Recording> rec = ReadRecording(given.replayFile, error);
  if (!rec) {
    out["error"] = error;
    return out;
  }
  if (rec->header.version != ProgramVersion()) {
    out["error"] = "the recording was made by build " + rec->header.version + ", this is build " + ProgramVersion() +
                   "; play it back with the build that made it";
    return out;
  }
  Options options = given;
  // A replay never opens a window, even when one was asked for. Pictures need rendering, so the
  // next step raises headless to offscreen, also when headless was chosen.
  if (!options.displayChosen || options.display == DisplayMode::Window) options.display = DisplayMode::Headless;
  if ((!options.shotsDir.empty() || !options.gifFile.empty()) && options.display == DisplayMode::Headless) {
    options.display = DisplayMode::Offscreen;
  }
  // The recorded frame time and size replace those of the command line, as other values would
  // change the course of the game.
  options.frameTime = rec->header.frameTime;
  options.width = rec->header.size.x;
  options.height = rec->header.size.y;
  options.drive = false;
  options.autoplay.reset();
  GameApp game(options);
  if (!game.ok()) {
    out["error"] = game.error();
    return out;
  }
  // Compared before the first Step, while the game still has the settings it started from.
  const std::string digest = SettingsDigest(game.settings());
  if (digest != rec->header.settingsDigest) {
    out["error"] = "the stored settings differ from the ones the recording started from (digest " + digest +
                   ", recorded " + rec->header.settingsDigest +
                   "); give --data-dir a copy of the settings the session started with";
    return out;
  }
  if (!options.shotsDir.empty()) std::filesystem::create_directories(options.shotsDir);
  eng::Scene& scene = game.scene();
  // Keeps a reference to the recording, so `rec` must outlive it.
  SessionReplay replay(*rec);
  auto resize = [&game](glm::ivec2 size) { game.renderer().SetScreenSize(size); };
  int shots = 0;
  int lastStage = -1;
  // The animation samples the decoration stages evenly, about a hundred frames in all.
  uint64_t decorating = 0;
  for (size_t i = 0; i < rec->items.size(); ++i) {
    const auto& cp = rec->items[i].checkpoint;
    if (!cp || cp->stage < game::kColourDipStage || cp->stage > game::kStickerStage) continue;
    // A stage lasts until the next checkpoint of any stage; one with no later checkpoint adds
    // nothing.
    for (size_t j = i + 1; j < rec->items.size(); ++j) {
      if (rec->items[j].checkpoint) {
        decorating += rec->items[j].frame - cp->frame;
        break;
      }
    }
  }
  // 7200 frames of decorating give a sample every 72 frames, about 100 in all. For 300 frames the
  // quotient is 3, so the minimum of 6 applies and about 50 are taken.
  const uint64_t every = std::max<uint64_t>(6, decorating / 100);
  std::vector<std::vector<uint8_t>> animation;
  glm::ivec2 animationSize{0, 0};
  uint64_t frame = 0;
  while (frame < rec->lastFrame) {
    ++frame;
    // Input goes in before the step that uses it, and the check follows once the stage may have
    // changed.
    replay.Feed(frame, scene.input(), resize);
    game.Step();
    const int stageNow = game::GameManager::instance ? game::GameManager::instance->currentStageIndex() : -1;
    if (!options.gifFile.empty() && stageNow >= game::kColourDipStage && stageNow <= game::kStickerStage &&
        frame % every == 0 && game.renderer().hasGpu()) {
      const eng::Image shot = game.renderer().Screenshot();
      // The first picture fixes the size for the whole animation, even if the screen is resized
      // later. 1280 by 720 gives 320 by 180; a very flat screen still gets a height of 1.
      if (!shot.Empty() && animationSize.x == 0) animationSize = {320, std::max(1, 320 * shot.height / shot.width)};
      if (!shot.Empty()) {
        std::vector<uint8_t> f = eng::EncodeGifFrame(eng::Downscale(shot, animationSize.x, animationSize.y), error);
        if (f.empty()) {
          out["error"] = error;
          return out;
        }
        animation.push_back(std::move(f));
      }
    }
    const std::string diff = replay.Check(frame, scene);
    if (!diff.empty()) {
      out["error"] = diff;
      out["frames"] = frame;
      return out;
    }
    // Comes after the check, so a frame that differs from the recording is reported without a
    // picture.
    if (!options.shotsDir.empty() && game::GameManager::instance &&
        game::GameManager::instance->currentStageIndex() != lastStage) {
      lastStage = game::GameManager::instance->currentStageIndex();
      // A stage's first frame shows the screen it begins with.
      game.renderer().SaveScreenshot(options.shotsDir + "/replay_" + std::to_string(++shots) + "_stage" +
                                     std::to_string(lastStage) + ".png");
    }
  }
  if (!options.gifFile.empty()) {
    // The last argument is the game time between two samples: 6 frames of 1/60 second make 0.1
    // seconds.
    const std::vector<uint8_t> gif =
        eng::JoinGif(animationSize.x, animationSize.y, animation, double(every) * options.frameTime);
    // An empty text means the file was written. A failure here fails the whole outcome, even
    // though every checkpoint matched.
    const std::string failed =
        gif.empty() ? std::string("no frames of a decoration to write")
                    : eng::WriteFileReplacing(options.gifFile,
                                              std::string_view(reinterpret_cast<const char*>(gif.data()), gif.size()));
    if (!failed.empty()) {
      out["error"] = "cannot write the animation '" + options.gifFile + "': " + failed;
      out["frames"] = frame;
      return out;
    }
    out["animationFrames"] = animation.size();
  }
  out["ok"] = true;
  out["frames"] = frame;
  out["checkpoints"] = replay.checkpointsMatched();
  // Only reported: a recording without its end mark can still replay with "ok" true.
  out["complete"] = rec->complete;
  out["coins"] = UserManager::instance ? UserManager::instance->data.money : 0;
  out["paint"] = PaintDigest(scene);
  return out;
}

// The JSON goes to standard output and the error to standard error, so a script can read the first
// undisturbed. Returns 0 for a matching replay and 1 otherwise.
int RunReplay(const Options& options) {
  const nlohmann::ordered_json outcome = ReplayRecording(options);
  std::cout << outcome.dump(2) << std::endl;
  if (outcome["ok"] != true) std::fprintf(stderr, "workshop: replay: %s\n", outcome.value("error", "").c_str());
  return outcome["ok"] == true ? 0 : 1;
}

}  // namespace app
