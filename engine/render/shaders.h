#pragma once

namespace engine::shaders {

// Lit and unlit surfaces: soft directional light over ambient, then distance fog.
extern const char* const kSurfaceVertex;
extern const char* const kSurfaceFragment;
// The sky gradient on a full-screen triangle at the far plane.
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
// Camera-facing and textured quads in the scene: 3D text, particles, trails.
extern const char* const kSpriteVertex;
extern const char* const kSpriteFragment;
// Screen-space drawing: the vignette and the UI (rounded rectangles, text).
extern const char* const kScreenVertex;
extern const char* const kScreenFragment;

}  // namespace engine::shaders
