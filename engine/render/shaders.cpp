#include "engine/render/shaders.h"

namespace engine::shaders {

const char* const kSurfaceVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
uniform mat4 u_viewProj;
uniform mat4 u_model;
uniform mat3 u_normalMatrix;
uniform vec3 u_cameraPos;
out vec3 v_normal;
out vec4 v_color;
out float v_dist;
void main() {
  vec4 world = u_model * vec4(a_position, 1.0);
  v_normal = u_normalMatrix * a_normal;
  v_color = a_color;
  v_dist = distance(world.xyz, u_cameraPos);
  gl_Position = u_viewProj * world;
}
)";

// Half of the ambient follows the surface's facing to the sky, so shapes keep their
// form on the side away from the sun without any side going dark.
const char* const kSurfaceFragment = R"(#version 300 es
precision mediump float;
in vec3 v_normal;
in vec4 v_color;
in float v_dist;
uniform vec4 u_color;
uniform vec3 u_toLight;
uniform vec3 u_lightColor;
uniform vec3 u_ambient;
uniform float u_lit;
uniform vec3 u_fogColor;
uniform vec2 u_fog;
out vec4 o_color;
void main() {
  vec3 n = normalize(v_normal);
  if (!gl_FrontFacing) n = -n;
  float ndl = max(dot(n, u_toLight), 0.0);
  vec3 light = u_ambient * (0.85 + 0.15 * n.y) + u_lightColor * ndl;
  light = mix(vec3(1.0), light, u_lit);
  vec4 base = u_color * v_color;
  vec3 c = base.rgb * light;
  float f = clamp((v_dist - u_fog.x) * u_fog.y, 0.0, 1.0);
  o_color = vec4(mix(c, u_fogColor, f), base.a);
}
)";

const char* const kSkyVertex = R"(#version 300 es
layout(location = 0) in vec2 a_position;
out vec2 v_ndc;
void main() {
  v_ndc = a_position;
  gl_Position = vec4(a_position, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(#version 300 es
precision mediump float;
in vec2 v_ndc;
uniform mat4 u_inverseViewProj;
uniform vec4 u_top;
uniform vec4 u_horizon;
out vec4 o_color;
void main() {
  vec4 a = u_inverseViewProj * vec4(v_ndc, -1.0, 1.0);
  vec4 b = u_inverseViewProj * vec4(v_ndc, 1.0, 1.0);
  vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
  float t = clamp(dir.y, 0.0, 1.0);
  o_color = vec4(mix(u_horizon.rgb, u_top.rgb, sqrt(t)), 1.0);
}
)";

const char* const kSpriteVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_viewProj;
uniform vec3 u_cameraPos;
out vec2 v_uv;
out vec4 v_color;
out float v_dist;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_dist = distance(a_position, u_cameraPos);
  gl_Position = u_viewProj * vec4(a_position, 1.0);
}
)";

// Mode 0: the texture's red channel is coverage (text). Mode 1: a soft round dot
// (particles). Mode 2: the colour alone (trails).
const char* const kSpriteFragment = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
in float v_dist;
uniform sampler2D u_texture;
uniform int u_mode;
uniform vec3 u_fogColor;
uniform vec2 u_fog;
out vec4 o_color;
void main() {
  float a = 1.0;
  if (u_mode == 0) a = texture(u_texture, v_uv).r;
  else if (u_mode == 1) a = 1.0 - smoothstep(0.6, 1.0, length(v_uv * 2.0 - 1.0));
  float f = clamp((v_dist - u_fog.x) * u_fog.y, 0.0, 1.0);
  o_color = vec4(mix(v_color.rgb, u_fogColor, f), v_color.a * a);
  if (o_color.a < 0.004) discard;
}
)";

const char* const kScreenVertex = R"(#version 300 es
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
uniform vec2 u_screen;
out vec2 v_uv;
out vec2 v_pixel;
void main() {
  v_uv = a_uv;
  v_pixel = a_position;
  gl_Position = vec4(a_position.x / u_screen.x * 2.0 - 1.0, 1.0 - a_position.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";

// Mode 0: a rounded rectangle (u_rect = centre and half size in pixels) with a one-pixel
// anti-aliased edge, optionally blurred into a shadow by u_softness. Mode 1: text coverage
// from the texture. Mode 2: the vignette.
const char* const kScreenFragment = R"(#version 300 es
precision highp float;
in vec2 v_uv;
in vec2 v_pixel;
uniform int u_mode;
uniform vec4 u_color;
uniform vec4 u_rect;
uniform float u_radius;
uniform float u_softness;
uniform sampler2D u_texture;
uniform vec2 u_screen;
uniform vec2 u_vignette;
out vec4 o_color;
void main() {
  float a;
  if (u_mode == 0) {
    vec2 q = abs(v_pixel - u_rect.xy) - u_rect.zw + vec2(u_radius);
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - u_radius;
    a = clamp(0.5 - d / max(u_softness, 1.0), 0.0, 1.0);
  } else if (u_mode == 1) {
    a = texture(u_texture, v_uv).r;
  } else {
    vec2 p = (v_pixel / u_screen - 0.5) * 2.0;
    p.x *= mix(1.0, u_screen.x / u_screen.y, 0.5);
    float r = length(p);
    float inner = mix(1.25, 0.25, u_vignette.x);
    a = u_vignette.x * smoothstep(inner, inner + u_vignette.y * 1.2 + 0.05, r);
  }
  o_color = vec4(u_color.rgb, u_color.a * a);
  if (o_color.a < 0.002) discard;
}
)";

}  // namespace engine::shaders
