#pragma once
// The real workshop, as the program builds it, headless on a fixed frame time.
#include "engine/platform/settings.h"
#include "support/headless_game.h"

class WorkshopTest : public HeadlessGameTest {
 protected:
  eng::Settings& settings() { return game_->settings(); }
};
