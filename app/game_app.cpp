#include "app/game_app.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "app/autoplay.h"
#include "app/driver.h"
#include "app/event_pump.h"
#include "app/frame_pacer.h"
#include "app/recording.h"
#include "app/replay.h"
#include "app/window_size.h"
#include "app/x11_errors.h"
#include "content/catalog_manager.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "engine/input/input.h"
#include "engine/paint/paint_store.h"
#include "engine/paint/paint_world.h"
#include "engine/paint/texture_export.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/asset_root.h"
#include "engine/platform/catalog.h"
#include "engine/platform/instance_lock.h"
#include "engine/platform/settings.h"
#include "engine/platform/url_opener.h"
#include "engine/platform/user_dirs.h"
#include "engine/render/camera.h"
#include "engine/render/gpu_device.h"
#include "engine/render/renderer.h"
#include "engine/ui/catalog_images.h"
#include "engine/ui/ui_system.h"
#include "scene/workshop_scene.h"
#include "services/net_services.h"

namespace app {
namespace {

// Share cards go to the user's pictures folder when a person plays; runs of tools and tests keep them
// in the data folder, so they never write into someone's home.
std::string ShareFolder(const std::string& dataDir, const Options& options) {
  const std::string own = dataDir + "/shares";
  if (options.drive || options.autoplay || !options.replayFile.empty() || options.display != DisplayMode::Window) {
    return own;
  }
  if (const char* xdg = std::getenv("XDG_PICTURES_DIR"); xdg && *xdg) return std::string(xdg) + "/Controller Workshop";
  if (const char* home = std::getenv("HOME"); home && *home) {
    std::error_code ec;
    if (std::filesystem::is_directory(std::string(home) + "/Pictures", ec)) {
      return std::string(home) + "/Pictures/Controller Workshop";
    }
  }
  return own;
}

// The window run's memory of its last moments, written out if the program dies. Best effort: the
// process is already failing when these run.
SessionRecorder* g_lastMoments = nullptr;
std::string g_lastMomentsPath;

void DumpLastMoments() {
  if (!g_lastMoments) return;
  SessionRecorder* r = g_lastMoments;
  g_lastMoments = nullptr;  // once, even if writing fails in turn
  if (r->Dump(g_lastMomentsPath))
    std::fprintf(stderr, "workshop: the last moments are in %s\n", g_lastMomentsPath.c_str());
}

void OnFatalSignal(int sig) {
  DumpLastMoments();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

GameApp::GameApp(const Options& options) : options_(options), pacer_({.step = options.frameTime}) {
  const eng::AssetRootResult assets = eng::FindAssetRoot({.commandLine = options.assetsDir});
  if (!assets.ok()) {
    error_ = assets.error;
    return;
  }
  eng::LogInfo("assets", "shipped files from " + assets.path + " (" + assets.how + ")");
  const std::string& root = assets.path;
  const std::string dataDir = options.dataDir.empty() ? eng::UserDataDir() : options.dataDir;
  dataDir_ = dataDir;
  // A second copy on the same folder would write its own, older record over the first one's coins.
  std::error_code made;
  std::filesystem::create_directories(dataDir, made);
  eng::InstanceLock::Result lock = eng::InstanceLock::Take(dataDir + "/" + kSettingsFile + ".lock");
  if (lock.status == eng::InstanceLock::Status::Held) {
    error_ = "another copy of the game is running with the data folder " + dataDir +
             "; close it first, or give this one a folder of its own with --data-dir";
    return;
  }
  if (lock.status == eng::InstanceLock::Status::Unavailable) eng::LogWarn("app", lock.error);
  instanceLock_ = std::move(lock.lock);
  settings_ = eng::Settings::Open(dataDir + "/" + kSettingsFile);
  net_ = NetServices::Create(LoadDeployConfig(), dataDir);
  audio_ = std::make_unique<eng::AudioSystem>(options.display == DisplayMode::Headless || options.drive);
  // A player's window opens addresses in the browser; every other run only records them.
  const bool player =
      options.display == DisplayMode::Window && !options.drive && !options.autoplay && options.replayFile.empty();
  urls_ = std::make_unique<eng::UrlOpener>(
      eng::UrlOpenerDesc{.mode = player ? eng::UrlOpenMode::SystemBrowser : eng::UrlOpenMode::Record});

  if (options.display != DisplayMode::Headless) {
    const glm::ivec2 size = options.display == DisplayMode::Window && !options.sizeChosen
                                ? RememberedWindowSize(*settings_, {options.width, options.height})
                                : glm::ivec2(options.width, options.height);
    eng::GpuDeviceResult gpu = eng::GpuDevice::Create(
        {.mode = options.display == DisplayMode::Offscreen ? eng::GpuMode::Offscreen : eng::GpuMode::Window,
         .width = size.x,
         .height = size.y});
    if (!gpu.ok()) {
      error_ = gpu.error;
      noWindow_ = options.display == DisplayMode::Window;
      return;
    }
    gpu_ = std::move(gpu.device);
  }

  physics_ = std::make_unique<eng::PhysicsWorld>();
  scene_ = std::make_unique<eng::Scene>(kSceneSeed);
  scene_->SetService(physics_.get());
  scene_->SetService(urls_.get());
  // Debug keys are for developers and for the automation driver, never for players.
  scene_->input().SetDebugKeysEnabled(options.dev || options.drive);
  // The content catalogue: stages load stickers, stencils, patterns and button sets from it by label.
  // Driven, autoplay and replayed runs step a fixed frame time; what the workers deliver must then
  // depend on the frame count only, so such a run is the same on a fast or a loaded machine. A recorded
  // session is locked too, so its replay sees every delivery in the frame it came in.
  const bool frameLocked =
      options.drive || options.autoplay.has_value() || !options.replayFile.empty() || !options.recordFile.empty();
  catalog_ = std::make_unique<eng::Catalog>(eng::CatalogDesc{.frameLocked = frameLocked});
  eng::RegisterImageKinds(*catalog_);
  RegisterContentKinds(*catalog_);
  catalog_->OpenManifest(root + "/assets/catalog.json");
  catalog_->Attach(*scene_);
  scene_->SetService(catalog_.get());
  // The renderer hooks the Render phase; the painting kit, whose changed tiles must reach their textures
  // before drawing in that phase, is made before it.
  paint_ = std::make_unique<eng::PaintWorld>(
      *scene_, eng::PaintWorldDesc{.settings = settings_.get(), .frameLocked = frameLocked});
  renderer_ =
      std::make_unique<eng::Renderer>(*scene_, eng::RendererDesc{.device = gpu_.get(),
                                                                 .shaderFolder = root + "/assets/shaders",
                                                                 .screenSize = {options.width, options.height}});
  ui_ = std::make_unique<eng::UiSystem>(*scene_, eng::UiSystemDesc{.fontFolder = root + "/assets/fonts"});
  ui_->AttachRenderer(*renderer_);
  // A finger that lands on the interface (a button, a panel) presses it; it drives no gesture.
  scene_->gestures().SetIgnoreFilter([ui = ui_.get()](glm::vec2 p) { return ui->HitTest(p) != nullptr; });
  eng::Settings* settings = settings_.get();
  // The frame's setting changes are committed once, after everything else in the frame.
  scene_->AddPhaseHook(eng::FramePhase::AfterDestroy, [settings] { settings->EndFrame(); });
  scene::BuildWorkshop(*scene_, {.settings = settings_.get(),
                                 .audio = audio_.get(),
                                 .net = net_.get(),
                                 .assetRoot = root,
                                 .dataDir = dataDir,
                                 .shareDir = ShareFolder(dataDir, options)});
}

GameApp::~GameApp() {
  if (g_lastMoments == recorder_.get()) g_lastMoments = nullptr;
  recorder_.reset();
  // The renderer and the interface go before the scene they serve; the scene (whose components may still write
  // settings and release GPU textures) before the device and the store.
  // Bakes still being encoded land in the store before it closes.
  if (paint_ && paint_->store()) paint_->store()->FinishAll();
  if (scene_) scene_->gestures().SetIgnoreFilter(nullptr);
  renderer_.reset();
  ui_.reset();
  paint_.reset();
  scene_.reset();
  catalog_.reset();
  physics_.reset();
  gpu_.reset();
  net_.reset();
  if (settings_) settings_->Save();
}

bool GameApp::StartRecording(const std::string& path, std::string& error, double keepSeconds) {
  const RecordingHeader header{.version = ProgramVersion(),
                               .frameTime = options_.frameTime,
                               .seed = kSceneSeed,
                               .settingsDigest = SettingsDigest(*settings_),
                               .size = renderer_->screenSize()};
  auto recorder = std::make_unique<SessionRecorder>(path, header, keepSeconds);
  if (!recorder->ok()) {
    error = recorder->error();
    return false;
  }
  recorder->Attach(*scene_);
  SessionRecorder* r = recorder.get();
  // After everything else in the frame: the frame's stage change and paint are final by then.
  scene_->AddPhaseHook(eng::FramePhase::AfterDestroy, [this, r] {
    if (recorder_.get() == r) r->EndFrame();
  });
  recorder_ = std::move(recorder);
  return true;
}

void GameApp::KeepLastMoments() {
  const std::string folder = dataDir_ + "/recordings";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::string error;
  if (!StartRecording({}, error, 60.0)) return;
  g_lastMoments = recorder_.get();
  g_lastMomentsPath = folder + "/last-moments.cwrec";
  std::set_terminate([] {
    DumpLastMoments();
    std::abort();
  });
  for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS}) std::signal(sig, OnFatalSignal);
  // F9 writes them on demand: a player's report can carry what happened just before.
  SessionRecorder* r = recorder_.get();
  eng::Scene* scene = scene_.get();
  scene_->AddPhaseHook(eng::FramePhase::Input, [this, r, scene] {
    if (recorder_.get() != r || !scene->input().GetDebugKeyDown("F9")) return;
    const std::string path = g_lastMomentsPath;
    if (r->Dump(path))
      eng::LogInfo("app", "the last 60 s of play are in " + path);
    else
      eng::LogError("app", r->error());
  });
  eng::LogInfo("app", "keeping the last 60 s of input; F9 writes them to " + g_lastMomentsPath);
}

void GameApp::Step() { scene_->Step(options_.frameTime); }

int GameApp::AdvanceRealTime(double seconds) {
  const int steps = pacer_.Advance(seconds);
  for (int i = 0; i < steps; ++i) scene_->Step(pacer_.step());
  return steps;
}

namespace {

// Idle, the game still takes its steps in small batches, well inside the catch-up limit.
constexpr double kIdleStepBatch = 0.1;
// Frames are timed over this many draws to tell whether vsync really holds them to the display.
constexpr int kVsyncSample = 30;

// Whether anything on the screen moves or the player acts: an event, a pointer or finger down, a tween
// running or a particle alive. When none of these holds for a while the window draws only now and then
// (IdleDraws): only slow ambient motion (a breathing customer) is left.
bool ScreenBusy(const PumpResult& events, const eng::Input& input, eng::Scene& scene, const eng::Renderer& renderer) {
  return events.any || events.resized || input.GetMouseButton(0) || input.touchCount() > 0 ||
         scene.tweens().Count() > 0 || renderer.stats().particles > 0;
}

}  // namespace

// The tool is the pointer while the player scrapes, sprays or stirs: no second arrow over the work. (In
// a web page SDL sets the canvas's CSS cursor.)
void GameApp::HidePointerWhileToolHeld() {
  if (!gpu_ || !gpu_->window()) return;
  const eng::Input& input = scene_->input();
  const bool overWork = input.GetMouseButton(0) && !ui_->ControlAt(input.mousePosition());
  if (overWork == cursorHidden_) return;
  SDL_ShowCursor(overWork ? SDL_DISABLE : SDL_ENABLE);
  cursorHidden_ = overWork;
}

namespace {

double Seconds() { return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency()); }

// Sleeps up to `seconds`, waking early when an event arrives (it stays queued for the pump).
void WaitForEventOr(double seconds) {
  const int ms = int(seconds * 1000.0);
  if (ms > 0) SDL_WaitEventTimeout(nullptr, ms);
}

}  // namespace

