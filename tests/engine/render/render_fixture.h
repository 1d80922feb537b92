#pragma once
// An offscreen GL context and a World with a camera at the origin looking along +Z, for tests
// that draw small known scenes and read their pixels back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/directional_light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_system.h"
#include "offscreen_surface.h"

namespace engine::testing {

// `Maker::Create(width, height)` opens the surface: OffscreenSurface here, the app
// layer's window in its own tests.
template <class Maker>
class RenderTestOn : public ::testing::Test {
 protected:
  void SetUp() override { Open(120, 200); }

  void Open(int width, int height) {
    world.reset();
    window.reset();
    auto opened = Maker::Create(width, height);
    ASSERT_TRUE(opened) << opened.error();
    window = std::move(*opened);
    world = std::make_unique<World>();
    window->Attach(*world);
    SceneObject& cam = world->CreateObject("Camera");
    camera = &cam.AddComponent<Camera>();
  }

  void TearDown() override {
    world.reset();
    window.reset();
  }

  MeshRenderer& AddShape(MeshShape shape, glm::vec3 position, glm::vec4 color, std::string name = "Shape") {
    SceneObject& o = world->CreateObject(std::move(name));
    o.transform().SetPosition(position);
    auto& r = o.AddComponent<MeshRenderer>();
    r.SetMesh(shape);
    r.material().SetColor(color);
    return r;
  }

  // Draws one frame and leaves it in the back buffer for reading.
  void Draw() { world->Tick(1.0f / 60.0f); }

  glm::ivec2 size() const { return window->drawableSize(); }
  glm::u8vec4 Pixel(int x, int y) const { return window->ReadPixel(x, y); }
  glm::u8vec4 Centre() const { return Pixel(size().x / 2, size().y / 2); }

  std::unique_ptr<typename Maker::Surface> window;
  std::unique_ptr<World> world;
  Camera* camera = nullptr;
};

using RenderTest = RenderTestOn<OffscreenSurface>;

inline std::string Describe(glm::u8vec4 p) {
  return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ")";
}

}  // namespace engine::testing
