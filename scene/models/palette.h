#pragma once
// The workshop's suggested base colours: bright, warm and friendly, so the models read at a glance under
// the one soft directional light. Every ModelMesh carries one of these per sub-mesh; the scene may tint
// them. Values are RGBA in 0..1.
#include <glm/vec4.hpp>

namespace scene::models::palette {

inline glm::vec4 Rgb(int r, int g, int b) { return {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1.0f}; }

// Controllers: light shells so dirt, paint and stickers show; darker housings under them.
inline const glm::vec4 kShellXBox = Rgb(245, 246, 240);
inline const glm::vec4 kShellPlaystation = Rgb(238, 240, 248);
inline const glm::vec4 kShellSwitch = Rgb(250, 244, 236);
inline const glm::vec4 kHousing = Rgb(58, 62, 74);
inline const glm::vec4 kButtons = Rgb(255, 255, 255);  // the button set's colour replaces it
inline const glm::vec4 kScreen = Rgb(34, 38, 48);

// Work station.
inline const glm::vec4 kCounterWood = Rgb(214, 150, 92);
inline const glm::vec4 kCounterTop = Rgb(246, 222, 180);
inline const glm::vec4 kCounterTrim = Rgb(236, 96, 72);
inline const glm::vec4 kBowl = Rgb(88, 178, 226);
inline const glm::vec4 kBowlInside = Rgb(236, 246, 252);
inline const glm::vec4 kLiquid = Rgb(252, 252, 246);
inline const glm::vec4 kGlass = Rgb(206, 236, 246);
inline const glm::vec4 kRubberRed = Rgb(236, 72, 84);
inline const glm::vec4 kWoodLight = Rgb(232, 196, 140);
inline const glm::vec4 kMetal = Rgb(196, 204, 214);
inline const glm::vec4 kDipperArm = Rgb(255, 186, 60);
inline const glm::vec4 kCanBody = Rgb(255, 122, 90);
inline const glm::vec4 kCanCap = Rgb(255, 255, 255);
inline const glm::vec4 kNozzle = Rgb(60, 64, 76);
inline const glm::vec4 kMould = Rgb(120, 220, 200);
inline const glm::vec4 kScraperHandle = Rgb(90, 196, 120);
inline const glm::vec4 kScraperBlade = Rgb(220, 228, 236);

// Room.
inline const glm::vec4 kCouch = Rgb(240, 110, 92);
inline const glm::vec4 kCushion = Rgb(255, 176, 120);
inline const glm::vec4 kCouchLegs = Rgb(120, 78, 52);
inline const glm::vec4 kFloorA = Rgb(222, 164, 110);
inline const glm::vec4 kFloorB = Rgb(204, 144, 94);
inline const glm::vec4 kWall = Rgb(255, 232, 200);
inline const glm::vec4 kWainscot = Rgb(130, 200, 190);
inline const glm::vec4 kSkirting = Rgb(255, 250, 240);
inline const glm::vec4 kShelf = Rgb(196, 132, 84);
inline const glm::vec4 kPlantPot = Rgb(232, 118, 76);
inline const glm::vec4 kLeaf = Rgb(96, 190, 92);
inline const glm::vec4 kRug = Rgb(255, 200, 90);
inline const glm::vec4 kRugBorder = Rgb(236, 96, 110);
inline const glm::vec4 kPosterFrame = Rgb(90, 72, 120);
inline const glm::vec4 kPosterA = Rgb(120, 190, 255);
inline const glm::vec4 kPosterB = Rgb(255, 214, 80);
inline const glm::vec4 kClockFace = Rgb(255, 252, 244);
inline const glm::vec4 kLamp = Rgb(255, 226, 130);
inline const glm::vec4 kBoxA = Rgb(255, 150, 170);
inline const glm::vec4 kBoxB = Rgb(140, 170, 255);
inline const glm::vec4 kBoxC = Rgb(255, 210, 110);

// People.
inline const glm::vec4 kEyes = Rgb(40, 34, 40);
inline const glm::vec4 kCheeks = Rgb(255, 150, 150);

}  // namespace scene::models::palette
