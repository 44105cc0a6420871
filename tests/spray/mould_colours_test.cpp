// The colours of a sprayed stencil as the screen shows them, rendered offscreen: while the mould lies on
// the shell it hides what is under it and lays nothing over its openings, and once it is peeled the
// shell shows every colour as it was sprayed.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "engine/physics/mesh_collider.h"
#include "engine/render/camera.h"
#include "support/offscreen_gl.h"
#include "tests/spray/spray_fixture.h"

namespace {

class SprayColoursTest : public SprayTest {
 protected:
  // A small frame keeps the software renderer quick.
  void SetUp() override {
    StartGame(app::DisplayMode::Offscreen, 640, 360);
    KeepTheGlDriverLoaded();
    Frames(1);
    Bind();
  }

  // A shell point seen on screen: its pixel and how far it lies inside each layer's opening (the
  // least and the most of the layer's mask around it, so points on a shape's edge can be left out).
  struct Spot {
    glm::ivec2 pixel;
    float inside[2][2];  // [layer][least, most]
  };
  // Shell points on the flat top, every few pixels, with the two layers' masks at each.
  std::vector<Spot> Spots(const DecalData& stencil) {
    const eng::Camera* camera = eng::Camera::Main(scene());
    const uint32_t shell = 1u << uint32_t(Shell().layer);
    std::vector<Spot> out;
    for (int y = 2; y < 360; y += 5) {
      for (int x = 2; x < 640; x += 5) {
        const eng::CameraRay ray = camera->ScreenPointToRay({float(x) + 0.5f, float(y) + 0.5f});
        const auto hit = eng::Physics::Raycast(scene(), ray.origin, ray.direction, eng::kInfiniteRay, shell);
        if (!hit || hit->gameObject != &Shell() || hit->normal.y < 0.95f) continue;
        Spot s{{x, y}, {}};
        for (int k = 0; k < 2; ++k) {
          const eng::Image& mask = *stencil.decals[size_t(k)].texture.image;
          const int mx = int(hit->textureCoord.x * float(mask.width)),
                    my = int(hit->textureCoord.y * float(mask.height));
          float least = 1.0f, most = 0.0f;
          for (int dy = -4; dy <= 4; ++dy) {
            for (int dx = -4; dx <= 4; ++dx) {
              const int px = std::clamp(mx + dx, 0, mask.width - 1), py = std::clamp(my + dy, 0, mask.height - 1);
              const float a = float(mask.At(px, py).a) / 255.0f;
              least = std::min(least, a);
              most = std::max(most, a);
            }
          }
          s.inside[k][0] = least;
          s.inside[k][1] = most;
        }
        out.push_back(s);
      }
    }
    return out;
  }
  static bool In(const Spot& s, int layer) { return s.inside[layer][0] > 0.9f; }
  static bool Out(const Spot& s, int layer) { return s.inside[layer][1] < 0.1f; }

  // The frame as the driver's screenshot writes it.
  eng::Image Screen() {
    const std::string out = dir_ + "/screen.png";
    EXPECT_TRUE(Command(nlohmann::json{{"cmd", "screenshot"}, {"out", out}}.dump()).value("ok", false));
    std::ifstream f(out, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), {}};
    eng::PngDecodeResult png = eng::DecodePng(bytes);
    EXPECT_TRUE(png.ok) << png.error;
    return png.image;
  }
  // Decoded pictures are bottom-up, as screen points are.
  static eng::Rgba8 At(const eng::Image& frame, const Spot& s) { return frame.At(s.pixel.x, s.pixel.y); }
  static int Difference(eng::Rgba8 a, eng::Rgba8 b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
  }
  // The mean colour of the spots `pick` takes.
  template <class Pick>
  static glm::vec3 Mean(const eng::Image& frame, const std::vector<Spot>& spots, Pick pick) {
    glm::vec3 sum{0.0f};
    int n = 0;
    for (const Spot& s : spots) {
      if (!pick(s)) continue;
      const eng::Rgba8 c = At(frame, s);
      sum += glm::vec3(c.r, c.g, c.b);
      ++n;
    }
    EXPECT_GT(n, 20) << "too few spots to judge";
    return n ? sum / float(n) : sum;
  }
  // Sprays the whole shell in colour i and ends the pass.
  void SprayAllOver(int colour) {
    Colour(colour);
    SprayAlong(FromMiddle(Rows(10, -0.05f, 1.05f, 24)));
    PressDone();
  }
  // Peels the mould off and waits until it has flown off the shell, before the next layer's comes.
  void Peel() {
    DragLeft(400, 12);
    Wait(0.6);
  }
};