int GameApp::RunWindow() {
  SDL_Window* window = gpu_ ? gpu_->window() : nullptr;
  if (!window) {
    eng::LogError("app", "no window to run in");
    return 1;
  }
  SDL_StartTextInput();
  WatchX11Window(window);
  // The game takes fixed steps; the window draws once per displayed frame, whatever number of steps
  // the real time called for.
  renderer_->SetDrawEachStep(false);
  const int refresh = gpu_->refreshRate() > 0 ? gpu_->refreshRate() : 60;
  FrameCap cap(gpu_->vsync() ? 0.0 : double(refresh));
  if (!gpu_->vsync())
    eng::LogInfo("app", "no vsync from the driver; frames are capped at " + std::to_string(refresh) + " per second");
  double sampleStart = -1.0;
  int sampled = 0;

  eng::Input& input = scene_->input();
  double last = Seconds();
  IdleDraws idleDraws;
  idleDraws.Note(last, true);
  double reportStart = last;
  int draws = 0, stepsTaken = 0, loops = 0;
  double stepTime = 0.0, drawTime = 0.0;
  for (;;) {
    ++loops;
    const PumpResult events = PumpEvents(window, input);
    if (events.resized) RememberWindowSize(*settings_, window);
    if (events.quit || X11WindowLost()) break;
    if (events.toggleFullscreen) gpu_->SetFullscreen(!gpu_->fullscreen());
    if (SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) {
      // Nothing is shown: draw nothing and let the game wait until the window is back.
      WaitForEventOr(0.25);
      last = Seconds();
      pacer_.Reset();
      continue;
    }
    double now = Seconds();
    const int steps = AdvanceRealTime(now - last);
    last = now;
    stepTime += Seconds() - now;
    stepsTaken += steps;
    if (now - reportStart >= 5.0) {
      eng::LogDebug("frame", std::to_string(draws) + " frames drawn, " + std::to_string(stepsTaken) + " steps in " +
                                 std::to_string(int(std::lround(now - reportStart))) + " s" +
                                 (idleDraws.idle(now) ? " (idle)" : "") + "; " + std::to_string(loops) +
                                 " loops, steps " + std::to_string(int(stepTime * 1000)) + " ms, drawing " +
                                 std::to_string(int(drawTime * 1000)) + " ms");
      loops = 0;
      stepTime = drawTime = 0.0;
      reportStart = now;
      draws = 0;
      stepsTaken = 0;
    }

    HidePointerWhileToolHeld();
    idleDraws.Note(now, ScreenBusy(events, input, *scene_, *renderer_));
    const bool idle = idleDraws.idle(now);
    const double idlePeriod = idleDraws.period(now);
    const bool due = events.resized || idleDraws.Due(now);
    if (steps > 0 && due) {
      if (!idle) {
        const double wait = cap.WaitBefore(now);
        if (wait > 0.0) SDL_Delay(Uint32(wait * 1000.0));
      }
      const double drawStart = Seconds();
      renderer_->RenderFrame();
      now = Seconds();
      drawTime += now - drawStart;
      idleDraws.Drew(now);
      ++draws;
      // A driver that accepts vsync and still returns at once shows up as frames faster than the
      // display: then the cap takes over.
      if (cap.period() == 0.0 && !idle) {
        if (sampleStart < 0.0) sampleStart = now;
        if (++sampled == kVsyncSample) {
          const double interval = (now - sampleStart) / double(kVsyncSample - 1);
          if (interval < 0.9 / double(refresh)) {
            eng::LogInfo("app", "vsync does not hold frames to the display (" + std::to_string(int(1.0 / interval)) +
                                    " per second); capping at " + std::to_string(refresh));
            cap.SetRate(double(refresh));
          }
        }
      }
    }
    if (idle) {  // the vsync check times busy frames only
      sampleStart = -1.0;
      sampled = 0;
    }
    // Wait for the next step (or, idle, the next idle frame); any input wakes the loop at once.
    const double untilStep = pacer_.step() - pacer_.owed();
    const double untilIdleDraw = idleDraws.lastDraw() + idlePeriod - Seconds();
    if (idle)
      WaitForEventOr(std::clamp(untilIdleDraw, untilStep, kIdleStepBatch));
    else if (steps == 0)
      WaitForEventOr(untilStep);
  }
  if (cursorHidden_) SDL_ShowCursor(SDL_ENABLE);
  cursorHidden_ = false;
  if (X11WindowLost()) gpu_->AbandonWindow();
  return 0;
}

