#pragma once
// `workshop --replay FILE`: plays a recording back frame for frame, headless or offscreen, from the
// same starting settings, checking every stage change against the recording's checkpoints.
#include <string>

#include <nlohmann/json.hpp>

#include "app/options.h"

namespace app {

// The outcome of a replay: "ok", the frames run, the checkpoints matched, the coins at the end, and
// the first difference ("error") when the replay went another way or could not start.
nlohmann::ordered_json ReplayRecording(const Options& options);

// Runs the replay the options ask for, prints its outcome as JSON and returns the exit code.
int RunReplay(const Options& options);

}  // namespace app
