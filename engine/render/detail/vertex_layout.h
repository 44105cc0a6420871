#pragma once
// Vertex attribute slots shared by every shader in assets/shaders (bound by name before linking).
#include <cstddef>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/detail/gl.h"

namespace eng::detail {

enum AttribSlot : GLuint { kAttrPosition = 0, kAttrNormal = 1, kAttrUv = 2, kAttrTangent = 3, kAttrColor = 4 };

struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec2 uv;
  glm::vec4 tangent;
};

// Vertex of billboards and interface quads: position, texture coordinate, colour.
struct ColorVertex {
  glm::vec3 position;
  glm::vec2 uv;
  glm::vec4 color;
};

// Describes MeshVertex to the bound vertex array; colour is a constant white.
inline void SetMeshVertexLayout() {
  const GLsizei stride = sizeof(MeshVertex);
  glEnableVertexAttribArray(kAttrPosition);
  glVertexAttribPointer(kAttrPosition, 3, GL_FLOAT, GL_FALSE, stride, (const void*)offsetof(MeshVertex, position));
  glEnableVertexAttribArray(kAttrNormal);
  glVertexAttribPointer(kAttrNormal, 3, GL_FLOAT, GL_FALSE, stride, (const void*)offsetof(MeshVertex, normal));
  glEnableVertexAttribArray(kAttrUv);
  glVertexAttribPointer(kAttrUv, 2, GL_FLOAT, GL_FALSE, stride, (const void*)offsetof(MeshVertex, uv));
  glEnableVertexAttribArray(kAttrTangent);
  glVertexAttribPointer(kAttrTangent, 4, GL_FLOAT, GL_FALSE, stride, (const void*)offsetof(MeshVertex, tangent));
  glDisableVertexAttribArray(kAttrColor);
  glVertexAttrib4f(kAttrColor, 1.0f, 1.0f, 1.0f, 1.0f);
}

// Describes ColorVertex to the bound vertex array; normal points up, tangent along X.
inline void SetColorVertexLayout() {
  const GLsizei stride = sizeof(ColorVertex);
  glEnableVertexAttribArray(kAttrPosition);
  glVertexAttribPointer(kAttrPosition, 3, GL_FLOAT, GL_FALSE, stride, (const void*)offsetof(ColorVertex, position));
  glEnableVertexAttribArray(kAttrUv);
  glVertexAttribPointer(kAttrUv, 2, GL_FLOAT, GL_FALSE, stride, (const void*)offsetof(ColorVertex, uv));
  glEnableVertexAttribArray(kAttrColor);
  glVertexAttribPointer(kAttrColor, 4, GL_FLOAT, GL_FALSE, stride, (const void*)offsetof(ColorVertex, color));
  glDisableVertexAttribArray(kAttrNormal);
  glVertexAttrib3f(kAttrNormal, 0.0f, 1.0f, 0.0f);
  glDisableVertexAttribArray(kAttrTangent);
  glVertexAttrib4f(kAttrTangent, 1.0f, 0.0f, 0.0f, 1.0f);
}

}  // namespace eng::detail
