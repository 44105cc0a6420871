#version 300 es
// Lit per vertex: the standard surface's soft-plastic lighting worked out at the vertices and
// interpolated, for props that never move and are never painted (the room, the furniture). Their faces
// are flat or gently rounded, where the wrapped diffuse and the ambient are the same per vertex as per
// pixel; the pixel then only multiplies and adds, which is most of a frame's fill on a slow GPU.
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec2 a_Uv;
uniform mat4 u_Model;
uniform mat4 u_ViewProj;
uniform mat3 u_NormalMatrix;
uniform vec3 u_LightDir;
uniform vec3 u_LightColor;
uniform vec3 u_AmbientSky;
uniform vec3 u_AmbientGround;
uniform vec3 u_CameraPos;
out vec2 v_Uv;
out vec3 v_Diffuse;  // multiplies the albedo: ambient and wrapped diffuse
out vec3 v_Added;    // added on top: highlight and rim
void main() {
  vec4 world = u_Model * vec4(a_Position, 1.0);
  vec3 n = normalize(u_NormalMatrix * a_Normal);
  vec3 l = -u_LightDir;  // unit already: the renderer normalises it once per frame
  vec3 v = normalize(u_CameraPos - world.xyz);
  float wrap = max((dot(n, l) + 0.25) / 1.25, 0.0);
  vec3 ambient = mix(u_AmbientGround, u_AmbientSky, n.y * 0.5 + 0.5);
  vec3 h = normalize(l + v);
  float x = max(dot(n, h), 0.0);
  float x6 = x * x;
  x6 = x6 * x6 * x6;
  float x24 = x6 * x6;
  x24 *= x24;
  float spec = x24 * x24 * 0.35 * step(0.0, dot(n, l));
  float r = 1.0 - max(dot(n, v), 0.0);
  float rim = r * r * r * 0.18;
  v_Diffuse = ambient + u_LightColor * wrap;
  v_Added = u_LightColor * spec + vec3(rim);
  v_Uv = a_Uv;
  gl_Position = u_ViewProj * world;
}
