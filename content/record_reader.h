#pragma once
// Readers for the content records as the catalogue stores them, JSON documents such as
//   button set: {"Icon": "buttons/red_icons.png", "color": [1, 0, 0, 1]}
//   stencil:    {"icon": "stencils/x_star.png", "decals": [{"texture": "stencils/x_star_1.png",
//                "color": [1, 1, 1, 1]}]}
// Pictures are named by catalogue path and resolved through the caller's loader, so the reader does
// no file access of its own. Unknown keys are ignored.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "content/controller_data.h"
#include "content/decal_data.h"

// Resolves a picture named in a record; returns null and sets error when it cannot be loaded.
using ContentImageLoader = std::function<std::shared_ptr<eng::Image>(const std::string& file, std::string& error)>;

// Outcome of a record read: record is complete when ok; otherwise error names the field and the fault.
template <class T>
struct RecordReadResult {
  bool ok = false;
  T record;
  std::string error;
};

// Reads a button set: "Icon" (picture, required) and "color" (four numbers 0..1, default opaque white).
RecordReadResult<ControllerData> ReadControllerData(std::string_view text, const ContentImageLoader& load);
// Reads a stencil: "icon" (picture, optional) and "decals" (at least one layer, each with "texture"
// required and "color" optional).
RecordReadResult<DecalData> ReadDecalData(std::string_view text, const ContentImageLoader& load);
