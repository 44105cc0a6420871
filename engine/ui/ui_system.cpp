/*
 * Lays out the shown canvases, routes pointer and keyboard input to their controls and produces
 * the quads to draw. Walk is the base of it all: it flattens the object trees into nodes_, parents
 * before children and lower canvases before higher ones, with each node's graphics as a slice of
 * graphics_. Drawing reads that list forwards and hit-testing backwards, so what is drawn last is
 * hit first. The lists hold plain pointers into the scene, so events, drawing and queries each
 * walk again before they read them. What must last between frames, the focused and the pressed
 * control, is kept as object handles.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/grid_layout.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"

namespace eng {

UiSystem::UiSystem(Scene& scene, const UiSystemDesc& desc) : scene_(scene), desc_(desc), dpi_(desc.dpi) {
  // A positive size given here stays fixed; otherwise Walk copies the renderer's size each time.
  if (desc.screenSize.x > 0 && desc.screenSize.y > 0) {
    screen_ = desc.screenSize;
    followRenderer_ = false;
  }
  scene_.SetService<UiSystem>(this);
  // The hook stays with the scene, so it holds a weak pointer that expires together with this
  // system and then does nothing.
  std::weak_ptr<bool> alive = alive_;
  scene_.AddPhaseHook(FramePhase::Interface, [this, alive] {
    if (alive.lock()) ProcessEvents();
  });
  // Canvases enabled before this system existed did not find it; pick them up now.
  scene_.ForEachObject([this](GameObject& o) {
    if (auto* c = o.GetComponent<Canvas>(); c && c->isActiveAndEnabled()) RegisterCanvas(*c);
  });
  if (auto* r = scene_.GetService<Renderer>()) AttachRenderer(*r);
}

UiSystem::~UiSystem() {
  *alive_ = false;
  // Another system may have taken over the service since; its registration must stay.
  if (scene_.GetService<UiSystem>() == this) scene_.SetService<UiSystem>(nullptr);
}

void UiSystem::SetScreen(glm::ivec2 sizePixels, float dpi) {
  if (sizePixels.x <= 0 || sizePixels.y <= 0) {
    LogError("ui", "screen size " + std::to_string(sizePixels.x) + "x" + std::to_string(sizePixels.y) +
                       " ignored; sizes must be positive");
    return;
  }
  screen_ = sizePixels;
  // A dpi of zero or less keeps the previous value.
  if (dpi > 0.0f) dpi_ = dpi;
  followRenderer_ = false;
}

void UiSystem::AttachRenderer(Renderer& renderer) {
  // Attaching the same renderer twice would add a second overlay source and draw the interface
  // twice.
  if (renderer_ == &renderer) return;
  renderer_ = &renderer;
  std::weak_ptr<bool> alive = alive_;
  renderer.AddOverlaySource([this, alive](QuadBatch& out) {
    if (alive.lock()) BuildQuads(out);
  });
}

std::shared_ptr<Font> UiSystem::LoadFont(const std::string& fileName) {
  // A name with a slash is taken as a path of its own; any other name is looked up in the font
  // folder.
  const std::string path = fileName.find('/') != std::string::npos ? fileName : desc_.fontFolder + "/" + fileName;
  auto it = fonts_.find(path);
  if (it != fonts_.end()) return it->second;
  std::shared_ptr<Font> font = Font::Load(path);  // logs a failure; the null is cached so it logs once
  fonts_.emplace(path, font);
  return font;
}

const std::shared_ptr<Font>& UiSystem::defaultFont() {
  if (defaultFontTried_) return defaultFont_;
  // Set before the search, so a failed search is not repeated, and its error not logged, for every
  // text drawn.
  defaultFontTried_ = true;
  defaultFont_ = LoadFont(desc_.defaultFont);
  if (defaultFont_) return defaultFont_;
  // With an error code, a folder that cannot be opened gives an empty loop instead of an
  // exception.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(desc_.fontFolder, ec)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".ttf" && ext != ".otf" && ext != ".TTF" && ext != ".OTF") continue;
    if ((defaultFont_ = LoadFont(entry.path().string()))) {
      LogWarn("ui", "default font '" + desc_.defaultFont + "' missing; using '" + entry.path().string() + "'");
      return defaultFont_;
    }
  }
  LogError("ui", "no font found in '" + desc_.fontFolder + "'; interface text will not be drawn");
  return defaultFont_;
}

void UiSystem::RegisterCanvas(Canvas& canvas) {
  if (std::find(canvases_.begin(), canvases_.end(), &canvas) == canvases_.end()) canvases_.push_back(&canvas);
}

void UiSystem::UnregisterCanvas(Canvas& canvas) {
  canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), &canvas), canvases_.end());
}

void UiSystem::Layout() { Walk(); }

void UiSystem::Walk() {
  // A renderer unregisters its service when it goes; never read one that has.
  if (renderer_ && scene_.GetService<Renderer>() != renderer_) renderer_ = nullptr;
  if (followRenderer_ && renderer_) {
    const glm::ivec2 s = renderer_->screenSize();
    if (s.x > 0 && s.y > 0) screen_ = s;
  }
  nodes_.clear();
  graphics_.clear();
  sorted_.clear();
  modalFloor_ = 0;
  for (Canvas* c : canvases_) {
    // A canvas under another canvas is laid out as a plain rect of its parent, not as a second root.
    bool nested = false;
    for (GameObject* p = c->gameObject().parent(); p && !nested; p = p->parent()) nested = p->GetComponent<Canvas>();
    if (!nested && c->gameObject().activeInHierarchy()) sorted_.push_back(c);
  }
  std::stable_sort(sorted_.begin(), sorted_.end(), [](const Canvas* a, const Canvas* b) {
    // Equal sort orders fall back to the object's index, so the result does not depend on the
    // order in which canvases were registered.
    if (a->desc.sortOrder != b->desc.sortOrder) return a->desc.sortOrder < b->desc.sortOrder;
    return a->gameObject().handle().index < b->gameObject().handle().index;
  });
  for (Canvas* c : sorted_) {
    // The topmost modal canvas wins, as later ones overwrite the floor. If the canvases below it
    // gave nodes 0 to 9, the floor is 10 and HitNode never reaches those ten; canvases sorted
    // above the modal one can still be hit.
    if (c->desc.modal) modalFloor_ = int(nodes_.size());
    // Comes before Visit, which does not apply a layout to a root and takes the canvas's scale as
    // an argument.
    c->Fit(glm::vec2(screen_), dpi_);
    Visit(c->gameObject(), UiRect{}, -1, GroupState{}, c->scale(), glm::vec2(c->scale()), true);
  }
}

// Adds one node for the object, then recurses into its children. The group state is passed by
// value, so a CanvasGroup affects its own object and those below it but not its siblings: an alpha
// of 0.5 inside another of 0.5 gives 0.25.
void UiSystem::Visit(GameObject& object, const UiRect& parentRect, int parent, GroupState group, float canvasScale,
                     glm::vec2 parentScale, bool root) {
  // Leaves out the whole subtree, since the children are reached only from here.
  if (!object.activeSelf()) return;
  Node n;
  n.object = &object;
  n.parent = parent;
  n.firstGraphic = uint32_t(graphics_.size());
  RectTransform* rt = nullptr;
  const GridLayout* grid = nullptr;
  for (const auto& c : object.components()) {
    auto* part = dynamic_cast<UiPart*>(c.get());
    if (!part) continue;
    switch (part->uiKind()) {
      case UiPartKind::Rect:
        if (!rt) rt = static_cast<RectTransform*>(part);
        break;
      case UiPartKind::Graphic:
        if (part->enabled()) graphics_.push_back(static_cast<Graphic*>(part));
        break;
      case UiPartKind::Group:
        if (part->enabled()) {
          const auto* g = static_cast<const CanvasGroup*>(part);
          group.alpha *= g->alpha;
          group.interactable = group.interactable && g->interactable;
          group.blocksRaycasts = group.blocksRaycasts && g->blocksRaycasts;
        }
        break;
      case UiPartKind::Selectable:
        if (part->enabled() && !n.control) n.control = static_cast<Selectable*>(part);
        break;
      case UiPartKind::Other:
        if (!grid && part->enabled()) grid = dynamic_cast<const GridLayout*>(part);
        break;
    }
  }
  // Counted before the children are visited, so the object's own graphics stay one unbroken slice.
  n.graphicCount = uint32_t(graphics_.size()) - n.firstGraphic;
  n.alpha = group.alpha;
  n.interactable = group.interactable;
  n.blocksRaycasts = group.blocksRaycasts;
  n.canvasScale = canvasScale;
  n.scale = root ? glm::vec2(canvasScale) : parentScale * glm::vec2(object.transform().localScale());
  if (rt && !root) rt->Apply(parentRect);
  // An object without a rect counts as an empty rectangle at its own position.
  const UiRect own = rt ? rt->rect() : UiRect{};
  // The grid needs this element's new rectangle, and its children must be arranged before they are
  // visited below. The pivot is also read only now, after Apply may have moved the transform.
  if (grid && rt) grid->Arrange(*rt);
  n.pivot = glm::vec2(object.transform().position());
  const glm::vec2 a = n.pivot + own.min * n.scale;
  const glm::vec2 b = n.pivot + own.max * n.scale;
  n.screen = UiRect{glm::min(a, b), glm::max(a, b)};
  // Children get an index rather than a pointer, because nodes_ may reallocate while they are
  // added.
  const int index = int(nodes_.size());
  nodes_.push_back(n);
  const glm::vec2 scale = n.scale;
  for (Transform* child : object.transform().children()) {
    Visit(child->gameObject(), own, index, group, canvasScale, scale, false);
  }
}

// Finds the topmost node under the point, or -1. A node needs at least one graphic that is a
// raycast target, so a bare container lets the pointer through to what lies behind it.
int UiSystem::HitNode(glm::vec2 p) const {
  for (int i = int(nodes_.size()) - 1; i >= modalFloor_; --i) {
    const Node& n = nodes_[size_t(i)];
    if (!n.blocksRaycasts || !n.screen.Contains(p)) continue;
    for (uint32_t g = 0; g < n.graphicCount; ++g) {
      if (graphics_[n.firstGraphic + g]->raycastTarget) return i;
    }
  }
  return -1;
}

// Climbs from the hit node to the nearest control, so a press on a button's label reaches the
// button. A control that is not interactable ends the climb as well; the press does not pass on to
// one further out.
int UiSystem::ControlNode(int hit) const {
  for (int i = hit; i >= 0; i = nodes_[size_t(i)].parent) {
    if (nodes_[size_t(i)].control) return i;
  }
  return -1;
}

// Both the groups above and the control's own flag must allow it. A node other than -1 must have a
// control, as it is read without a check.
bool UiSystem::NodeInteractable(int node) const {
  return node >= 0 && nodes_[size_t(node)].interactable && nodes_[size_t(node)].control->interactable;
}

// Looks the object up afresh, so a control that was destroyed, hidden or disabled since its handle
// was stored comes back as null.
Selectable* UiSystem::Resolve(ObjectHandle h) const {
  GameObject* o = scene_.Get(h);
  if (!o || !o->activeInHierarchy()) return nullptr;
  for (const auto& c : o->components()) {
    if (auto* s = dynamic_cast<Selectable*>(c.get()); s && s->enabled()) return s;
  }
  return nullptr;
}

InputField* UiSystem::focusedField() const { return dynamic_cast<InputField*>(Resolve(focused_)); }

void UiSystem::Focus(InputField* field) {
  InputField* old = focusedField();
  if (old == field) return;
  // Changed before the fields are told, so a listener of onEndEdit that asks for the focused field
  // already gets the new one.
  focused_ = field ? field->gameObject().handle() : ObjectHandle{};
  if (old) old->SetFocused(false);
  if (field) field->SetFocused(true);
}

// Runs one frame of input: lay out, find the control under the pointer, handle press and release,
// set the control states, feed the keyboard to the focused field, then run the queued actions.
void UiSystem::ProcessEvents() {
  if (!renderer_) {
    if (auto* r = scene_.GetService<Renderer>()) AttachRenderer(*r);
  }
  Walk();
  Input& in = scene_.input();
  const glm::vec2 p = in.mousePosition();
  const int hit = HitNode(p);
  pointerOverUi_ = hit >= 0;
  const int controlNode = ControlNode(hit);
  Selectable* under = controlNode >= 0 ? nodes_[size_t(controlNode)].control : nullptr;
  const bool underLive = NodeInteractable(controlNode);

  // A field that was hidden, disabled or destroyed while focused ends its edit.
  if (!focusedField()) {
    GameObject* o = scene_.Get(focused_);
    // Cleared first, because SetFocused calls the onEndEdit listeners, which may focus another
    // field.
    focused_ = {};
    if (auto* f = o ? o->GetComponent<InputField>() : nullptr) f->SetFocused(false);
  }

  // Clicks and focus changes wait here until the states are set, since their listeners may change
  // the very objects that nodes_ points to.
  std::vector<std::function<void()>> actions;
  if (in.GetMouseButtonDown(0)) {
    // A press on nothing or on a disabled control stores an empty handle, so the release that
    // follows clicks nothing.
    pressed_ = under && underLive ? under->gameObject().handle() : ObjectHandle{};
    InputField* focused = focusedField();
    if (focused && static_cast<Selectable*>(focused) != under) actions.push_back([this] { Focus(nullptr); });
    if (under && underLive) under->OnPress();
  }
  if (in.GetMouseButtonUp(0)) {
    Selectable* pressed = Resolve(pressed_);
    // The release must come over the control that was pressed. Sliding off and back before letting
    // go still counts as a click.
    if (pressed && pressed == under && underLive) actions.push_back([pressed] { pressed->OnClick(); });
    pressed_ = {};
  }

  Selectable* pressed = in.GetMouseButton(0) ? Resolve(pressed_) : nullptr;
  for (size_t i = 0; i < nodes_.size(); ++i) {
    Selectable* s = nodes_[i].control;
    if (!s) continue;
    if (!NodeInteractable(int(i))) {
      s->state_ = SelectState::Disabled;
    } else if (s == pressed) {
      // A held control stays highlighted while the pointer is off it, to show that returning will
      // still click.
      s->state_ = s == under ? SelectState::Pressed : SelectState::Highlighted;
    } else if (s == under && !pressed && in.touchCount() == 0) {
      s->state_ = SelectState::Highlighted;
    } else {
      s->state_ = SelectState::Normal;
    }
  }

  if (InputField* f = focusedField()) {
    const bool live = f->interactable && f->isActiveAndEnabled();
    // Typed text goes in before Backspace and before Return ends the edit, so onEndEdit gets the
    // text typed in the same frame.
    if (live && !in.textInput().empty()) f->Type(in.textInput());
    if (live && in.GetKeyDown("Backspace")) f->Backspace();
    if (!live || in.GetKeyDown("Return") || in.GetKeyDown("Enter")) actions.push_back([this] { Focus(nullptr); });
  }
  // Runs in the order queued: if a press and release fall in one frame, the old field ends its
  // edit before the click can focus another.
  for (auto& a : actions) a();
  // Asked after the clicks, which may have opened or closed a modal screen.
  in.HoldBackPointer(modalShown());
}

bool UiSystem::modalShown() const {
  // Reads the registered canvases rather than the last walk, which may be out of date once the
  // actions have run.
  for (const Canvas* c : canvases_) {
    if (c->desc.modal && c->gameObject().activeInHierarchy()) return true;
  }
  return false;
}

void UiSystem::BuildQuads(QuadBatch& out) {
  // Lays out again so that moves made after the events were handled show in this frame.
  Walk();
  GraphicContext ctx{out, {}, {}, {}, 1.0f, {}, this};
  for (const Node& n : nodes_) {
    // Zero alpha stops only the drawing; HitNode does not look at alpha, and blocksRaycasts
    // decides there.
    if (n.graphicCount == 0 || n.alpha <= 0.0f) continue;
    ctx.screen = n.screen;
    ctx.pivot = n.pivot;
    ctx.scale = n.scale;
    ctx.canvasScale = n.canvasScale;
    for (uint32_t g = 0; g < n.graphicCount; ++g) {
      // A control tints the first graphic on its own object, its face.
      ctx.tint = glm::vec4(1.0f, 1.0f, 1.0f, n.alpha);
      if (g == 0 && n.control) ctx.tint *= n.control->tint();
      graphics_[n.firstGraphic + g]->Emit(ctx);
    }
  }
}

GameObject* UiSystem::HitTest(glm::vec2 screenPoint) {
  Walk();
  const int hit = HitNode(screenPoint);
  return hit >= 0 ? nodes_[size_t(hit)].object : nullptr;
}

// Lists the screen rectangles taken up by visible elements, leaving out modal canvases and the
// canvas whose root object is `except`.
std::vector<UiRect> UiSystem::Occupied(const GameObject* except) {
  Walk();
  std::vector<UiRect> out;
  size_t canvas = 0;
  bool skip = false;
  for (const Node& n : nodes_) {
    if (n.parent < 0) {  // each shown canvas's root starts its nodes, in sorted order
      // sorted_ holds only active canvases, each of which yields one root node, so this counter
      // stays in step with the roots.
      const Canvas* c = sorted_[canvas++];
      skip = c->desc.modal || &c->gameObject() == except;
    }
    if (skip || n.alpha <= 0.0f) continue;
    const glm::vec2 size = n.screen.size();
    if ((n.control || n.graphicCount > 0) && size.x > 0.0f && size.y > 0.0f) out.push_back(n.screen);
  }
  return out;
}

// Returns the control even when it is not interactable.
GameObject* UiSystem::ControlAt(glm::vec2 screenPoint) {
  Walk();
  const int c = ControlNode(HitNode(screenPoint));
  return c >= 0 ? nodes_[size_t(c)].object : nullptr;
}

// Gives the centre of the object's rectangle without checking whether something else covers it
// there.
std::optional<glm::vec2> UiSystem::ClickPoint(GameObject& object) {
  std::optional<UiRect> r = ScreenRect(object);
  if (!r) return std::nullopt;
  return r->center();
}

std::optional<UiRect> UiSystem::ScreenRect(GameObject& object) {
  Walk();
  for (const Node& n : nodes_) {
    if (n.object == &object) return n.screen;
  }
  // Reached when the walk did not visit the object: it is inactive or not under a shown canvas.
  return std::nullopt;
}

}  // namespace eng
