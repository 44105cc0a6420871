#version 300 es
precision mediump float;
in vec2 v_Uv;
in vec3 v_Diffuse;
in vec3 v_Added;
out vec4 o_Color;
// Main texture × colour, lit by the values the vertices worked out (vertexlit.vert).
uniform sampler2D _MainTex;
uniform vec4 _Color;
void main() {
#ifdef NO_MAIN_TEX
  vec4 albedo = _Color;  // no main texture: the white stand-in would change nothing
#else
  vec4 albedo = texture(_MainTex, v_Uv) * _Color;
#endif
  o_Color = vec4(albedo.rgb * v_Diffuse + v_Added, albedo.a);
}
