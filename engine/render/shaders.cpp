#include "engine/render/shaders.h"

namespace engine::shaders {

// Lit and unlit surfaces. Light is worked out per vertex: the meshes are smooth enough
// for it, and a software rasteriser spends most of a frame in the fragment stage, which
// is left with the fog and the vignette. Half of the ambient follows the surface's facing
// to the sky, so shapes keep their form on the side away from the sun without any side
// going dark; two-sided surfaces are lit from whichever side faces the light.
const char* const kSurfaceVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
// Per instance: the model matrix by columns, and the material colour.
layout(location = 3) in vec4 i_model0;
layout(location = 4) in vec4 i_model1;
layout(location = 5) in vec4 i_model2;
layout(location = 6) in vec4 i_model3;
layout(location = 7) in vec4 i_color;
uniform mat4 u_viewProj;
uniform vec3 u_cameraPos;
uniform vec3 u_cameraForward;
uniform vec3 u_toLight;
uniform vec3 u_lightColor;
uniform vec3 u_ambient;
uniform float u_lit;
uniform float u_twoSided;
out vec4 v_color;
out float v_dist;
void main() {
  mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
  vec4 world = model * vec4(a_position, 1.0);
  // The cofactor matrix turns normals like the inverse transpose, up to a scale, and
  // stays finite for an object scaled to zero.
  vec3 c0 = model[0].xyz, c1 = model[1].xyz, c2 = model[2].xyz;
  mat3 cofactor = mat3(cross(c1, c2), cross(c2, c0), cross(c0, c1));
  vec3 n = cofactor * a_normal * (dot(c0, cross(c1, c2)) < 0.0 ? -1.0 : 1.0);
  float len2 = dot(n, n);
  n = len2 > 0.0 ? n * inversesqrt(len2) : vec3(0.0, 1.0, 0.0);
  float d = dot(n, u_toLight);
  float ndl = u_twoSided > 0.5 ? abs(d) : max(d, 0.0);
  vec3 light = u_ambient * (0.85 + 0.15 * n.y) + u_lightColor * ndl;
  light = mix(vec3(1.0), light, u_lit);
  vec4 base = a_color * i_color;
  v_color = vec4(base.rgb * light, base.a);
  // Depth along the view is affine in the position, so it interpolates exactly even
  // across a large triangle (a distance per vertex would fog a whole ground plane).
  v_dist = dot(world.xyz - u_cameraPos, u_cameraForward);
  gl_Position = u_viewProj * world;
}
)";

const char* const kSurfaceFragment = R"(#version 300 es
precision mediump float;
in vec4 v_color;
in float v_dist;
uniform vec3 u_fogColor;
uniform vec2 u_fog;
out vec4 o_color;
void main() {
  float f = clamp((v_dist - u_fog.x) * u_fog.y, 0.0, 1.0);
  o_color = vec4(mix(v_color.rgb, u_fogColor, f), v_color.a);
}
)";

// The view ray through each pixel, unnormalised as h.xyz - h.w * eye for the far-plane
// point h: that is linear across the screen, so the vertex stage computes it once per
// corner and the fragment stage only normalises.
const char* const kSkyVertex = R"(#version 300 es
layout(location = 0) in vec2 a_position;
uniform mat4 u_inverseViewProj;
uniform vec3 u_cameraPos;
out vec3 v_ray;
void main() {
  vec4 h = u_inverseViewProj * vec4(a_position, 1.0, 1.0);
  v_ray = h.xyz - h.w * u_cameraPos;
  gl_Position = vec4(a_position, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(#version 300 es
precision highp float;
in vec3 v_ray;
uniform vec4 u_top;
uniform vec4 u_horizon;
out vec4 o_color;
// The gradient reaches the top colour about 24 degrees up, so a camera looking down at
// the ground still shows the sky's own colour at the top of its view.
void main() {
  float t = clamp(normalize(v_ray).y * 2.5, 0.0, 1.0);
  o_color = vec4(mix(u_horizon.rgb, u_top.rgb, sqrt(t)), 1.0);
}
)";

const char* const kSpriteVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_viewProj;
uniform vec3 u_cameraPos;
uniform vec3 u_cameraForward;
out vec2 v_uv;
out vec4 v_color;
out float v_dist;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_dist = dot(a_position - u_cameraPos, u_cameraForward);
  gl_Position = u_viewProj * vec4(a_position, 1.0);
}
)";

// Mode 0: the texture's red channel is coverage (text). Mode 1: a soft round dot
// (particles). Mode 2: the colour alone (trails). Mode 3: a halo, brightest at its centre
// and gone at its rim, that is added onto the scene and so fades out, not in, with the fog.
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
  float f = clamp((v_dist - u_fog.x) * u_fog.y, 0.0, 1.0);
  if (u_mode == 3) {
    vec2 p = v_uv * 2.0 - 1.0;
    float h = max(1.0 - dot(p, p), 0.0);
    o_color = vec4(v_color.rgb, v_color.a * h * h * (1.0 - f));
    if (o_color.a < 0.004) discard;
    return;
  }
  if (u_mode == 0) a = texture(u_texture, v_uv).r;
  else if (u_mode == 1) a = 1.0 - smoothstep(0.6, 1.0, length(v_uv * 2.0 - 1.0));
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
// from the texture. Mode 2: the colour at the coverage the vertices carry in u (the
// vignette ring).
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
    a = v_uv.x;
  }
  o_color = vec4(u_color.rgb, u_color.a * a);
  if (o_color.a < 0.002) discard;
}
)";

}  // namespace engine::shaders
