#pragma once
// The rating pop-up: five stars lit up to the one tapped; the fifth opens the game's page in the app
// store, a lower one plays "SmallOpen", which brings up the feedback field. The send and close buttons
// both close it with a clip ("Close 1" while the field is hidden, "Close 2" once it is shown) and hide
// it when the clip has run. Each showing starts from unlit stars and plays the opening clip. The
// rating and the typed text are kept nowhere.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/ui_image.h"

namespace eng {
class ClipPlayer;
class InputField;
}  // namespace eng

namespace screens {

class RatePanel : public eng::Component {
 public:
  static constexpr const char* kSmallOpen = "SmallOpen";
  static constexpr const char* kClose1 = "Close 1";
  static constexpr const char* kClose2 = "Close 2";
  // The store page is this prefix followed by the application identifier.
  static constexpr const char* kStorePrefix = "market://details?id=";

  // --- scene settings ---
  std::vector<eng::UiImage*> stars;  // in order; star button i passes i
  eng::Sprite starSelected;
  eng::Sprite starDeselected;
  // The feedback field; only the opacity of the group on its object is read (none: fully shown).
  eng::InputField* input = nullptr;
  // Plays the default (opening) clip, "SmallOpen", "Close 1" and "Close 2".
  eng::ClipPlayer* animation = nullptr;
  // The application identifier from the deployment settings; empty: the fifth star opens nothing.
  std::string applicationId;

  // A star was tapped, 0 for the first.
  void ClickedStar(int star);
  // The send button; closes the pop-up like Close.
  void Rate();
  // The close button.
  void Close();

  // The store page address for the application identifier (empty without one).
  std::string StoreUrl() const;
  // The opacity of the feedback field's group, 0 … 1.
  float FieldOpacity() const;

 protected:
  void OnEnable() override;

 private:
  void PaintStars(int lit);  // lights stars 0 … lit (none for lit < 0)
  eng::Routine CloseRoutine(std::string clip);
};

}  // namespace screens