bool GameApp::WindowFrame(double now) {
  SDL_Window* window = gpu_ ? gpu_->window() : nullptr;
  eng::Input& input = scene_->input();
  const PumpResult events = PumpEvents(window, input);
  if (window && events.resized) RememberWindowSize(*settings_, window);
  windowFrameDrew_ = false;
  if (events.quit) return false;
  // The page calls this once per animation frame, so the browser paces the frames: the game takes the
  // fixed steps the real time calls for and the frame is drawn at most once.
  renderer_->SetDrawEachStep(false);
  // The first frame leaves half a step owed, so frames a little early or late never tip one frame
  // into no step and the next into two: the wobble would have to reach half a step.
  if (lastTick_ < 0.0) lastTick_ = now - 1.5 * pacer_.step();
  const int steps = AdvanceRealTime(now - lastTick_);
  lastTick_ = now;
  HidePointerWhileToolHeld();
  idleDraws_.Note(now, ScreenBusy(events, input, *scene_, *renderer_));
  // Changing the canvas's size clears its drawing buffer, and the browser shows that buffer: such a
  // frame is drawn whether or not it took a step. Otherwise a frame is drawn when it took a step and the
  // idle rule wants one; a frame that draws nothing leaves the last one on the screen.
  const glm::ivec2 size = renderer_->screenSize();
  const bool cleared = events.resized || size != drawnSize_;
  if (cleared || (steps > 0 && idleDraws_.Due(now))) {
    renderer_->RenderFrame();
    idleDraws_.Drew(now);
    drawnSize_ = size;
    windowFrameDrew_ = true;
  }
  return true;
}

