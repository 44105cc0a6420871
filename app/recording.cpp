/*
 * Turns a session's input, size changes and stage changes into text lines, and reads such lines
 * back, checking them before they drive a game. SessionRecorder gets events through the scene's
 * input observer and makes a line of each, bound either for the open file or for a memory window.
 * ReadRecording parses the same line forms into items, which SessionReplay walks with two cursors,
 * one feeding input before a frame and one checking after it. Recorder and replay both detect
 * stage changes through StageCheckpoint, so their checkpoints are built alike. Attach comes before
 * the first frame, and EndFrame after each one.
 */
#include "app/recording.h"

#include "app/workshop_version.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "content/user_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/paint/paint_world.h"
#include "engine/paint/paintable_texture.h"
#include "engine/platform/settings.h"
#include "game/game_manager.h"

namespace app {
namespace {

// Limits of what a recording can hold: a side of a screen, and a frame number (about 12 days at 60
// frames a second), past which a replay would run practically for ever.
constexpr int kMaxRecordedSide = 16384;
constexpr uint64_t kMaxRecordedFrames = uint64_t(1) << 26;

// A 64-bit digest (FNV-1a over 64-bit words, then a final mix): enough to tell two runs apart, and
// cheap enough to take over every paint surface at each stage change.
class Digest {
 public:
  // Takes eight bytes at a time, then one closing word for the rest. Eleven bytes give one full
  // word and a tail of three bytes with the count 3 in its top byte, so trailing zero bytes still
  // change the result. The closing word is added even when nothing is left over.
  void Add(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (n >= 8) {
      // Copying through memcpy lets the data start at any address; reading it through a uint64_t
      // pointer would need alignment.
      uint64_t w;
      std::memcpy(&w, p, 8);
      Word(w);
      p += 8;
      n -= 8;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, p, n);
    Word(tail ^ (uint64_t(n) << 56));
  }
  // The length goes in after the bytes and marks where one string ends, so moving a character from
  // a key to its value changes the digest.
  void Add(const std::string& s) {
    Add(s.data(), s.size());
    Word(s.size());
  }
  // Mixes a copy of the state, so reading the digest does not disturb it. Multiplying carries a
  // change only towards higher bits; the shifts bring it back down to the low ones. The text is
  // always 16 digits, padded with zeros, and the buffer has one more place for the terminator.
  std::string Hex() const {
    uint64_t h = h_;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016" PRIx64, h);
    return buf;
  }

 private:
  // The multiply after each xor makes the order of the words count, which is why callers sort
  // their data before adding it.
  void Word(uint64_t w) {
    h_ ^= w;
    h_ *= 0x100000001b3ull;
  }
  uint64_t h_ = 0xcbf29ce484222325ull;
};

// Writes two lowercase digits a byte, so "A" (0x41) becomes "41". Spaces and line breaks in the
// text thus cannot split a field or a line of the recording. The loop variable is unsigned because
// a negative char would index before the start of the digits.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Reverses Hex: "41" gives 4 * 16 + 1 = 65, the letter A. Only what Hex writes is accepted, so an
// odd length, a capital A to F or any other character gives nullopt rather than a partial text.
std::optional<std::string> Unhex(const std::string& hex) {
  if (hex.size() % 2) return std::nullopt;
  std::string out;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int a = nibble(hex[i]), b = nibble(hex[i + 1]);
    if (a < 0 || b < 0) return std::nullopt;
    out += char(a * 16 + b);
  }
  return out;
}

const char* TouchLetter(eng::Input::TouchAction a) {
  switch (a) {
    case eng::Input::TouchAction::Down: return "d";
    case eng::Input::TouchAction::Move: return "m";
    case eng::Input::TouchAction::Up: return "u";
    case eng::Input::TouchAction::Cancel: return "c";
  }
  // Reached only by a value outside the enum, which is then written as a cancel.
  return "c";
}

std::string Num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", double(v));  // nine digits give a float back exactly
  return buf;
}

