/*
 * Turns GLSL vertex and fragment sources into linked GL programs, feeds them uniforms and material
 * properties, and hands them out by name. A library lookup reads two files or takes given sources,
 * builds them once, and keeps the result, failures included, so a broken shader is drawn with a
 * built-in magenta program. Building a program also reflects its uniforms, splitting them into
 * engine values named u_* and material properties. Uniform writes go through a per-program memory
 * of the last value sent and are skipped when nothing changed. They reach whichever program is
 * current, so Use must come before SetUniform or ApplyMaterial.
 */
#include "engine/render/shader.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include <glm/gtc/type_ptr.hpp>

#include "engine/core/log.h"
#include "engine/render/detail/gl.h"
#include "engine/render/detail/gl_state.h"
#include "engine/render/detail/vertex_layout.h"
#include "engine/render/gpu_device.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"

namespace eng {
namespace {

const char* kTag = "render";

// The fallback pair reads only the position attribute and two matrices, so it can draw any mesh
// whatever its material holds; uniforms it lacks have location -1 and their writes are dropped.
const char* kFallbackVert = R"(#version 300 es
layout(location = 0) in vec3 a_Position;
uniform mat4 u_Model;
uniform mat4 u_ViewProj;
void main() { gl_Position = u_ViewProj * u_Model * vec4(a_Position, 1.0); }
)";

const char* kFallbackFrag = R"(#version 300 es
precision mediump float;
out vec4 o_Color;
void main() { o_Color = vec4(1.0, 0.0, 1.0, 1.0); }
)";

// GL reports the length with its terminating zero counted, so 1 means an empty log; the terminator
// and trailing newlines are trimmed before returning.
std::string InfoLog(GLuint object, bool isProgram) {
  GLint len = 0;
  if (isProgram)
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &len);
  else
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &len);
  if (len <= 1) return "(no info log)";
  std::string log(size_t(len), '\0');
  if (isProgram)
    glGetProgramInfoLog(object, len, nullptr, log.data());
  else
    glGetShaderInfoLog(object, len, nullptr, log.data());
  while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
  return log;
}

// Returns 0 on failure, with the shader object already deleted and the compiler's log in `error`;
// on success the caller owns the object.
GLuint Compile(GLenum stage, const std::string& src, std::string& error) {
  GLuint s = glCreateShader(stage);
  const char* text = src.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    error = InfoLog(s, false);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// False only when the file cannot be opened; an empty file reads as true with empty text. Binary
// mode keeps the bytes as they are on disk.
bool ReadText(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

}  // namespace

// Returns null on any failure, with the stage and the GL log in *error and every GL object made so
// far deleted. On success no program is current afterwards, so a caller must call Use even if
// another program was bound before.
std::unique_ptr<ShaderProgram> ShaderProgram::Build(GpuDevice& device, const std::string& name,
                                                    const std::string& vertSrc, const std::string& fragSrc,
                                                    std::string* error) {
  std::string log;
  GLuint vs = Compile(GL_VERTEX_SHADER, vertSrc, log);
  if (!vs) {
    if (error) *error = name + ".vert: compile failed: " + log;
    return nullptr;
  }
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragSrc, log);
  if (!fs) {
    glDeleteShader(vs);
    if (error) *error = name + ".frag: compile failed: " + log;
    return nullptr;
  }
  GLuint prog = glCreateProgram();
  glAttachShader(prog, vs);
  glAttachShader(prog, fs);
  // Attribute bindings take effect only at link time, so they must precede glLinkProgram. They
  // give every program the same slots, which lets one vertex layout serve them all.
  glBindAttribLocation(prog, detail::kAttrPosition, "a_Position");
  glBindAttribLocation(prog, detail::kAttrNormal, "a_Normal");
  glBindAttribLocation(prog, detail::kAttrUv, "a_Uv");
  glBindAttribLocation(prog, detail::kAttrTangent, "a_Tangent");
  glBindAttribLocation(prog, detail::kAttrColor, "a_Color");
  glLinkProgram(prog);
  // Deleting an attached shader only marks it; GL frees it together with the program, or at once
  // if the program is deleted after a failed link.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(prog, GL_LINK_STATUS, &ok);
  if (!ok) {
    if (error) *error = name + ": link failed: " + InfoLog(prog, true);
    glDeleteProgram(prog);
    return nullptr;
  }

  std::unique_ptr<ShaderProgram> p(new ShaderProgram());
  p->name_ = name;
  p->program_ = prog;
  // Lets the destructor tell whether the device still exists without keeping it alive.
  p->gpuLife_ = device.lifetime();
  auto& e = p->engine_;
  e.model = glGetUniformLocation(prog, "u_Model");
  e.viewProj = glGetUniformLocation(prog, "u_ViewProj");
  e.normalMatrix = glGetUniformLocation(prog, "u_NormalMatrix");
  e.lightDir = glGetUniformLocation(prog, "u_LightDir");
  e.lightColor = glGetUniformLocation(prog, "u_LightColor");
  e.ambientSky = glGetUniformLocation(prog, "u_AmbientSky");
  e.ambientGround = glGetUniformLocation(prog, "u_AmbientGround");
  e.cameraPos = glGetUniformLocation(prog, "u_CameraPos");
  e.time = glGetUniformLocation(prog, "u_Time");

  // Every active uniform not named u_* is a material property.
  GLint count = 0;
  glGetProgramiv(prog, GL_ACTIVE_UNIFORMS, &count);
  int unit = 0;
  // glUniform1i below writes to the current program, so this one has to be bound during the loop.
  glUseProgram(prog);
  for (GLint i = 0; i < count; ++i) {
    char buf[128];
    GLsizei len = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(prog, GLuint(i), sizeof(buf), &len, &size, &type, buf);
    std::string uname(buf, size_t(len));
    if (uname.rfind("u_", 0) == 0) continue;
    Property prop{uname, type, glGetUniformLocation(prog, buf), -1};
    if (type == GL_SAMPLER_2D) {
      // Each 2D sampler gets its own texture unit for the program's whole life: with properties
      // sampler, float, sampler the units are 0, -1, 1. The sampler uniform is therefore set once
      // here and ApplyMaterial only binds textures.
      prop.unit = unit++;
      glUniform1i(prop.location, prop.unit);
    }
    p->properties_.push_back(std::move(prop));
  }
  glUseProgram(0);
  int maxLocation = -1;
  for (int loc : {e.model, e.viewProj, e.normalMatrix, e.lightDir, e.lightColor, e.ambientSky, e.ambientGround,
                  e.cameraPos, e.time}) {
    maxLocation = std::max(maxLocation, loc);
  }
  for (const Property& prop : p->properties_) maxLocation = std::max(maxLocation, prop.location);
  // One slot per location up to the highest in use: a highest location of 11 gives 12 slots, and
  // no uniforms at all (-1) gives none. The cap of 4096 matches the limit in Changed.
  p->sent_.resize(size_t(std::min(maxLocation + 1, 4096)));
  return p;
}

