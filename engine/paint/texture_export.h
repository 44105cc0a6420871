#pragma once
// Writes the texture an object shows in a material slot as a PNG file (the automation driver's
// "texture" command). When an active paintable texture paints that slot, its surface is written
// (without any preview), so the file matches what a save by name would store.
#include <string>
#include <string_view>

namespace eng {

class Scene;

// Writes the texture of material `slot`, property `property` ("" = "_MainTex") of the MeshRenderer on
// the object at `objectPath` to the PNG file `outPath`. Returns an empty text on success, otherwise
// what went wrong: no such object, no renderer, no such slot, no texture there, encoding or file error.
std::string WriteSlotTexturePng(Scene& scene, std::string_view objectPath, int slot, std::string_view property,
                                const std::string& outPath);

}  // namespace eng
