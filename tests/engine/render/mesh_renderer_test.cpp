#include "engine/render/mesh_renderer.h"

#include "render_fixture.h"

namespace engine::testing {
namespace {

using MeshRendererTest = RenderTest;

TEST_F(MeshRendererTest, MeshRenderer_RedBoxInFrontOfCamera_IsRedAtTheCentre) {
  AddShape(MeshShape::Box, {0, 0, 4}, {1, 0, 0, 1});
  Draw();
  auto c = Centre();
  EXPECT_GT(c.r, 150) << Describe(c);
  EXPECT_LT(c.g, 40) << Describe(c);
  EXPECT_LT(c.b, 40) << Describe(c);
  auto corner = Pixel(2, 2);
  EXPECT_GT(corner.b, 150) << "the sky, not the box, at the corner: " << Describe(corner);
}

}  // namespace
}  // namespace engine::testing
