#version 300 es
precision mediump float;
in vec2 v_Uv;
in vec3 v_Diffuse;
in vec3 v_Added;
out vec4 o_Color;
// Dip liquid: the painted main texture. While "_Masked" is on, the hole mask "_MainTex_2" cuts the
// controller's outline out of the surface where the controller goes in (mask alpha × red over half),
// and a darker ring hugs the cut like a meniscus. "_Masked" = 0 shows the plain liquid. Lit by the
// values the vertices worked out (liquid.vert).
uniform sampler2D _MainTex;
uniform sampler2D _MainTex_2;
uniform vec4 _Color;
uniform int _Masked;
void main() {
  vec4 albedo = texture(_MainTex, v_Uv) * _Color;
  if (_Masked != 0) {
    vec4 hole = texture(_MainTex_2, v_Uv);
    float m = hole.a * hole.r;
    if (m > 0.5) discard;
    albedo.rgb *= 1.0 - 0.35 * smoothstep(0.15, 0.5, m);
  }
  o_Color = vec4(albedo.rgb * v_Diffuse + v_Added, albedo.a);
}
