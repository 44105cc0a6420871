#pragma once
// The catalogue's picture kinds: "texture" (a PNG as an eng::Texture) and "sprite" (a PNG as an
// eng::Sprite over the whole texture). Header-only on purpose: textures and sprites belong to the
// renderer and the interface, which build on this module, so whoever registers these kinds links
// them, not the platform library.
//
// The decoders build CPU-side textures only (the GL texture follows on first use on the main loop),
// so they are safe on the catalogue's worker thread.
#include <memory>
#include <string>
#include <utility>

#include "engine/platform/catalog.h"
#include "engine/platform/png_codec.h"
#include "engine/render/texture.h"
#include "engine/ui/ui_image.h"

namespace eng {

inline constexpr const char* kCatalogTextureKind = "texture";
inline constexpr const char* kCatalogSpriteKind = "sprite";

// Decodes a catalogue PNG into a texture named after its file; null with error set on failure.
inline std::shared_ptr<Texture> DecodeCatalogTexture(const CatalogSource& source, const TextureDesc& desc,
                                                     std::string& error) {
  PngDecodeResult png = DecodePng(source.bytes());
  if (!png.ok) {
    error = png.error;
    return nullptr;
  }
  auto texture = std::make_shared<Texture>(std::move(png.image), desc);
  texture->name = source.file();
  return texture;
}

// Registers "texture" (repeating, for patterns that tile) and "sprite" (clamped, for pictures shown
// whole) with the catalogue. Call once, before Catalog::OpenManifest.
inline void RegisterImageKinds(Catalog& catalog) {
  catalog.RegisterKind<Texture>(kCatalogTextureKind, [](const CatalogSource& source, std::string& error) {
    return DecodeCatalogTexture(source, TextureDesc{.wrap = TextureWrap::Repeat}, error);
  });
  catalog.RegisterKind<Sprite>(kCatalogSpriteKind,
                               [](const CatalogSource& source, std::string& error) -> std::shared_ptr<Sprite> {
                                 auto texture =
                                     DecodeCatalogTexture(source, TextureDesc{.wrap = TextureWrap::Clamp}, error);
                                 if (!texture) return nullptr;
                                 return std::make_shared<Sprite>(Sprite{.texture = std::move(texture), .rect = {}});
                               });
}

}  // namespace eng
