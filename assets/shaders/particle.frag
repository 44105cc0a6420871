#version 300 es
precision mediump float;
// Billboard particles: texture × colour × the particle's colour; "_Round" = 1 fades the square to a
// soft disc, so particles need no texture of their own.
in vec2 v_Uv;
in vec4 v_Color;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform int _Round;
out vec4 o_Color;
void main() {
  vec4 c = texture(_MainTex, v_Uv) * _Color * v_Color;
  if (_Round != 0) c.a *= 1.0 - smoothstep(0.55, 1.0, length(v_Uv * 2.0 - 1.0));
  if (c.a < 0.004) discard;
  o_Color = c;
}