// Builds the line without its line break; ReadRecording must accept each form written here, so a
// change to one needs the other. Button 0 pressed in frame 120 gives "120 b 0 1". Text has no
// pressed flag, and a wheel event stores its amount in pos.x.
std::string EventLine(uint64_t frame, const eng::InputEvent& e) {
  using T = eng::InputEvent::Type;
  std::string f = std::to_string(frame) + " ";
  switch (e.type) {
    case T::Move: return f + "m " + Num(e.pos.x) + " " + Num(e.pos.y);
    case T::Button: return f + "b " + std::to_string(e.code) + (e.down ? " 1" : " 0");
    case T::Touch:
      return f + "t " + std::to_string(e.code) + " " + TouchLetter(e.touchAction) + " " + Num(e.pos.x) + " " +
             Num(e.pos.y);
    case T::Key: return f + "k " + Hex(e.text) + (e.down ? " 1" : " 0");
    case T::Text: return f + "x " + Hex(e.text);
    case T::Wheel: return f + "w " + Num(e.pos.x);
  }
  // The reader knows no kind "?", so an event type left out of the switch makes the file fail to
  // load instead of being dropped silently.
  return f + "?";
}

}  // namespace

std::string ProgramVersion() { return WORKSHOP_VERSION; }

std::string SettingsDigest(const eng::Settings& settings) {
  auto all = settings.All();
  // Sorting the copy makes the digest depend on the settings' contents and not on the order in
  // which they are returned.
  std::sort(all.begin(), all.end());
  Digest d;
  for (const auto& [key, value] : all) {
    d.Add(key);
    d.Add(value);
  }
  return d.Hex();
}

