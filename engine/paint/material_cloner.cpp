/*
 * Walks the renderer's material slots and gives each filled one its own copy, at start or on
 * request.
 */
#include "engine/paint/material_cloner.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/mesh_renderer.h"

namespace eng {

bool MaterialCloner::Activate() {
  MeshRenderer* renderer = gameObject().GetComponent<MeshRenderer>();
  if (!renderer) {
    LogError("paint", "material cloner on '" + gameObject().Path() + "' has no mesh renderer to clone for");
    return false;
  }
  for (size_t i = 0; i < renderer->materialCount(); ++i) {
    // Called for its side effect of making the slot's copy; empty slots are skipped.
    if (renderer->sharedMaterialPtr(i)) renderer->material(i);
  }
  return true;
}

void MaterialCloner::OnStart() {
  if (activateOnStart) Activate();
}

}  // namespace eng
