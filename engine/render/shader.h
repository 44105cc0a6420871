#pragma once
// Shader programs built from GLSL ES 3.00 sources (assets/shaders/<name>.vert and .frag). Engine
// uniforms are named u_* and set by the renderer; every other uniform is a material property of the
// same name (vec4 = colour, sampler2D = texture, int = integer, float = float).
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace eng {
namespace detail {
class GlState;
}

class GpuDevice;
class Material;
struct GpuLifetime;

// Locations of the engine's own uniforms in one program (-1 = not used by it).
struct EngineUniforms {
  int model = -1, viewProj = -1, normalMatrix = -1;
  int lightDir = -1, lightColor = -1, ambientSky = -1, ambientGround = -1, cameraPos = -1, time = -1;
};

class ShaderProgram {
 public:
  // Compiles and links on the current context. On failure returns null and puts the stage, `name` and
  // the GL info log in *error.
  static std::unique_ptr<ShaderProgram> Build(GpuDevice& device, const std::string& name, const std::string& vertSrc,
                                              const std::string& fragSrc, std::string* error);
  ~ShaderProgram();
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  const std::string& name() const { return name_; }
  bool isFallback() const { return fallback_; }
  const EngineUniforms& engine() const { return engine_; }
  uint32_t glName() const { return program_; }
  // Makes the program current.
  void Use() const;
  // Sets the material uniforms from `m`; textures are synced and bound to consecutive units through
  // `state`, with `whiteTexture` standing in for any texture the material lacks. The program must be
  // current.
  void ApplyMaterial(GpuDevice& device, const Material& m, uint32_t whiteTexture, detail::GlState& state) const;

  // Uniform setters for the current program that send a value only when it differs from the one the
  // program holds (uniforms are program state: they keep their values between draws and frames).
  // Location -1 (not used by this program) does nothing.
  void SetUniform(int location, const glm::mat4& v) const;
  void SetUniform(int location, const glm::mat3& v) const;
  void SetUniform(int location, const glm::vec3& v) const;
  void SetUniform(int location, const glm::vec4& v) const;
  void SetUniform(int location, float v) const;
  void SetUniform(int location, int v) const;
  // Uniform values sent to GL and skipped as unchanged since the program was built (statistics).
  size_t uniformsSent() const { return uniformsSent_; }
  size_t uniformsSkipped() const { return uniformsSkipped_; }

 private:
  friend class ShaderLibrary;
  struct Property {
    std::string name;
    uint32_t type = 0;
    int location = -1;
    int unit = -1;  // samplers only
  };
  ShaderProgram() = default;
  // True (and the value remembered) when `bytes` at `location` differ from what was last sent.
  bool Changed(int location, const void* data, uint8_t bytes) const;

  std::string name_;
  uint32_t program_ = 0;
  bool fallback_ = false;
  EngineUniforms engine_;
  std::vector<Property> properties_;
  std::weak_ptr<GpuLifetime> gpuLife_;
  // The value last sent to each uniform location (bytes = 0: none yet).
  struct SentValue {
    uint8_t bytes = 0;
    alignas(4) unsigned char data[64];
  };
  mutable std::vector<SentValue> sent_;
  mutable size_t uniformsSent_ = 0, uniformsSkipped_ = 0;
};

// Programs by name, compiled on first use from a folder of sources. A program that fails to load,
// compile or link is logged with the file and the GL info log and replaced by a plain magenta one.
class ShaderLibrary {
 public:
  explicit ShaderLibrary(std::string folder) : folder_(std::move(folder)) {}
  // The program `name`, built now if needed; never null while the device lives.
  const ShaderProgram& Get(GpuDevice& device, const std::string& name);
  // The program `name` built with `#define <define>` after its version line, when its sources use that
  // name (else the plain program): shaders offer cheaper forms this way, such as "NO_MAIN_TEX" for a
  // material without a main texture, which would only sample the white stand-in.
  const ShaderProgram& GetVariant(GpuDevice& device, const std::string& name, const std::string& define);
  // Builds a program from sources given in code (tests and built-ins), replacing any of that name.
  const ShaderProgram& Add(GpuDevice& device, const std::string& name, const std::string& vertSrc,
                           const std::string& fragSrc);
  const std::string& folder() const { return folder_; }

 private:
  const ShaderProgram& Fallback(GpuDevice& device);
  std::string folder_;
  std::map<std::string, std::unique_ptr<ShaderProgram>> programs_;
  std::map<std::string, bool, std::less<>> variantUsed_;  // "name#define": do the sources use the define
  std::set<std::string> added_;                           // programs given in code (Add): no variants
  std::unique_ptr<ShaderProgram> fallback_;
};

}  // namespace eng
