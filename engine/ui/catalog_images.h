#pragma once
// The catalogue's picture kinds: "texture" (a PNG as an eng::Texture) and "sprite" (a PNG as an
// eng::Sprite over the whole texture). They live with the interface, the highest of the modules they
// join: the catalogue (platform), textures (render) and sprites (ui).
//
// The decoders build CPU-side textures only (the GL texture follows on first use on the main loop),
// so they are safe on the catalogue's worker thread.
#include <memory>
#include <string>

#include "engine/platform/catalog.h"
#include "engine/render/texture.h"
#include "engine/ui/ui_image.h"  // eng::Sprite, the "sprite" kind's type

namespace eng {

inline constexpr const char* kCatalogTextureKind = "texture";
inline constexpr const char* kCatalogSpriteKind = "sprite";

// Decodes a catalogue PNG into a texture named after its file; null with error set on failure.
std::shared_ptr<Texture> DecodeCatalogTexture(const CatalogSource& source, const TextureDesc& desc, std::string& error);

// Registers "texture" (repeating, for patterns that tile) and "sprite" (clamped, for pictures shown
// whole) with the catalogue. Call once, before Catalog::OpenManifest.
void RegisterImageKinds(Catalog& catalog);

}  // namespace eng