ShaderProgram::~ShaderProgram() {
  // Once the device is gone the program name means nothing to GL, so it is left alone.
  if (program_ && !gpuLife_.expired()) glDeleteProgram(program_);
}

void ShaderProgram::Use() const { glUseProgram(program_); }

// Tells whether a value must be sent, and records it as sent when so; a true result obliges the
// caller to make the glUniform call, or the memory and GL disagree. This works because GL keeps
// uniform values per program across switches. Location -1, a uniform the program lacks, is never
// sent. The comparison is bitwise, so 0.0 and -0.0 count as different and cost just one extra
// call.
bool ShaderProgram::Changed(int location, const void* data, uint8_t bytes) const {
  if (location < 0) return false;
  if (size_t(location) >= sent_.size()) {
    // Locations are small on the drivers we know; a driver that spreads them far is simply not cached.
    if (location >= 4096) return true;
    sent_.resize(size_t(location) + 1);
  }
  SentValue& v = sent_[size_t(location)];
  if (v.bytes == bytes && std::memcmp(v.data, data, bytes) == 0) {
    ++uniformsSkipped_;
    return false;
  }
  v.bytes = bytes;
  std::memcpy(v.data, data, bytes);
  ++uniformsSent_;
  return true;
}

void ShaderProgram::SetUniform(int location, const glm::mat4& v) const {
  if (Changed(location, glm::value_ptr(v), sizeof v)) glUniformMatrix4fv(location, 1, GL_FALSE, glm::value_ptr(v));
}
void ShaderProgram::SetUniform(int location, const glm::mat3& v) const {
  if (Changed(location, glm::value_ptr(v), sizeof v)) glUniformMatrix3fv(location, 1, GL_FALSE, glm::value_ptr(v));
}
void ShaderProgram::SetUniform(int location, const glm::vec3& v) const {
  if (Changed(location, glm::value_ptr(v), sizeof v)) glUniform3fv(location, 1, glm::value_ptr(v));
}
void ShaderProgram::SetUniform(int location, const glm::vec4& v) const {
  if (Changed(location, glm::value_ptr(v), sizeof v)) glUniform4fv(location, 1, glm::value_ptr(v));
}
void ShaderProgram::SetUniform(int location, float v) const {
  if (Changed(location, &v, sizeof v)) glUniform1f(location, v);
}
void ShaderProgram::SetUniform(int location, int v) const {
  if (Changed(location, &v, sizeof v)) glUniform1i(location, v);
}

