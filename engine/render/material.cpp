/*
 * Stores a material's named colours, textures, integers and floats in four separate maps, so one
 * name can hold a value of each kind. Setters go through one insert-or-overwrite helper, and
 * getters return a default without adding an entry.
 */
#include "engine/render/material.h"

#include "engine/render/texture.h"

namespace eng {
namespace {

template <class Map, class V>
void Put(Map& m, std::string_view key, V&& v) {
  // The maps compare with std::less<>, so the string_view is looked up directly and a std::string
  // is built only when a new key is inserted.
  auto it = m.find(key);
  if (it == m.end())
    m.emplace(std::string(key), std::forward<V>(v));
  else
    it->second = std::forward<V>(v);
}

}  // namespace

void Material::SetColor(std::string_view property, const glm::vec4& c) { Put(colors_, property, c); }

glm::vec4 Material::GetColor(std::string_view property) const {
  auto it = colors_.find(property);
  return it == colors_.end() ? glm::vec4(1.0f) : it->second;
}

bool Material::HasColor(std::string_view property) const { return colors_.find(property) != colors_.end(); }

void Material::SetTexture(std::string_view property, std::shared_ptr<Texture> t) {
  Put(textures_, property, std::move(t));
}

const std::shared_ptr<Texture>& Material::GetTexture(std::string_view property) const {
  // The getter returns a reference, so a missing texture needs a null pointer that outlives the
  // call.
  static const std::shared_ptr<Texture> kNone;
  auto it = textures_.find(property);
  return it == textures_.end() ? kNone : it->second;
}

// A property explicitly set to null still counts as present here, though GetTexture returns null
// for it.
bool Material::HasTexture(std::string_view property) const { return textures_.find(property) != textures_.end(); }

void Material::SetInt(std::string_view property, int v) { Put(ints_, property, v); }

int Material::GetInt(std::string_view property) const {
  auto it = ints_.find(property);
  return it == ints_.end() ? 0 : it->second;
}

bool Material::HasInt(std::string_view property) const { return ints_.find(property) != ints_.end(); }

void Material::SetFloat(std::string_view property, float v) { Put(floats_, property, v); }

float Material::GetFloat(std::string_view property) const {
  auto it = floats_.find(property);
  return it == floats_.end() ? 0.0f : it->second;
}

bool Material::HasFloat(std::string_view property) const { return floats_.find(property) != floats_.end(); }

}  // namespace eng
