#pragma once
// The interface service of a scene: knows the screen (size in pixels, pixel density), keeps the
// canvases, and in the Interface frame phase lays every element out, hit-tests the pointer in draw
// order and delivers clicks and typing. It hands the renderer the frame's quads (as an overlay source
// asked at draw time, so screenshots show the current interface) and builds them headless on request.
// Draw order: canvases by ascending sort order, then depth first through the hierarchy, a parent
// before its children and earlier siblings before later ones; the pointer hits the topmost graphic.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/handle.h"
#include "engine/render/quad_batch.h"
#include "engine/ui/rect_transform.h"

namespace eng {

class Canvas;
class Font;
class GameObject;
class Graphic;
class InputField;
class Renderer;
class Scene;
class Selectable;

struct UiSystemDesc {
  glm::ivec2 screenSize{0, 0};  // pixels; 0 = follow the renderer, or 1280 × 720 without one
  float dpi = 96.0f;            // pixel density, for canvases of constant physical size
  std::string fontFolder = "assets/fonts";
  std::string defaultFont = "Quicksand-Bold.ttf";  // in fontFolder
};

class UiSystem {
 public:
  // Registers itself as the scene's UiSystem service and hooks the Interface phase. `scene` must
  // outlive it; destroyed first, it unregisters and its hooks go quiet.
  UiSystem(Scene& scene, const UiSystemDesc& desc = {});
  ~UiSystem();
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  // The app sets the screen when the window opens or changes; the next layout uses it.
  void SetScreen(glm::ivec2 sizePixels, float dpi);
  glm::ivec2 screenSize() const { return screen_; }
  float dpi() const { return dpi_; }

  // Hands the interface quads to `renderer` at every draw (done at once when the scene already has a
  // Renderer service, else at the first frame that finds one). A renderer that goes away first (it
  // unregisters its service) is dropped at the next layout.
  void AttachRenderer(Renderer& renderer);

  // A font from the font folder (or a path with a '/'), loaded once; null and one log line if missing.
  std::shared_ptr<Font> LoadFont(const std::string& fileName);
  // The default font; when its file is missing, any other font in the folder, with a log line; null
  // (text is not drawn) when there is none.
  const std::shared_ptr<Font>& defaultFont();

  // Fits the canvases to the screen and lays out every element.
  void Layout();
  // The Interface phase: layout, hover and press states, clicks (press and release over the same
  // control), focus and typing. Listeners run after hit-testing, outside any iteration.
  void ProcessEvents();
  // Lays out and appends this frame's quads to `out`, in draw order.
  void BuildQuads(QuadBatch& out);

  // The topmost raycast target under `screenPoint` (pixels), or null.
  GameObject* HitTest(glm::vec2 screenPoint);
  // The control (button, input field) a press at `screenPoint` would go to, or null.
  GameObject* ControlAt(glm::vec2 screenPoint);
  // Where to press `object` (a control or any element): the centre of its screen rectangle, laid out
  // now. Empty when it is not shown on an active canvas.
  std::optional<glm::vec2> ClickPoint(GameObject& object);
  // The screen rectangle (pixels, origin bottom left) of `object`, laid out now; empty when it is not
  // shown on an active canvas.
  std::optional<UiRect> ScreenRect(GameObject& object);

  // The screen rectangles (pixels), laid out now, of what the player sees or presses on the canvases
  // shown now: every element that draws (with some opacity) and every control, leaving out modal
  // canvases (they come and go over everything) and the canvas `except` (the asker's own).
  std::vector<UiRect> Occupied(const GameObject* except);

  // Whether the pointer was over an interface graphic in the last Interface phase.
  bool pointerOverUi() const { return pointerOverUi_; }
  // Whether a modal canvas is shown now (it blocks everything below it, the game included).
  bool modalShown() const;
  // The focused input field, or null; while there is one the app should have text input on.
  InputField* focusedField() const;
  bool wantsTextInput() const { return focusedField() != nullptr; }
  // Moves the focus (null: none); the field losing it gets its end-edit call.
  void Focus(InputField* field);

  // Canvases register while enabled.
  void RegisterCanvas(Canvas& canvas);
  void UnregisterCanvas(Canvas& canvas);
  size_t canvasCount() const { return canvases_.size(); }

 private:
  struct Node {
    GameObject* object = nullptr;
    Selectable* control = nullptr;
    int parent = -1;
    uint32_t firstGraphic = 0, graphicCount = 0;
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    float canvasScale = 1.0f;
    glm::vec2 pivot{0.0f}, scale{1.0f};
    UiRect screen;
  };
  struct GroupState {
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
  };

  void Walk();
  void Visit(GameObject& object, const UiRect& parentRect, int parent, GroupState group, float canvasScale,
             glm::vec2 parentScale, bool root);
  int HitNode(glm::vec2 p) const;
  // The node of the control that takes a press on node `hit`, or -1.
  int ControlNode(int hit) const;
  bool NodeInteractable(int node) const;
  Selectable* Resolve(ObjectHandle h) const;

  Scene& scene_;
  UiSystemDesc desc_;
  glm::ivec2 screen_{1280, 720};
  float dpi_ = 96.0f;
  bool followRenderer_ = true;
  Renderer* renderer_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  std::vector<Canvas*> canvases_;
  std::vector<Canvas*> sorted_;
  std::vector<Node> nodes_;
  std::vector<Graphic*> graphics_;
  int modalFloor_ = 0;  // the first node the pointer can hit: the topmost modal canvas's root, or 0

  ObjectHandle pressed_;  // the control a press went down on, until the release
  ObjectHandle focused_;  // the focused input field's object
  bool pointerOverUi_ = false;

  std::unordered_map<std::string, std::shared_ptr<Font>> fonts_;
  std::shared_ptr<Font> defaultFont_;
  bool defaultFontTried_ = false;
};

}  // namespace eng