std::string PaintDigest(eng::Scene& scene) {
  auto* world = scene.GetService<eng::PaintWorld>();
  if (!world) return "none";
  std::vector<std::pair<std::string, const eng::PaintSurface*>> surfaces;
  for (eng::PaintableTexture* p : world->active()) {
    // The property name tells apart several surfaces on one object, whose path would be the same.
    // Textures without a surface yet are left out.
    if (p->surface()) surfaces.emplace_back(p->gameObject().Path() + "#" + p->slot().property, p->surface());
  }
  std::sort(surfaces.begin(), surfaces.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  Digest d;
  for (const auto& [name, surface] : surfaces) {
    d.Add(name);
    const eng::Image& img = surface->image();
    // Width and height are hashed too, since a 2 by 8 and an 8 by 2 image could hold the same run
    // of pixels.
    d.Add(&img.width, sizeof img.width);
    d.Add(&img.height, sizeof img.height);
    d.Add(img.pixels.data(), img.pixels.size() * sizeof img.pixels[0]);
  }
  return d.Hex();
}

// Compares for difference, not for a higher number, so going back to an earlier stage also counts.
// Without a game manager `last` stays as it was, and the change is reported once the manager
// exists. The costly paint digest is taken only after the early returns.
std::optional<Checkpoint> StageCheckpoint(eng::Scene& scene, int& last) {
  const game::GameManager* gm = game::GameManager::instance;
  if (!gm) return std::nullopt;
  const int stage = gm->currentStageIndex();
  if (stage == last) return std::nullopt;
  last = stage;
  return Checkpoint{.frame = scene.time().frameCount,
                    .stage = stage,
                    .coins = UserManager::instance ? UserManager::instance->data.money : 0,
                    .paintDigest = PaintDigest(scene)};
}

// --- recording ---

SessionRecorder::SessionRecorder(std::string path, const RecordingHeader& header, double keepSeconds)
    : path_(std::move(path)), header_(header), keepSeconds_(keepSeconds) {
  // In this mode file_ stays null, which is what makes EndFrame and Finish skip their file work.
  if (keepSeconds_ > 0.0) return;  // kept in memory until Dump
  file_ = std::fopen(path_.c_str(), "wb");
  if (!file_) {
    error_ = "cannot write the recording '" + path_ + "': " + std::strerror(errno);
    return;
  }
  nlohmann::ordered_json h = {{"version", header_.version},
                              {"frameTime", header_.frameTime},
                              {"seed", header_.seed},
                              {"settings", header_.settingsDigest},
                              {"size", {header_.size.x, header_.size.y}}};
  std::fprintf(file_, "CWREC %d\n%s\n", kRecordingFormat, h.dump().c_str());
  // Puts the header on disk before the first frame, so even a run that dies at once leaves a
  // readable start.
  std::fflush(file_);
}

SessionRecorder::~SessionRecorder() { Finish(); }

void SessionRecorder::Attach(eng::Scene& scene) {
  scene_ = &scene;
  // -1 stands for no stage seen, so the first stage with an index of 0 or more gets a checkpoint
  // of its own.
  lastStage_ = -1;
  // The observer holds `this` and reads the frame count when the event arrives, so it must be
  // removed before the recorder goes; Finish does that.
  scene.input().SetEventObserver([this](const eng::InputEvent& e) { Line(EventLine(scene_->time().frameCount, e)); });
}

// Counts every line handed in, including those a memory window drops later; the header and the end
// mark do not pass through here.
void SessionRecorder::Line(const std::string& text) {
  ++lines_;
  if (keepSeconds_ > 0.0) {
    const uint64_t frame = scene_ ? scene_->time().frameCount : 0;
    window_.emplace_back(frame, text);
    // With 10 seconds kept and a frame time of 0.5, keepFrames is 20. At frame 100 lines from
    // frame 79 and before are dropped, while those from frame 80 stay. Old lines go only when a
    // new one arrives.
    const auto keepFrames = uint64_t(keepSeconds_ / header_.frameTime);
    while (!window_.empty() && window_.front().first + keepFrames < frame) window_.pop_front();
    return;
  }
  if (!file_) return;
  std::fputs(text.c_str(), file_);
  std::fputc('\n', file_);
}

void SessionRecorder::EndFrame() {
  if (!scene_) return;
  if (auto cp = StageCheckpoint(*scene_, lastStage_)) {
    Line(std::to_string(cp->frame) + " c " + std::to_string(cp->stage) + " " + std::to_string(cp->coins) + " " +
         cp->paintDigest);
  }
  if (file_) std::fflush(file_);
}

void SessionRecorder::RecordSize(glm::ivec2 size) {
  const uint64_t frame = scene_ ? scene_->time().frameCount + 1 : 0;  // takes effect in the next frame
  Line(std::to_string(frame) + " s " + std::to_string(size.x) + " " + std::to_string(size.y));
}

// Runs once, however often it is called, since the destructor calls it again. It uses the scene to
// remove the observer and read the last frame, so an attached scene must still be alive. The kept
// window is left alone.
void SessionRecorder::Finish() {
  if (finished_) return;
  finished_ = true;
  if (scene_) scene_->input().SetEventObserver({});
  if (file_) {
    std::fprintf(file_, "%llu e\n", (unsigned long long)(scene_ ? scene_->time().frameCount : 0));
    std::fclose(file_);
    file_ = nullptr;
  }
}

// Leaves the window and the observer in place, so it can be called again later and then writes the
// newer lines. A path that cannot be opened sets error_, after which ok() is false.
bool SessionRecorder::Dump(const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    error_ = "cannot write the recording '" + path + "'";
    return false;
  }
  // A window starts mid-session: its header says so with an empty settings digest, and the replay of
  // such a file is for reading, not for playing back.
  nlohmann::ordered_json h = {{"version", header_.version},
                              {"frameTime", header_.frameTime},
                              {"seed", header_.seed},
                              {"settings", ""},
                              {"size", {header_.size.x, header_.size.y}},
                              {"window", true}};
  out << "CWREC " << kRecordingFormat << "\n" << h.dump() << "\n";
  for (const auto& [frame, line] : window_) out << line << "\n";
  out << (scene_ ? scene_->time().frameCount : 0) << " e\n";
  return bool(out);
}

// --- reading ---

