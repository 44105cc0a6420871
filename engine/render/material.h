#pragma once
// A material: a shader name plus named properties — colours, textures, integers and floats — that the
// shader reads as uniforms of the same names ("_Color", "_MainTex", "_Icon", "_TextA", "_MainTex_2",
// "_Masked"). Plain value type: copying gives an independent material whose textures are shared.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <glm/vec4.hpp>

namespace eng {

class Texture;

// How a material's pixels combine with what is already drawn.
enum class BlendMode {
  Opaque,    // depth-written, drawn first, front to back
  Alpha,     // straight alpha blending, drawn after the opaque ones, back to front
  Additive,  // glows and sparks, drawn with the transparent ones
};

class Material {
 public:
  Material() = default;
  // A material using the shader assets/shaders/<shader>.vert/.frag.
  explicit Material(std::string shader) : shader_(std::move(shader)) {}

  const std::string& shader() const { return shader_; }
  void SetShader(std::string shader) { shader_ = std::move(shader); }
  std::string name;  // for logs and the driver
  BlendMode blend = BlendMode::Opaque;
  bool doubleSided = false;
  int renderQueue = 0;  // within one blend group, lower draws first (ties keep the distance order)

  // Colours. A colour that was never set reads as white.
  void SetColor(std::string_view property, const glm::vec4& c);
  glm::vec4 GetColor(std::string_view property) const;
  bool HasColor(std::string_view property) const;
  // Shorthands for "_Color".
  glm::vec4 color() const { return GetColor("_Color"); }
  void SetColor(const glm::vec4& c) { SetColor("_Color", c); }

  // Textures. A texture that was never set (or set to null) reads as null; shaders then sample white.
  void SetTexture(std::string_view property, std::shared_ptr<Texture> t);
  const std::shared_ptr<Texture>& GetTexture(std::string_view property) const;
  bool HasTexture(std::string_view property) const;
  // Shorthands for "_MainTex".
  const std::shared_ptr<Texture>& mainTexture() const { return GetTexture("_MainTex"); }
  void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }

  // Integers and floats; unset reads as 0.
  void SetInt(std::string_view property, int v);
  int GetInt(std::string_view property) const;
  bool HasInt(std::string_view property) const;
  void SetFloat(std::string_view property, float v);
  float GetFloat(std::string_view property) const;
  bool HasFloat(std::string_view property) const;

  // All properties, for the renderer's uniform upload and the driver.
  const std::map<std::string, glm::vec4, std::less<>>& colors() const { return colors_; }
  const std::map<std::string, std::shared_ptr<Texture>, std::less<>>& textures() const { return textures_; }
  const std::map<std::string, int, std::less<>>& ints() const { return ints_; }
  const std::map<std::string, float, std::less<>>& floats() const { return floats_; }

 private:
  std::string shader_ = "standard";
  std::map<std::string, glm::vec4, std::less<>> colors_;
  std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
  std::map<std::string, int, std::less<>> ints_;
  std::map<std::string, float, std::less<>> floats_;
};

}  // namespace eng
