#version 300 es
// Unlit: interface quads, billboards and flat-coloured meshes. Vertex colour is white for meshes.
layout(location = 0) in vec3 a_Position;
layout(location = 2) in vec2 a_Uv;
layout(location = 4) in vec4 a_Color;
uniform mat4 u_Model;
uniform mat4 u_ViewProj;
out vec2 v_Uv;
out vec4 v_Color;
void main() {
  v_Uv = a_Uv;
  v_Color = a_Color;
  gl_Position = u_ViewProj * u_Model * vec4(a_Position, 1.0);
}
