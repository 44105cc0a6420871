// The customers' and camera's scene values: read when good, logged and left at their defaults when bad.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "scene/scene_data.h"

using game::Controller;

TEST(CustomerSceneData, GoodValuesAreReadAndBadOnesKeepTheDefaults) {
  // Expected values come from a default-constructed SceneData, so the test holds when the built-in
  // defaults change.
  const scene::SceneData defaults;
  const scene::SceneData good = scene::ParseSceneData(R"({
    "camera": { "viewpoints": { "clean": { "position": [1, 2, 3], "euler": [10, 90, 0] } } },
    "customers": { "queuedControllers": ["NintendoSwitch", "XBox"], "colourLayers": 3, "offPosition": [5, 0, 5],
                   "handCopies": { "Playstation": { "scale": 0.3, "euler": [0, -90, 0] } } } })",
                                                      "good");
  EXPECT_EQ(good.viewpoints.clean.position, glm::vec3(1, 2, 3));
  EXPECT_EQ(good.viewpoints.clean.euler, glm::vec3(10, 90, 0));
  EXPECT_EQ(good.customers.queuedControllers, (std::vector<Controller>{Controller::NintendoSwitch, Controller::XBox}));
  EXPECT_EQ(good.customers.colourLayers, 3);
  EXPECT_EQ(good.customers.offPosition, glm::vec3(5, 0, 5));
  // A single number for the scale is spread over all three axes. Index 1 is Playstation; index 0
  // was not mentioned in the text and keeps its default.
  EXPECT_EQ(good.customers.handCopies[1].scale, glm::vec3(0.3f));
  EXPECT_EQ(good.customers.handCopies[1].euler, glm::vec3(0, -90, 0));
  EXPECT_EQ(good.customers.handCopies[0].scale, defaults.customers.handCopies[0].scale);

  const char* bad[] = {
      R"({"customers": {"queuedControllers": []}})",     R"({"customers": {"queuedControllers": ["XBox", "Gameboy"]}})",
      R"({"customers": {"queuedControllers": "XBox"}})", R"({"customers": {"colourLayers": -1}})",
      R"({"customers": {"colourLayers": 2.5}})",         R"({"camera": {"viewpoints": {"dip": [1, 2, 3]}}})",
  };
  // A bad value is dropped whole and not repaired: one unknown name discards the list although
  // XBox is valid, and 2.5 is not rounded. All three fields are checked for every text, so a fault
  // in one must not disturb the others, and parsing must still return a usable result.
  for (const char* text : bad) {
    const scene::SceneData d = scene::ParseSceneData(text, "bad");
    EXPECT_EQ(d.customers.queuedControllers, defaults.customers.queuedControllers) << text;
    EXPECT_EQ(d.customers.colourLayers, defaults.customers.colourLayers) << text;
    EXPECT_EQ(d.viewpoints.dip.position, defaults.viewpoints.dip.position) << text;
  }
}

// A section of the wrong type (a number where the controllers' places should be) keeps its defaults and
// says so, by name, instead of being passed over in silence.
TEST(CustomerSceneData, ASectionOfTheWrongTypeIsLoggedByName) {
  const scene::SceneData defaults;
  // The last part of the message names the innermost wrong section: 'XBox' inside controllers,
  // 'viewpoints' inside camera. A null counts as a wrong type and not as a missing section.
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {R"({"controllers": 1e308})", "'controllers' must be an object"},
      {R"({"controllers": {"XBox": [1, 2, 3]}})", "'XBox' must be an object"},
      {R"({"camera": "far"})", "'camera' must be an object"},
      {R"({"camera": {"viewpoints": null}})", "'viewpoints' must be an object"},
      {R"({"light": []})", "'light' must be an object"},
      {R"({"counter": 3})", "'counter' must be an object"},
      {R"({"fireworks": true})", "'fireworks' must be an object"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    eng::SetLogSink([&](eng::LogLevel, const char*, const std::string& m) { lines.push_back(m); });
    const scene::SceneData d = scene::ParseSceneData(c.text, "broken.json");
    // The sink holds a reference to lines, which ends with this pass of the loop. It is taken out
    // before the checks because a failing ASSERT returns from the test at once and would leave it
    // installed.
    eng::SetLogSink({});
    EXPECT_EQ(d.controllers[0].shell, defaults.controllers[0].shell) << c.text;
    // Exactly one line: a broken section is reported once, with no follow-up messages about the
    // values it should have held.
    ASSERT_EQ(lines.size(), 1u) << c.text;
    // Searched for as a part of the line, so other text around the source name and the message
    // does not matter.
    EXPECT_NE(lines[0].find(std::string("broken.json: ") + c.says), std::string::npos) << lines[0];
  }
}
