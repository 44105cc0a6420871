// The workshop in a web page: the same game as the desktop program, built with emscripten. The browser's
// animation frames run the window loop; with "?drive" in the page's address the automation driver runs
// the game instead, reached from JavaScript as workshop.drive(line) with the same JSON lines as
// `workshop --drive` (game time then moves only on "step", and the page's real pointer and touch events
// reach the game's input before each command).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <SDL.h>

#include <glm/vec2.hpp>

#include <memory>
#include <string>

#include "app/driver.h"
#include "app/event_pump.h"
#include "app/game_app.h"
#include "app/options.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/web/browser_storage.h"
#include "engine/render/renderer.h"

namespace {

// What the animation frames did since the page started: how many game steps each took and how many
// WebGL draw calls the frames they drew should have made (one draw of the renderer's last frame per
// animation frame that drew). The page compares the draw calls with what it counted.
struct FrameTally {
  uint64_t frames = 0;
  uint64_t steps = 0;
  uint64_t byStepCount[4] = {};  // animation frames that took 0, 1, 2, 3 or more steps
  uint64_t drawn = 0;            // animation frames that drew
  uint64_t drawCalls = 0;        // the renderer's draw calls of the frames drawn
};

struct WebGame {
  app::Options options;
  std::unique_ptr<app::GameApp> game;
  std::unique_ptr<app::Driver> driver;
  std::string answer;           // the last driver answer, valid until the next command
  glm::ivec2 drivenSize{0, 0};  // driven: the canvas's size when the last command ran (0 before a step)
  bool firstFrameReported = false;
  bool ended = false;
  FrameTally tally;
  std::string tallyText;
};

WebGame* web = nullptr;

// Log lines go to the browser's console at their own level, so errors show as errors (web/pre.js).
void LogToConsole(eng::LogLevel level, const char* tag, const std::string& message) {
  const std::string line = std::string(tag) + ": " + message;
  EM_ASM({ Module.workshopLog($0, UTF8ToString($1)); }, int(level), line.c_str());
}

void ReportFirstFrame() {
  if (web->firstFrameReported) return;
  web->firstFrameReported = true;
  EM_ASM({ Module.workshopCall("workshopFirstFrame"); });
}

// Ends the game: the store commits its last changes, the page's storage is written out.
void End() {
  if (web->ended) return;
  web->ended = true;  // the next animation frame ends the loop
  web->driver.reset();
  web->game.reset();
  eng::web::PersistNow();
  EM_ASM({ Module.workshopCall("workshopEnded"); });
}

// One animation frame; `ms` is its time stamp (the display's frame, in milliseconds). False ends the
// animation frames.
EM_BOOL Frame(double ms, void*) {
  if (web->ended) return EM_FALSE;
  if (web->driver) {
    // Under the driver game time moves only on its commands, as in `workshop --drive`: the page is
    // ready for them now, and the canvas shows the first frame once a "step" has drawn it. Resizing the
    // canvas (the window changed) clears its drawing buffer: the last frame is drawn again at the new
    // size at once, without a step, instead of a blank canvas until the next command.
    ReportFirstFrame();
    eng::Renderer& renderer = web->game->renderer();
    const glm::ivec2 size = renderer.screenSize();
    if (web->drivenSize.x > 0 && size != web->drivenSize) {
      renderer.RenderFrame();
      web->drivenSize = size;
    }
    return EM_TRUE;
  }
  const uint64_t before = web->game->scene().time().frameCount;
  // The frame's time stamp, not the clock when the callback runs: stamps are a display period apart,
  // however late the page gets to run each frame.
  if (!web->game->WindowFrame(ms / 1000.0)) {
    End();
    return EM_FALSE;
  }
  const uint64_t steps = web->game->scene().time().frameCount - before;
  FrameTally& t = web->tally;
  ++t.frames;
  t.steps += steps;
  ++t.byStepCount[steps < 3 ? steps : 3];
  if (web->game->windowFrameDrew()) {
    ++t.drawn;
    t.drawCalls += web->game->renderer().stats().drawCalls;
  }
  ReportFirstFrame();
  eng::web::PersistIfChanged();
  return EM_TRUE;
}

}  // namespace

// Runs one driver command line and returns its answer line (valid until the next call).
extern "C" EMSCRIPTEN_KEEPALIVE const char* workshop_drive(const char* line) {
  if (!web || !web->game) {
    return R"({"ok":false,"error":"the game is not running"})";
  }
  if (!web->driver) {
    return R"({"ok":false,"error":"the driver is off: open the page with ?drive in its address"})";
  }
  // Events the page received since the last command (real pointer, touch and key events) come first.
  app::PumpEvents(SDL_GL_GetCurrentWindow(), web->game->scene().input());
  web->answer = web->driver->Handle(line ? line : "");
  if (web->game->scene().time().frameCount > 0) web->drivenSize = web->game->renderer().screenSize();
  if (web->driver->quitRequested())
    End();
  else
    eng::web::PersistIfChanged();
  return web->answer.c_str();
}

// The frame tally as JSON (valid until the next call): {"frames", "steps", "byStepCount": [0, 1, 2, 3+],
// "drawn", "drawCalls"}.
extern "C" EMSCRIPTEN_KEEPALIVE const char* workshop_frame_tally() {
  if (!web) return "{}";
  const FrameTally& t = web->tally;
  web->tallyText = "{\"frames\":" + std::to_string(t.frames) + ",\"steps\":" + std::to_string(t.steps) +
                   ",\"byStepCount\":[" + std::to_string(t.byStepCount[0]) + "," + std::to_string(t.byStepCount[1]) +
                   "," + std::to_string(t.byStepCount[2]) + "," + std::to_string(t.byStepCount[3]) +
                   "],\"drawn\":" + std::to_string(t.drawn) + ",\"drawCalls\":" + std::to_string(t.drawCalls) + "}";
  return web->tallyText.c_str();
}

int main(int argc, char** argv) {
  eng::SetLogSink(LogToConsole);
  web = new WebGame();
  if (auto error = app::ParseOptions(argc, argv, web->options)) {
    eng::LogError("web", *error);
    return 2;
  }
  app::Options& options = web->options;
  // The page is the window; settings live in the browser's storage, mounted by the page.
  options.display = app::DisplayMode::Window;
  options.autoplay.reset();
  if (options.dataDir.empty()) options.dataDir = eng::web::kStorageDir;
  web->game = std::make_unique<app::GameApp>(options);
  if (!web->game->ok()) {
    const std::string error = web->game->error();
    web->game.reset();
    EM_ASM({ Module.workshopCall("workshopFailed", UTF8ToString($0)); }, error.c_str());
    return 1;
  }
  if (options.drive) {
    web->driver = std::make_unique<app::Driver>(web->game->scene(), web->game->settings(), options.frameTime,
                                                app::MakeDriverHooks(*web->game));
  }
  // The browser calls Frame once per display refresh; main returns and the page keeps running.
  emscripten_request_animation_frame_loop(Frame, nullptr);
  return 0;
}
