/*
 * Decodes catalogue PNGs and registers the loaders that hand them out as textures or sprites. Both
 * loaders share DecodeCatalogTexture and differ in wrap mode and in whether the result is put in a
 * Sprite; a decode failure travels back as null with the message in error.
 */
#include "engine/ui/catalog_images.h"

#include <utility>

#include "engine/platform/png_codec.h"

namespace eng {

std::shared_ptr<Texture> DecodeCatalogTexture(const CatalogSource& source, const TextureDesc& desc,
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

void RegisterImageKinds(Catalog& catalog) {
  catalog.RegisterKind<Texture>(kCatalogTextureKind, [](const CatalogSource& source, std::string& error) {
    return DecodeCatalogTexture(source, TextureDesc{.wrap = TextureWrap::Repeat}, error);
  });
  catalog.RegisterKind<Sprite>(
      kCatalogSpriteKind, [](const CatalogSource& source, std::string& error) -> std::shared_ptr<Sprite> {
        auto texture = DecodeCatalogTexture(source, TextureDesc{.wrap = TextureWrap::Clamp}, error);
        // The decoder has already filled error, so null is enough here.
        if (!texture) return nullptr;
        return std::make_shared<Sprite>(Sprite{.texture = std::move(texture), .rect = {}});
      });
}

}  // namespace eng
