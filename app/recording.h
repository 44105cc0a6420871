#pragma once
// Recording a session and playing it back. A recording holds every input event the game read, with
// the frame it took effect in, plus what the run started from (program version, frame time, random
// seed, screen size, a digest of the stored settings), so a replay on the same build from the same
// settings gives the same game frame for frame. It also carries checkpoints — the frame of every stage
// change, the coin balance and a digest of every paint surface there — which the replay compares as it
// goes.
//
// The file is text, one record a line, written as the run goes and flushed every frame, so a crash
// keeps everything up to the frame before it:
//   CWREC 1
//   {"version":...,"frameTime":...,"seed":...,"settings":"<sha-256>","size":[w,h]}
//   <frame> <kind> <fields>      kinds: m x y | b button 0/1 | t id d/m/u/c x y | k name 0/1 |
//                                       x hex-utf8 | w notches | s w h | c stage coins digest | e
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/input/input.h"

namespace eng {
class Scene;
class Settings;
}  // namespace eng

namespace app {

inline constexpr int kRecordingFormat = 1;

// The program version a recording is tied to: the release number and the source revision it was built
// from.
std::string ProgramVersion();

// SHA-256 (hex) of every stored setting, key and value, in key order.
std::string SettingsDigest(const eng::Settings& settings);

// SHA-256 (hex) over every active paint surface's pixels, in object path order, so that two runs that
// painted the same texels give the same text.
std::string PaintDigest(eng::Scene& scene);

struct RecordingHeader {
  std::string version;
  double frameTime = 1.0 / 60.0;
  uint64_t seed = 1;
  std::string settingsDigest;
  glm::ivec2 size{1280, 720};
};

// One checkpoint: what the game looked like when a stage began.
struct Checkpoint {
  uint64_t frame = 0;
  int stage = 0;
  int coins = 0;
  std::string paintDigest;
  bool operator==(const Checkpoint&) const = default;
};

// One recorded line: an input event or a checkpoint, at its frame.
struct RecordedFrameItem {
  uint64_t frame = 0;
  std::optional<eng::InputEvent> event;
  std::optional<Checkpoint> checkpoint;
  glm::ivec2 size{0, 0};  // a window size change when not zero
  bool end = false;
};

// Writes a recording as the session runs. Attach() hooks the scene's input and the game's stage changes;
// the recorder must outlive neither the scene nor the settings... it detaches in its destructor.
class SessionRecorder {
 public:
  // Opens `path` for writing; error() tells why not. `keepSeconds` > 0 keeps only the last that many
  // seconds in memory instead, written by Dump() (a player's report of what happened before a fault).
  SessionRecorder(std::string path, const RecordingHeader& header, double keepSeconds = 0.0);
  ~SessionRecorder();
  SessionRecorder(const SessionRecorder&) = delete;
  SessionRecorder& operator=(const SessionRecorder&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // Starts listening to the scene's input events and stage changes.
  void Attach(eng::Scene& scene);
  // Called after every frame: writes the checkpoint if a stage began, flushes the frame's lines.
  void EndFrame();
  void RecordSize(glm::ivec2 size);
  // Writes the end mark and closes the file (also done by the destructor).
  void Finish();
  // With a memory window: writes the header and the kept lines to `path`; false with error() on failure.
  bool Dump(const std::string& path);

  size_t linesWritten() const { return lines_; }
  const std::string& path() const { return path_; }

 private:
  void Line(const std::string& text);

  std::string path_;
  std::string error_;
  RecordingHeader header_;
  std::FILE* file_ = nullptr;
  double keepSeconds_ = 0.0;
  std::deque<std::pair<uint64_t, std::string>> window_;  // (frame, line) when keeping a memory window
  eng::Scene* scene_ = nullptr;
  int lastStage_ = -1;
  size_t lines_ = 0;
  bool finished_ = false;
};

// A recording read back.
struct Recording {
  RecordingHeader header;
  std::vector<RecordedFrameItem> items;  // in frame order
  uint64_t lastFrame = 0;
  bool complete = false;  // the end mark was there (the run was not cut short)
};

// Reads a recording; an error text when it is not one or is damaged (the line is named).
std::optional<Recording> ReadRecording(const std::string& path, std::string& error);

// Plays a recording back into `scene`: Feed(frame) hands the events of that frame to the input before
// the frame runs; Check(frame) compares the game with the checkpoints of that frame after it ran.
class SessionReplay {
 public:
  explicit SessionReplay(const Recording& recording) : rec_(recording) {}
  // Feeds the input events recorded for `frame`; size changes go to `onSize`.
  void Feed(uint64_t frame, eng::Input& input, const std::function<void(glm::ivec2)>& onSize);
  // After `frame` ran: the checkpoint recorded there compared with the game; a text naming the first
  // difference, or empty.
  std::string Check(uint64_t frame, eng::Scene& scene);
  int checkpointsMatched() const { return matched_; }

 private:
  const Recording& rec_;
  size_t next_ = 0;       // next item to feed
  size_t nextCheck_ = 0;  // next item to check
  int lastStage_ = -1;
  int matched_ = 0;
};

// The checkpoint the game is at now, when a stage began this frame (stage index differs from `last`).
std::optional<Checkpoint> StageCheckpoint(eng::Scene& scene, int& last);

}  // namespace app