std::optional<Recording> ReadRecording(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open the recording '" + path + "'";
    return std::nullopt;
  }
  std::string line;
  // The file is read in binary, so the line must match exactly; one saved with carriage returns is
  // refused here.
  if (!std::getline(in, line) || line != "CWREC " + std::to_string(kRecordingFormat)) {
    error = "'" + path + "' is not a recording of format " + std::to_string(kRecordingFormat);
    return std::nullopt;
  }
  Recording rec;
  if (!std::getline(in, line)) {
    error = "'" + path + "' has no header";
    return std::nullopt;
  }
  // With exceptions off, broken JSON yields a value that is not an object, which the next test
  // refuses.
  const nlohmann::json h = nlohmann::json::parse(line, nullptr, false);
  // The order of the tests matters: value() throws on anything but an object, and reading "size"
  // from a const object is only allowed once contains() has found it.
  if (!h.is_object() || !h.value("version", nlohmann::json()).is_string() ||
      !h.value("frameTime", nlohmann::json()).is_number() || !h.value("seed", nlohmann::json()).is_number_integer() ||
      !h.value("settings", nlohmann::json()).is_string() || !h.contains("size") || !h["size"].is_array() ||
      h["size"].size() != 2 || !h["size"][0].is_number_integer() || !h["size"][1].is_number_integer()) {
    error = "'" + path + "': the header is damaged";
    return std::nullopt;
  }
  if (h.value("window", false)) {
    error = "'" + path + "' holds the last moments of a session, which starts mid-way and cannot be played back";
    return std::nullopt;
  }
  // What a recorder can have written: the frame time of --frame-time and a screen a window can have. A
  // frame time of 0 would stop the replay's clock, and a huge screen would be allocated.
  const double frameTime = h["frameTime"].get<double>();
  const int width = h["size"][0].get<int>(), height = h["size"][1].get<int>();
  if (!(frameTime > 0.0 && frameTime <= 1.0) || width < 1 || height < 1 || width > kMaxRecordedSide ||
      height > kMaxRecordedSide) {
    error = "'" + path + "': the header's frame time or screen size is out of range";
    return std::nullopt;
  }
  rec.header = {.version = h["version"],
                .frameTime = h["frameTime"],
                .seed = h["seed"],
                .settingsDigest = h["settings"],
                .size = {width, height}};
  int lineNo = 2;
  uint64_t lastFrame = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    std::istringstream ls(line);
    RecordedFrameItem item;
    std::string kind;
    auto bad = [&](const char* why) {
      error = "'" + path + "' line " + std::to_string(lineNo) + ": " + why;
      return std::nullopt;
    };
    if (!(ls >> item.frame >> kind)) return bad("no frame and kind");
    // Feed and Check only move forward through the items, so the frames must never fall. Equal
    // frames are fine: one frame can hold many events.
    if (item.frame < lastFrame) return bad("frames go backwards");
    // A negative number is read as a huge unsigned one and is refused here too.
    if (item.frame > kMaxRecordedFrames) return bad("the frame number is past any session's length");
    lastFrame = item.frame;
    eng::InputEvent e;
    using T = eng::InputEvent::Type;
    if (kind == "m") {
      e.type = T::Move;
      if (!(ls >> e.pos.x >> e.pos.y)) return bad("a pointer move needs x and y");
    } else if (kind == "b") {
      int down = 0;
      e.type = T::Button;
      if (!(ls >> e.code >> down) || e.code < 0 || e.code > 7) return bad("a button needs its number and 0/1");
      e.down = down != 0;
    } else if (kind == "t") {
      std::string action;
      e.type = T::Touch;
      if (!(ls >> e.code >> action >> e.pos.x >> e.pos.y)) return bad("a touch needs id, action, x and y");
      if (action == "d")
        e.touchAction = eng::Input::TouchAction::Down;
      else if (action == "m")
        e.touchAction = eng::Input::TouchAction::Move;
      else if (action == "u")
        e.touchAction = eng::Input::TouchAction::Up;
      else if (action == "c")
        e.touchAction = eng::Input::TouchAction::Cancel;
      else
        return bad("unknown touch action");
    } else if (kind == "k" || kind == "x") {
      std::string hex;
      int down = 0;
      e.type = kind == "k" ? T::Key : T::Text;
      if (!(ls >> hex) || (kind == "k" && !(ls >> down))) return bad("a key or text needs its hex text");
      auto text = Unhex(hex);
      if (!text) return bad("the text is not hex");
      e.text = *text;
      e.down = down != 0;
    } else if (kind == "w") {
      e.type = T::Wheel;
      if (!(ls >> e.pos.x)) return bad("a wheel needs its notches");
    } else if (kind == "s") {
      // Sides start at 1, which leaves a zero size free to mean that the item holds no size
      // change.
      if (!(ls >> item.size.x >> item.size.y) || item.size.x < 1 || item.size.y < 1 || item.size.x > kMaxRecordedSide ||
          item.size.y > kMaxRecordedSide)
        return bad("a size needs w and h");
    } else if (kind == "c") {
      Checkpoint cp;
      cp.frame = item.frame;
      if (!(ls >> cp.stage >> cp.coins >> cp.paintDigest)) return bad("a checkpoint needs stage, coins and digest");
      item.checkpoint = cp;
    } else if (kind == "e") {
      item.end = true;
      rec.complete = true;
    } else {
      return bad("unknown kind");
    }
    // Other kinds leave the event empty, so Feed does not pass a blank one to the input.
    if (kind == "m" || kind == "b" || kind == "t" || kind == "k" || kind == "x" || kind == "w") item.event = e;
    rec.items.push_back(std::move(item));
  }
  // The end mark counts as well, so a replay also runs the quiet frames after the last input. With
  // no records this is 0.
  rec.lastFrame = lastFrame;
  return rec;
}

