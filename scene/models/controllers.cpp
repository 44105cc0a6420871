#include "scene/models/controllers.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include <glm/geometric.hpp>

#include "scene/models/palette.h"

namespace scene::models {

namespace {

constexpr glm::vec4 kTopRect{0.0f, 0.25f, 1.0f, 1.0f};
constexpr glm::vec4 kWallRect{0.01f, 0.135f, 0.99f, 0.24f};
constexpr glm::vec4 kBottomRect{0.0f, 0.0f, 1.0f, 0.125f};
constexpr float kTopMargin = 0.03f;  // room for the mould's slightly larger footprint
constexpr float kOutlineStep = 0.018f;

// The segment counts of one level of detail. The low level keeps every third outline point (on these
// smooth outlines a chord strays from the curve by a millimetre or less) and half the steps on the
// rounded edges (a few millimetres off the curve): drawn under an eighth of the screen across no facet
// reaches a pixel, and the shadow it casts keeps the full model's outline.
struct Detail {
  int outlineStride;  // keep every n-th point of the traced footprints
  int shellRound;     // steps of the shell's rounded top and bottom edges
  int housingRound;
  int buttonRound;
  int lathe;         // segments around the sticks
  int puck;          // segments around the small round buttons
  float circleStep;  // outline step of round buttons, as a share of their radius
};
constexpr Detail kFullDetail{1, 6, 4, 3, 24, 16, 0.2f};
constexpr Detail kLowDetail{3, 3, 2, 1, 10, 8, 0.5f};
// The lowest level bevels the rounded edges in one step: for copies a few dozen pixels across.
constexpr Detail kLowestDetail{3, 1, 1, 1, 8, 6, 0.5f};
const Detail& DetailOf(ModelDetail d) {
  switch (d) {
    case ModelDetail::Full: return kFullDetail;
    case ModelDetail::Low: return kLowDetail;
    case ModelDetail::Lowest: return kLowestDetail;
  }
  return kFullDetail;
}

// Every `stride`-th point of a closed outline (with its normal).
Outline Thin(const Outline& o, int stride) {
  if (stride <= 1 || o.points.size() < size_t(3 * stride)) return o;
  Outline out;
  for (size_t i = 0; i < o.points.size(); i += size_t(stride)) {
    out.points.push_back(o.points[i]);
    out.normals.push_back(o.normals[i]);
  }
  return out;
}

// One closed piece of a shell footprint: its field and a point inside it.
struct Piece {
  Field2D field;
  glm::vec2 inside;
  float topRound;
  float topInset;
};

enum class FeatureKind { Stick, FaceButtons, DPad, SmallButton, ArrowButtons, Touchpad };

struct Feature {
  FeatureKind kind;
  glm::vec2 at;
  float size;  // stick cap radius, button radius, d-pad arm length, touchpad half width
};

struct ModelSpec {
  std::vector<Piece> pieces;
  Field2D footprint;  // union of the pieces, for the mould
  float shellTop;
  float baseDepth;
  float faceSpacing;
  std::vector<Feature> features;
  glm::vec4 shellColour;
  glm::vec2 screenHalf{0.0f};  // the base's screen over the middle of the shell's top, half size
};

ModelSpec Spec(Controller model) {
  ModelSpec s;
  switch (model) {
    case Controller::XBox: {
      // A rounded body with two grips angled down and out.
      Field2D f = [](glm::vec2 p) {
        const float body = SdEllipse(p, {0.0f, 0.06f}, {0.56f, 0.34f});
        const float gl = SdCapsule(p, {-0.36f, 0.0f}, {-0.54f, -0.36f}, 0.25f);
        const float gr = SdCapsule(p, {0.36f, 0.0f}, {0.54f, -0.36f}, 0.25f);
        return SmoothUnion(SmoothUnion(body, gl, 0.18f), gr, 0.18f);
      };
      s.pieces = {{f, {0.0f, 0.0f}, 0.09f, 0.14f}};
      s.footprint = f;
      s.shellTop = 0.17f;
      s.baseDepth = 0.15f;
      s.faceSpacing = 0.088f;
      s.features = {
          {FeatureKind::Stick, {-0.36f, 0.10f}, 0.105f},     {FeatureKind::DPad, {-0.17f, -0.15f}, 0.1f},
          {FeatureKind::Stick, {0.17f, -0.15f}, 0.105f},     {FeatureKind::FaceButtons, {0.36f, 0.10f}, 0.045f},
          {FeatureKind::SmallButton, {0.0f, 0.22f}, 0.055f}, {FeatureKind::SmallButton, {-0.1f, 0.07f}, 0.025f},
          {FeatureKind::SmallButton, {0.1f, 0.07f}, 0.025f}};
      s.shellColour = palette::kShellXBox;
      break;
    }
    case Controller::Playstation: {
      // A wide symmetric body with long grips; both sticks low, side by side.
      Field2D f = [](glm::vec2 p) {
        const float body = SdRoundRect(p, {0.0f, 0.1f}, {0.5f, 0.24f}, 0.2f);
        const float gl = SdCapsule(p, {-0.45f, 0.06f}, {-0.57f, -0.5f}, 0.22f);
        const float gr = SdCapsule(p, {0.45f, 0.06f}, {0.57f, -0.5f}, 0.22f);
        return SmoothUnion(SmoothUnion(body, gl, 0.14f), gr, 0.14f);
      };
      s.pieces = {{f, {0.0f, 0.0f}, 0.08f, 0.12f}};
      s.footprint = f;
      s.shellTop = 0.16f;
      s.baseDepth = 0.15f;
      s.faceSpacing = 0.09f;
      s.features = {
          {FeatureKind::DPad, {-0.46f, 0.10f}, 0.1f},         {FeatureKind::FaceButtons, {0.46f, 0.10f}, 0.046f},
          {FeatureKind::Stick, {-0.21f, -0.17f}, 0.1f},       {FeatureKind::Stick, {0.21f, -0.17f}, 0.1f},
          {FeatureKind::Touchpad, {0.0f, 0.16f}, 0.2f},       {FeatureKind::SmallButton, {-0.28f, 0.27f}, 0.022f},
          {FeatureKind::SmallButton, {0.28f, 0.27f}, 0.022f}, {FeatureKind::SmallButton, {0.0f, -0.1f}, 0.035f}};
      s.shellColour = palette::kShellPlaystation;
      break;
    }
    case Controller::NintendoSwitch: {
      // A flat tablet between two detachable pads, each a separate piece with a small gap.
      Field2D tablet = [](glm::vec2 p) { return SdRoundRect(p, {0.0f, 0.0f}, {0.52f, 0.32f}, 0.04f); };
      auto pad = [](float side) {
        return Field2D([side](glm::vec2 p) {
          const glm::vec2 q(p.x * side, p.y);  // mirror the left pad's shape for the right one
          const float outer = SdRoundRect(q, {-0.675f, 0.0f}, {0.125f, 0.32f}, 0.125f);
          const float inner = SdRoundRect(q, {-0.6f, 0.0f}, {0.065f, 0.32f}, 0.06f);
          return SmoothUnion(outer, inner, 0.01f);
        });
      };
      s.pieces = {{tablet, {0.0f, 0.0f}, 0.03f, 0.035f},
                  {pad(1.0f), {-0.67f, 0.0f}, 0.05f, 0.05f},
                  {pad(-1.0f), {0.67f, 0.0f}, 0.05f, 0.05f}};
      s.footprint = [](glm::vec2 p) { return SdRoundRect(p, {0.0f, 0.0f}, {0.8f, 0.32f}, 0.125f); };
      s.shellTop = 0.1f;
      s.baseDepth = 0.08f;
      s.faceSpacing = 0.068f;
      s.features = {
          {FeatureKind::Stick, {-0.67f, 0.13f}, 0.07f},       {FeatureKind::ArrowButtons, {-0.67f, -0.11f}, 0.028f},
          {FeatureKind::FaceButtons, {0.67f, 0.11f}, 0.031f}, {FeatureKind::Stick, {0.67f, -0.13f}, 0.07f},
          {FeatureKind::SmallButton, {-0.6f, 0.27f}, 0.016f}, {FeatureKind::SmallButton, {0.6f, 0.27f}, 0.016f}};
      s.shellColour = palette::kShellSwitch;
      s.screenHalf = {0.44f, 0.27f};
      break;
    }
  }
  return s;
}

// Footprint bounds over all pieces (the shell's top projection is fitted to these).
void Bounds(const std::vector<Outline>& outlines, glm::vec2& mn, glm::vec2& mx) {
  mn = glm::vec2(1e30f);
  mx = glm::vec2(-1e30f);
  for (const auto& o : outlines) {
    mn = glm::min(mn, o.Min());
    mx = glm::max(mx, o.Max());
  }
}

// The traced footprints of a model's pieces. Tracing a field is the slow part of building a model, and
// every build of one model (each level of detail, the layout, the base) traces the same outlines, so
// they are traced once per model and kept.
const std::vector<Outline>& PieceOutlines(Controller model) {
  static std::mutex guard;
  static std::map<Controller, std::vector<Outline>> traced;
  std::lock_guard<std::mutex> lock(guard);
  auto it = traced.find(model);
  if (it == traced.end()) {
    std::vector<Outline> out;
    for (const auto& p : Spec(model).pieces) out.push_back(TraceOutline(p.field, p.inside, kOutlineStep));
    it = traced.emplace(model, std::move(out)).first;
  }
  return it->second;
}

Outline Circle(float r, const Detail& detail) {
  return TraceOutline([r](glm::vec2 p) { return glm::length(p) - r; }, {0.0f, 0.0f},
                      std::max(r * detail.circleStep, 0.004f));
}

// A face button: a rounded puck whose top maps its disc onto icon quadrant `quadrant` (0 TL, 1 TR, 2 BL,
// 3 BR); sides and underside sample the blank point.
eng::MeshData FaceButton(glm::vec2 at, float r, float bottom, float top, int quadrant, const Detail& detail) {
  ExtrudeDesc d;
  d.bottom = bottom;
  d.top = top;
  d.topRound = std::min(0.4f * r, 0.5f * (top - bottom));
  d.topInset = 0.4f * r;
  d.roundSteps = detail.buttonRound;
  const glm::vec2 centre(quadrant % 2 == 0 ? 0.25f : 0.75f, quadrant < 2 ? 0.75f : 0.25f);
  d.topMap.origin = glm::vec2(0.0f);
  d.topMap.scale = glm::vec2(0.25f / r);
  d.topMap.offset = centre;
  d.bottomMap.scale = glm::vec2(0.0f);
  d.bottomMap.offset = kBlankUv;
  d.wallRect = {kBlankUv.x, kBlankUv.y, kBlankUv.x, kBlankUv.y};
  eng::MeshData b = ExtrudeOutline(Circle(r, detail), d);
  eng::MeshData placed;
  Append(placed, b, Place({at.x, 0.0f, at.y}));
  return placed;
}

// A thumbstick: a domed socket ring, a short shaft and a dished cap of radius `cap`.
eng::MeshData Stick(float cap, float base, float top, const Detail& detail) {
  const float s = cap / 0.1f;  // shapes drawn for a cap of 0.1
  const float y = top;
  std::vector<glm::vec2> p = {{0.0f, base},
                              {0.13f * s, base},
                              {0.13f * s, base},
                              {0.13f * s, y - 0.01f},
                              {0.115f * s, y + 0.012f * s},
                              {0.08f * s, y + 0.025f * s},
                              {0.045f * s, y + 0.03f * s},
                              {0.04f * s, y + 0.06f * s},
                              {0.085f * s, y + 0.07f * s},
                              {0.1f * s, y + 0.082f * s},
                              {0.1f * s, y + 0.1f * s},
                              {0.09f * s, y + 0.112f * s},
                              {0.05f * s, y + 0.104f * s},
                              {0.0f, y + 0.1f * s}};
  eng::MeshData m = Lathe(p, detail.lathe);
  SetAllUvs(m, kBlankUv);
  return m;
}

eng::MeshData DPad(float arm, float bottom, float top, const Detail& detail) {
  const float w = 0.36f * arm;
  Field2D f = [arm, w](glm::vec2 p) {
    return SmoothUnion(SdRoundRect(p, {0, 0}, {arm, w}, 0.45f * w), SdRoundRect(p, {0, 0}, {w, arm}, 0.45f * w), 0.02f);
  };
  ExtrudeDesc d;
  d.bottom = bottom;
  d.top = top;
  d.topRound = 0.01f;
  d.topInset = 0.01f;
  d.roundSteps = std::min(2, detail.shellRound);
  d.topMap.scale = d.bottomMap.scale = glm::vec2(0.0f);
  d.topMap.offset = d.bottomMap.offset = kBlankUv;
  d.wallRect = {kBlankUv.x, kBlankUv.y, kBlankUv.x, kBlankUv.y};
  return ExtrudeOutline(Thin(TraceOutline(f, {0, 0}, 0.006f), detail.outlineStride), d);
}

eng::MeshData BlankPuck(float r, float bottom, float top, const Detail& detail) {
  eng::MeshData m = Cylinder(r, top - bottom, detail.puck, std::min(0.4f * r, 0.4f * (top - bottom)));
  SetAllUvs(m, kBlankUv);
  eng::MeshData placed;
  Append(placed, m, Place({0.0f, bottom, 0.0f}));
  return placed;
}

eng::MeshData Buttons(const ModelSpec& s, const Detail& detail) {
  eng::MeshData m;
  const float t = s.shellTop;
  const float under = -0.02f;  // buttons start inside the housing so no gap shows
  for (const auto& f : s.features) {
    const glm::mat4 at = Place({f.at.x, 0.0f, f.at.y});
    switch (f.kind) {
      case FeatureKind::Stick: Append(m, Stick(f.size, under, t, detail), at); break;
      case FeatureKind::FaceButtons: {
        // North, east, south, west -> quadrants TL, TR, BL, BR.
        const glm::vec2 dirs[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
        const int quadrant[4] = {0, 1, 2, 3};
        for (int k = 0; k < 4; ++k)
          Append(m, FaceButton(f.at + dirs[k] * s.faceSpacing, f.size, under, t + 0.035f, quadrant[k], detail));
        break;
      }
      case FeatureKind::ArrowButtons: {
        const glm::vec2 dirs[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
        for (auto d : dirs) {
          const glm::vec2 c = f.at + d * s.faceSpacing;
          Append(m, BlankPuck(f.size, under, t + 0.03f, detail), Place({c.x, 0.0f, c.y}));
        }
        break;
      }
      case FeatureKind::DPad: Append(m, DPad(f.size, under, t + 0.03f, detail), at); break;
      case FeatureKind::SmallButton: Append(m, BlankPuck(f.size, under, t + 0.018f, detail), at); break;
      case FeatureKind::Touchpad: break;  // part of the housing
    }
  }
  return FinishMesh(m);
}

eng::MeshData Housing(const ModelSpec& s, const std::vector<Outline>& outlines, const Detail& detail) {
  eng::MeshData m;
  for (size_t i = 0; i < outlines.size(); ++i) {
    ExtrudeDesc d;
    d.bottom = -s.baseDepth;
    d.top = 0.0f;
    d.bottomRound = 0.6f * s.baseDepth;
    d.bottomInset = std::min(0.8f * s.pieces[i].topInset, 0.1f);
    d.roundSteps = detail.housingRound;
    glm::vec2 mn, mx;
    Bounds(outlines, mn, mx);
    d.topMap = FitPlanarMap(mn, mx, {0, 0.25f, 1, 1});
    d.bottomMap = FitPlanarMap(mn, mx, kBottomRect);
    d.wallRect = kWallRect;
    Append(m, ExtrudeOutline(Thin(OffsetOutline(outlines[i], -0.004f), detail.outlineStride), d));
  }
  for (const auto& f : s.features) {
    if (f.kind != FeatureKind::Touchpad) continue;
    eng::MeshData pad =
        SuperellipseSlab(f.size, 0.6f * f.size, 4.0f, s.shellTop + 0.012f, 0.01f, std::min(2, detail.shellRound));
    Append(m, pad, Place({f.at.x, 0.0f, f.at.y}));
  }
  if (const glm::vec2 half = s.screenHalf; half.x > 0.0f) {  // the tablet's screen
    eng::MeshData screen =
        SuperellipseSlab(half.x, half.y, 8.0f, s.shellTop + 0.008f, 0.006f, std::min(2, detail.shellRound));
    Append(m, screen);
  }
  return FinishMesh(m);
}

}  // namespace

glm::vec2 CoveredTop(Controller model) { return Spec(model).screenHalf; }

ShellLayout GetShellLayout(Controller model) {
  const ModelSpec s = Spec(model);
  ShellLayout l;
  Bounds(PieceOutlines(model), l.min, l.max);
  l.topMap = FitPlanarMap(l.min, l.max, kTopRect, kTopMargin);
  l.shellTop = s.shellTop;
  l.baseBottom = -s.baseDepth;
  float top = s.shellTop + 0.035f;
  for (const auto& f : s.features)
    if (f.kind == FeatureKind::Stick) top = std::max(top, s.shellTop + f.size * 1.12f);
  l.buttonTop = top;
  return l;
}

ModelMesh BuildShell(Controller model, ModelDetail level) {
  const Detail& detail = DetailOf(level);
  const ModelSpec s = Spec(model);
  const std::vector<Outline>& outlines = PieceOutlines(model);
  glm::vec2 mn, mx;
  Bounds(outlines, mn, mx);  // of the full outlines: every level maps its top to the same texels
  ModelMesh out{std::string("Shell") + game::ControllerName(model), {}, {s.shellColour}};
  for (size_t i = 0; i < outlines.size(); ++i) {
    ExtrudeDesc d;
    d.bottom = 0.0f;
    d.top = s.shellTop;
    d.topRound = s.pieces[i].topRound;
    d.topInset = s.pieces[i].topInset;
    d.bottomRound = 0.012f;
    d.bottomInset = 0.012f;
    d.roundSteps = detail.shellRound;
    d.topMap = FitPlanarMap(mn, mx, kTopRect, kTopMargin);
    d.bottomMap = FitPlanarMap(mn, mx, kBottomRect, 0.005f);
    d.wallRect = kWallRect;
    Append(out.mesh, ExtrudeOutline(Thin(outlines[i], detail.outlineStride), d));
  }
  FinishMesh(out.mesh);
  return out;
}

ModelMesh BuildBase(Controller model, ModelDetail level) {
  const Detail& detail = DetailOf(level);
  const ModelSpec s = Spec(model);
  const std::vector<Outline>& outlines = PieceOutlines(model);
  ModelMesh out{std::string("Base") + game::ControllerName(model), {}, {palette::kButtons, palette::kHousing}};
  AppendSubMesh(out.mesh, Buttons(s, detail));
  AppendSubMesh(out.mesh, Housing(s, outlines, detail));
  FinishMesh(out.mesh);
  return out;
}

ModelMesh BuildFinished(Controller model, ModelDetail detail) {
  const ModelMesh shell = BuildShell(model, detail);
  const ModelMesh base = BuildBase(model, detail);
  ModelMesh out{std::string("Finished") + game::ControllerName(model), {}, {}};
  AppendSubMesh(out.mesh, shell.mesh);
  AppendSubMeshes(out.mesh, base.mesh);
  FinishMesh(out.mesh);
  out.colours = {shell.colours[0], base.colours[0], base.colours[1]};
  return out;
}

ModelMesh BuildMould(Controller model) {
  const ModelSpec s = Spec(model);
  const ShellLayout l = GetShellLayout(model);
  const Outline o = OffsetOutline(TraceOutline(s.footprint, {0.0f, 0.0f}, kOutlineStep), 0.02f);
  ExtrudeDesc d;
  d.bottom = 0.0f;
  d.top = 0.025f;
  d.topRound = 0.01f;
  d.topInset = 0.01f;
  d.roundSteps = 2;
  d.topMap = l.topMap;
  d.bottomMap = l.topMap;
  d.wallRect = kWallRect;
  ModelMesh out{std::string("Mould") + game::ControllerName(model), ExtrudeOutline(o, d), {palette::kMould}};
  return out;
}

}  // namespace scene::models