// Walks the program's properties rather than the material's, so values the shader does not declare
// are ignored. Property types other than those below are left unset.
void ShaderProgram::ApplyMaterial(GpuDevice& device, const Material& m, uint32_t whiteTexture,
                                  detail::GlState& state) const {
  for (const auto& p : properties_) {
    switch (p.type) {
      case GL_FLOAT_VEC4: SetUniform(p.location, m.GetColor(p.name)); break;
      case GL_SAMPLER_2D: {
        const auto& t = m.GetTexture(p.name);
        // A sampler without a texture still gets a bind, otherwise it would read whatever the
        // previous draw left on that unit.
        GLuint name = whiteTexture;
        if (t) {
          // An upload inside Sync binds to the active unit, behind the cache's back.
          const size_t uploaded = t->uploadedBytes();
          name = t->Sync(device);
          if (t->uploadedBytes() != uploaded) state.ForgetTextures();
        }
        state.BindTexture(p.unit, name);
        break;
      }
      case GL_INT:
      case GL_BOOL: SetUniform(p.location, m.GetInt(p.name)); break;
      case GL_FLOAT:
        // Integer properties also reach float uniforms, so a shader may read "_Masked" either way.
        SetUniform(p.location, m.HasFloat(p.name) ? m.GetFloat(p.name) : float(m.GetInt(p.name)));
        break;
      default: break;
    }
  }
}

// Built at first need and kept for the library's life. It relies on no file, so it works when the
// shader folder is missing.
const ShaderProgram& ShaderLibrary::Fallback(GpuDevice& device) {
  if (!fallback_) {
    std::string error;
    fallback_ = ShaderProgram::Build(device, "fallback", kFallbackVert, kFallbackFrag, &error);
    ENG_ASSERT(fallback_ != nullptr, "the built-in magenta shader must compile on any GL ES 3.0 context");
    fallback_->fallback_ = true;
  }
  return *fallback_;
}

// A null entry means an earlier attempt failed: the name stays on the fallback and its files are
// not read again. Programs given to Add are found here first, before any file is looked at.
const ShaderProgram& ShaderLibrary::Get(GpuDevice& device, const std::string& name) {
  auto it = programs_.find(name);
  if (it != programs_.end()) return it->second ? *it->second : Fallback(device);
  std::string vert, frag;
  std::string vpath = folder_ + "/" + name + ".vert", fpath = folder_ + "/" + name + ".frag";
  if (!ReadText(vpath, vert) || !ReadText(fpath, frag)) {
    LogError(kTag, "cannot read shader '" + (vert.empty() ? vpath : fpath) + "'; drawing with the magenta shader");
    programs_[name] = nullptr;  // logged once, not every frame
    return Fallback(device);
  }
  std::string error;
  auto program = ShaderProgram::Build(device, name, vert, frag, &error);
  if (!program) {
    LogError(kTag, "shader " + folder_ + "/" + error + "; drawing with the magenta shader");
    programs_[name] = nullptr;
    return Fallback(device);
  }
  auto& slot = programs_[name];
  slot = std::move(program);
  return *slot;
}

// Returns the program built with `define` set, or the plain one when neither source mentions it,
// so shaders that ignore a define share one program. The mention is a plain text search, so a
// longer word containing the define counts too.
const ShaderProgram& ShaderLibrary::GetVariant(GpuDevice& device, const std::string& name, const std::string& define) {
  if (added_.count(name)) return Get(device, name);
  const std::string key = name + "#" + define;
  auto used = variantUsed_.find(key);
  if (used == variantUsed_.end()) {
    std::string vert, frag;
    const bool read = ReadText(folder_ + "/" + name + ".vert", vert) && ReadText(folder_ + "/" + name + ".frag", frag);
    const bool uses = read && (vert.find(define) != std::string::npos || frag.find(define) != std::string::npos);
    // Remembers the answer per name and define, so the files are searched once. Unreadable files
    // store false, which sends the call to Get, where the failure is logged.
    used = variantUsed_.emplace(key, uses).first;
    if (uses) {
      // After the first line: "#version" must stay the sources' first.
      auto withDefine = [&](const std::string& src) {
        const size_t eol = src.find('\n');
        // With define X, "#version 300 es" is followed by "#define X 1" and then the rest. A
        // source with no line break is passed unchanged.
        return eol == std::string::npos ? src
                                        : src.substr(0, eol + 1) + "#define " + define + " 1\n" + src.substr(eol + 1);
      };
      std::string error;
      auto program = ShaderProgram::Build(device, key, withDefine(vert), withDefine(frag), &error);
      if (!program) LogError(kTag, "shader " + folder_ + "/" + error + "; drawing with the magenta shader");
      // Stored even when null, so a failed variant draws with the fallback and is not rebuilt
      // every frame.
      programs_[key] = std::move(program);
    }
  }
  if (!used->second) return Get(device, name);
  auto it = programs_.find(key);
  return it != programs_.end() && it->second ? *it->second : Fallback(device);
}

// Adding a name again replaces its program, so references obtained earlier for that name must not
// be used afterwards. A failed build replaces it too, and the name then draws with the fallback.
const ShaderProgram& ShaderLibrary::Add(GpuDevice& device, const std::string& name, const std::string& vertSrc,
                                        const std::string& fragSrc) {
  added_.insert(name);  // its variants are this program too: the files of that name no longer apply
  std::string error;
  auto program = ShaderProgram::Build(device, name, vertSrc, fragSrc, &error);
  if (!program) {
    LogError(kTag, "shader " + error + "; drawing with the magenta shader");
    programs_[name] = nullptr;
    return Fallback(device);
  }
  auto& slot = programs_[name];
  slot = std::move(program);
  return *slot;
}

}  // namespace eng