// --- replay ---

void SessionReplay::Feed(uint64_t frame, eng::Input& input, const std::function<void(glm::ivec2)>& onSize) {
  // A size recorded after frame 9 carries frame 10, so it is applied here just before frame 10
  // runs.
  while (next_ < rec_.items.size() && rec_.items[next_].frame <= frame) {
    const RecordedFrameItem& item = rec_.items[next_++];
    if (item.frame < frame) continue;  // a checkpoint or end mark of a frame already run
    if (item.event) input.Feed(*item.event);
    if (item.size.x > 0 && onSize) onSize(item.size);
  }
}

// Must be called after every frame, since lastStage_ follows the game only through these calls. It
// has its own cursor because Feed has already gone past this frame's items.
std::string SessionReplay::Check(uint64_t frame, eng::Scene& scene) {
  const std::optional<Checkpoint> now = StageCheckpoint(scene, lastStage_);
  std::optional<Checkpoint> recorded;
  while (nextCheck_ < rec_.items.size() && rec_.items[nextCheck_].frame <= frame) {
    const RecordedFrameItem& item = rec_.items[nextCheck_++];
    if (item.checkpoint && item.frame == frame) recorded = item.checkpoint;
  }
  auto describe = [](const Checkpoint& c) {
    return "stage " + std::to_string(c.stage) + " with " + std::to_string(c.coins) + " coins, paint " + c.paintDigest;
  };
  if (!now && !recorded) return {};
  if (now && !recorded)
    return "frame " + std::to_string(frame) + ": the replay reached " + describe(*now) +
           ", the recording had no stage change there";
  if (!now && recorded)
    return "frame " + std::to_string(frame) + ": the recording reached " + describe(*recorded) +
           ", the replay did not change stage there";
  // The frame is compared along with stage, coins and paint. `now` carries the scene's own count,
  // so the caller's frame number has to keep step with it.
  if (!(*now == *recorded)) {
    return "frame " + std::to_string(frame) + ": recorded " + describe(*recorded) + ", replayed " + describe(*now);
  }
  ++matched_;
  return {};
}

}  // namespace app