DriverHooks MakeDriverHooks(GameApp& game) {
  DriverHooks hooks;
  eng::Renderer* renderer = &game.renderer();
  hooks.screenshot = [renderer](const std::string& out, std::string& error) {
    if (!renderer->hasGpu()) {
      error = "'screenshot' needs a renderer: start with --offscreen or --window";
      return false;
    }
    return renderer->SaveScreenshot(out, &error);
  };
  eng::UiSystem* ui = &game.ui();
  eng::Scene* scene = &game.scene();
  hooks.pressPoint = [ui](eng::GameObject& o, std::string& error) -> std::optional<glm::vec2> {
    ui->Layout();
    std::optional<glm::vec2> at = ui->ClickPoint(o);
    if (!at) {
      error = "'" + o.Path() + "' is not a shown interface control";
      return std::nullopt;
    }
    // Press only what a player could press: the control must be the one the pointer reaches there.
    eng::GameObject* top = ui->ControlAt(*at);
    if (top != &o) {
      error = "'" + o.Path() + "' is covered by '" + (top ? top->Path() : std::string("nothing pressable")) + "'";
      return std::nullopt;
    }
    return at;
  };
  hooks.texture = [scene](eng::GameObject& o, int slot, const std::string& property, const std::string& out,
                          std::string& error) {
    error = eng::WriteSlotTexturePng(*scene, o.Path(), slot, property, out);
    return error.empty();
  };
  hooks.recording = [&game]() -> nlohmann::json {
    const SessionRecorder* r = game.recorder();
    if (!r) return nullptr;
    return {{"file", r->path()}, {"lines", r->linesWritten()}, {"memoryOnly", r->path().empty()}};
  };
  hooks.locate = [ui, renderer, scene](eng::GameObject& o, std::string& error) -> std::optional<ScreenSpot> {
    ScreenSpot spot;
    spot.screen = renderer->screenSize();
    ui->Layout();
    if (std::optional<glm::vec2> at = ui->ClickPoint(o)) {
      spot.point = *at;
      spot.control = true;
      spot.pressable = ui->ControlAt(*at) == &o;
      return spot;
    }
    const eng::Camera* camera = eng::Camera::Main(*scene);
    if (!camera) {
      error = "'" + o.Path() + "' is not a shown interface element, and there is no main camera to see it";
      return std::nullopt;
    }
    const glm::vec3 p = camera->WorldToScreenPoint(o.transform().position());
    if (p.z <= 0.0f) {
      error = "'" + o.Path() + "' is behind the camera";
      return std::nullopt;
    }
    spot.point = {p.x, p.y};
    return spot;
  };
  eng::PaintWorld* paint = &game.paint();
  hooks.beforeSettings = [paint] {
    if (paint->store()) paint->store()->FinishAll();
  };
  return hooks;
}

