#pragma once
// Shader programs built from GLSL ES 3.00 sources (assets/shaders/<name>.vert and .frag). Engine
// uniforms are named u_* and set by the renderer; every other uniform is a material property of the
// same name (vec4 = colour, sampler2D = texture, int = integer, float = float).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace eng {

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
  // Makes the program current.
  void Use() const;
  // Sets the material uniforms from `m`; textures are synced and bound to consecutive units, with
  // `whiteTexture` standing in for any texture the material lacks.
  void ApplyMaterial(GpuDevice& device, const Material& m, uint32_t whiteTexture) const;

 private:
  friend class ShaderLibrary;
  struct Property {
    std::string name;
    uint32_t type = 0;
    int location = -1;
    int unit = -1;  // samplers only
  };
  ShaderProgram() = default;

  std::string name_;
  uint32_t program_ = 0;
  bool fallback_ = false;
  EngineUniforms engine_;
  std::vector<Property> properties_;
  std::weak_ptr<GpuLifetime> gpuLife_;
};

// Programs by name, compiled on first use from a folder of sources. A program that fails to load,
// compile or link is logged with the file and the GL info log and replaced by a plain magenta one.
class ShaderLibrary {
 public:
  explicit ShaderLibrary(std::string folder) : folder_(std::move(folder)) {}
  // The program `name`, built now if needed; never null while the device lives.
  const ShaderProgram& Get(GpuDevice& device, const std::string& name);
  // Builds a program from sources given in code (tests and built-ins), replacing any of that name.
  const ShaderProgram& Add(GpuDevice& device, const std::string& name, const std::string& vertSrc,
                           const std::string& fragSrc);
  const std::string& folder() const { return folder_; }

 private:
  const ShaderProgram& Fallback(GpuDevice& device);
  std::string folder_;
  std::map<std::string, std::unique_ptr<ShaderProgram>> programs_;
  std::unique_ptr<ShaderProgram> fallback_;
};

}  // namespace eng
