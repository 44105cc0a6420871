#pragma once
// The two interface sounds every stage shares: the click and the completion ("done") sound.
#include "engine/core/component.h"

namespace eng {
class AudioSource;
}

namespace game {

class AudioManager : public eng::Component {
 public:
  // Published before the component's first frame (at start, not at creation).
  static AudioManager* instance;

  eng::AudioSource* clickSource = nullptr;
  eng::AudioSource* sfxSource = nullptr;

  // Plays the click from the beginning (a click still playing starts over).
  void PlayClickSound();
  // Plays the completion sound the same way.
  void PlayDoneSound();

 protected:
  void OnStart() override { instance = this; }
  void OnDestroy() override {
    if (instance == this) instance = nullptr;
  }
};

}  // namespace game
