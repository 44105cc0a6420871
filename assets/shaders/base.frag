#version 300 es
precision mediump float;
in vec3 v_WorldPos;
in vec3 v_Normal;
in vec2 v_Uv;
out vec4 o_Color;
// Base part: the buttons take the button colour "_Color" and show the icon sheet "_Icon" on top
// (the icons' alpha says where). The base mesh maps its button faces into the icon sheet.
uniform sampler2D _MainTex;
uniform sampler2D _Icon;
uniform vec4 _Color;
// Soft plastic: wrapped diffuse from the one directional light, a sky-to-ground ambient, a small
// glossy highlight and a faint rim that lifts silhouettes off the background.
uniform vec3 u_LightDir;
uniform vec3 u_LightColor;
uniform vec3 u_AmbientSky;
uniform vec3 u_AmbientGround;
uniform vec3 u_CameraPos;
vec3 Shade(vec3 albedo, vec3 n) {
  n = normalize(gl_FrontFacing ? n : -n);
  vec3 l = -u_LightDir;  // unit already: the renderer normalises it once per frame
  vec3 v = normalize(u_CameraPos - v_WorldPos);
  float wrap = max((dot(n, l) + 0.25) / 1.25, 0.0);
  vec3 ambient = mix(u_AmbientGround, u_AmbientSky, n.y * 0.5 + 0.5);
  vec3 h = normalize(l + v);
  // x^48 and r^3 by multiplication: exact, and far cheaper per pixel than pow's exp and log.
  float x = max(dot(n, h), 0.0);
  float x6 = x * x;
  x6 = x6 * x6 * x6;
  float x24 = x6 * x6;
  x24 *= x24;
  float spec = x24 * x24 * 0.35 * step(0.0, dot(n, l));
  float r = 1.0 - max(dot(n, v), 0.0);
  float rim = r * r * r * 0.18;
  return albedo * (ambient + u_LightColor * wrap) + u_LightColor * spec + vec3(rim);
}
void main() {
#ifdef NO_MAIN_TEX
  vec4 body = _Color;  // no main texture: the white stand-in would change nothing
#else
  vec4 body = texture(_MainTex, v_Uv) * _Color;
#endif
  vec4 icon = texture(_Icon, v_Uv);
  vec3 albedo = mix(body.rgb, icon.rgb, icon.a);
  o_Color = vec4(Shade(albedo, v_Normal), 1.0);
}