int RunGame(const Options& options) {
  if (options.where) return PrintWhere(options);
  if (options.checkWindow) {
    std::string why;
    if (eng::WindowDisplayAvailable(why)) return 0;
    std::fprintf(stderr, "workshop: %s\n", why.c_str());
    return 4;
  }
  if (!options.replayFile.empty()) return RunReplay(options);
  // The built-in player chooses its own display (headless, or offscreen for screenshots).
  if (options.autoplay) return RunAutoplay(options);
  if (!options.drive && options.display != DisplayMode::Window) {
    std::fprintf(stderr,
                 "workshop: --offscreen and --headless have no player of their own: add --drive (commands on "
                 "standard input) or --autoplay N (the built-in player)\n");
    return 2;
  }
  GameApp game(options);
  if (!game.ok()) {
    std::fprintf(stderr, "workshop: %s\n", game.error().c_str());
    if (!game.noWindow()) return 2;
    std::fprintf(stderr,
                 "workshop: without a display, 'workshop --autoplay 3' plays three customers headless "
                 "(add --shots DIR for screenshots), and 'workshop --drive' takes commands\n");
    return 4;
  }
  if (!options.recordFile.empty()) {
    std::string error;
    if (!game.StartRecording(options.recordFile, error)) {
      std::fprintf(stderr, "workshop: %s\n", error.c_str());
      return 2;
    }
  } else if (options.dev && options.display == DisplayMode::Window && !options.drive) {
    game.KeepLastMoments();
  }
  if (options.drive) {
    Driver driver(game.scene(), game.settings(), options.frameTime, MakeDriverHooks(game));
    return RunDriverLoop(driver);
  }
  return game.RunWindow();
}

}  // namespace app