// The two-layer stencil of the current model whose layers open the most of the shell (the smaller of
// its two layers' open shares, so both give points to look at).
int WidestTwoLayerStencil(const StencilList& list) {
  int best = -1;
  float bestShare = -1.0f;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i]->decals.size() != 2) continue;
    float share = 1.0f;
    for (const Decal& layer : list[i]->decals) {
      const eng::Image& mask = *layer.texture.image;
      size_t open = 0;
      for (const eng::Rgba8& p : mask.pixels) open += p.a > 128;
      share = std::min(share, float(open) / float(mask.pixels.size()));
    }
    if (share > bestShare) {
      bestShare = share;
      best = int(i);
    }
  }
  return best;
}

TEST_F(SprayColoursTest, TheMouldHidesThePaintOrShowsItAsSprayedAndAPeelLeavesTheColoursAsSprayed) {
  EnterSpray(game::Controller::XBox, true);
  SprayAllOver(1);  // red
  WaitForPicker();
  const int stencil = WidestTwoLayerStencil(*stage->CurrentStencils());
  ASSERT_GE(stencil, 0) << "the shipped catalogue has a two-layer stencil for this model";
  const eng::Image sprayed = Screen();  // the baked free pass, no mould
  ChooseStencil(stencil);
  const std::vector<Spot> spots = Spots(*stage->selectedData);
  SprayAllOver(5);  // blue through layer 1
  Peel();
  const eng::Image peeled = Screen();
  WaitForPass();  // layer 2's mould lies on the shell
  const eng::Image covered = Screen();

  // Counts the spots `pick` takes, and those among them whose colour differs between two frames by
  // more than `by` in some channel.
  const auto changes = [&](const eng::Image& a, const eng::Image& b, auto pick, int by = 8) {
    std::pair<int, int> n{0, 0};
    for (const Spot& s : spots) {
      if (!pick(s)) continue;
      ++n.first;
      n.second += Difference(At(a, s), At(b, s)) > by;
    }
    EXPECT_GT(n.first, 20) << "too few spots to judge";
    return n;
  };
  const auto shut1 = [](const Spot& s) { return Out(s, 0); };
  const auto open1 = [](const Spot& s) { return In(s, 0); };
  const auto open2 = [](const Spot& s) { return In(s, 1); };
  const auto shut2 = [](const Spot& s) { return Out(s, 1); };

  // After the first peel: where layer 1 was shut the free pass shows as it was sprayed; where it was
  // open, the blue.
  const auto [kept, keptChanged] = changes(sprayed, peeled, shut1);
  EXPECT_LE(keptChanged, kept / 20) << "of " << kept << " points layer 1 did not open";
  const glm::vec3 before = Mean(sprayed, spots, open1), after = Mean(peeled, spots, open1);
  EXPECT_GT((after.b - after.r) - (before.b - before.r), 60.0f) << "layer 1's blue shows";

  // Layer 2's mould on the shell: through its openings the shell looks exactly as before it came...
  const auto [open, openChanged] = changes(peeled, covered, open2);
  EXPECT_LE(openChanged, open / 8) << "of " << open << " points in the openings";
  // ...and where it is shut it hides the paint: the sheet looks the same over red and over blue.
  const glm::vec3 overRed = Mean(covered, spots, [](const Spot& s) { return Out(s, 1) && Out(s, 0); });
  const glm::vec3 overBlue = Mean(covered, spots, [](const Spot& s) { return Out(s, 1) && In(s, 0); });
  EXPECT_LT(glm::length(overRed - overBlue), 12.0f) << "the sheet lets the paint through";

  // Layer 2 in black, peeled: what layer 2 kept shut is unchanged, where it was open it is darker.
  SprayAllOver(9);
  Peel();
  const eng::Image finished = Screen();
  const auto [shut, shutChanged] = changes(peeled, finished, shut2);
  EXPECT_LE(shutChanged, shut / 20) << "of " << shut << " points layer 2 did not open";
  const glm::vec3 lit = Mean(peeled, spots, open2), dark = Mean(finished, spots, open2);
  EXPECT_GT((lit.r + lit.g + lit.b) - (dark.r + dark.g + dark.b), 3 * 60.0f) << "layer 2's black shows";
}

}  // namespace
