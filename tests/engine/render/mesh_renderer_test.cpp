/*
 * Checks how mesh renderers reach the screen: colour, blending, depth, face culling, object
 * culling, depth bias and batching. Tests on the fixture add shapes in front of the camera, draw,
 * and compare pixels or the counters of the last frame. Materials are edited through the renderer
 * between draws, so a second Draw shows the effect of the edit alone. The data tests need no
 * window: they parse templates and look at the component or at the error.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/core/template.h"
#include "engine/render/sky.h"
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

TEST_F(MeshRendererTest, MeshRenderer_FadedMaterial_IsTranslucentOverWhatIsBehind) {
  auto& back = AddShape(MeshShape::Quad, {0, 0, 8}, {0, 0, 1, 1}, "Back");
  // Scaled to 20 units, the quad fills everything behind the box, so the centre blends with plain
  // blue and not with the sky.
  back.transform().SetLocalScale(glm::vec3(20.0f));
  back.material().SetShader(ShaderKind::Unlit);
  auto& front = AddShape(MeshShape::Box, {0, 0, 4}, {1, 0, 0, 1}, "Front");
  // Unlit on both keeps light out of the result, which lets the mix be worked out by hand below.
  front.material().SetShader(ShaderKind::Unlit);
  Draw();
  ASSERT_GT(Centre().r, 240);
  front.material().SetColor({1, 0, 0, 0.5f});
  Draw();
  auto c = Centre();
  // Half of red over half of blue is 0.5 * 255 = 127.5 in each channel. If the box's far side were
  // blended in as well, red would come to about 191 and fail.
  EXPECT_NEAR(c.r, 128, 6) << Describe(c);
  EXPECT_NEAR(c.b, 128, 6) << "the blue quad shows through: " << Describe(c);
  front.material().SetColor({1, 0, 0, 0.0f});
  Draw();
  EXPECT_GT(Centre().b, 245) << "fully faded, only the back remains";
}

TEST_F(MeshRendererTest, MeshRenderer_FadingOneRenderer_LeavesAnotherWithTheSameMaterialAsItWas) {
  Material shared(glm::vec4(1, 0, 0, 1), ShaderKind::Unlit);
  auto& left = AddShape(MeshShape::Box, {-1, 0, 5}, {1, 1, 1, 1}, "Left");
  auto& right = AddShape(MeshShape::Box, {1, 0, 5}, {1, 1, 1, 1}, "Right");
  left.SetMaterial(shared);
  right.SetMaterial(shared);
  // Editing through the renderer must touch only its own material. Left drops to alpha 0 while
  // `right` and `shared`, set from the same values, stay at 1.
  left.material().SetColor({1, 0, 0, 0});
  EXPECT_EQ(right.material().color().a, 1.0f);
  EXPECT_EQ(shared.color().a, 1.0f);
  Draw();
  // The boxes are one unit wide, so they span x -1.5 to -0.5 and 0.5 to 1.5 and never overlap.
  // Projecting their centres finds a pixel that belongs to one box alone.
  const glm::vec3 l = camera->WorldToScreenPoint({-1, 0, 5}, size()), r = camera->WorldToScreenPoint({1, 0, 5}, size());
  EXPECT_GT(Pixel(static_cast<int>(l.x), static_cast<int>(l.y)).b, 150) << "the faded box shows the sky";
  EXPECT_GT(Pixel(static_cast<int>(r.x), static_cast<int>(r.y)).r, 240);
  EXPECT_LT(Pixel(static_cast<int>(r.x), static_cast<int>(r.y)).b, 20);
}

TEST_F(MeshRendererTest, MeshRenderer_NearerObject_HidesAFartherOneWhateverTheirOrder) {
  AddShape(MeshShape::Box, {0, 0, 3}, {0, 1, 0, 1}, "Near");
  auto& far = AddShape(MeshShape::Box, {0, 0, 6}, {1, 0, 0, 1}, "Far");
  // Three times as large, the far box also covers the centre, yet its front at z 4.5 stays behind
  // the near box, which ends at 3.5. Painting in creation order without a depth test would leave
  // red there.
  far.transform().SetLocalScale(glm::vec3(3.0f));
  Draw();
  auto c = Centre();
  EXPECT_GT(c.g, 120) << Describe(c);
  EXPECT_LT(c.r, 60) << Describe(c);
}

// One way of looking at the quad: its turn about the vertical axis in degrees, the material's
// double-sided flag, and whether red should then be seen.
struct FacingCase {
  const char* name;
  float yaw;
  bool doubleSided;
  bool visible;
};
class QuadFacing : public RenderTest, public ::testing::WithParamInterface<FacingCase> {};

TEST_P(QuadFacing, MeshRenderer_QuadSeenFromEitherSide_ShowsOnlyItsFrontUnlessDoubleSided) {
  const FacingCase c = GetParam();
  auto& quad = AddShape(MeshShape::Quad, {0, 0, 3}, {1, 0, 0, 1});
  quad.transform().SetLocalEulerAngles({0, c.yaw, 0});
  quad.material().SetDoubleSided(c.doubleSided);
  Draw();
  // A culled quad leaves the sky at the centre, which fails the red and blue bounds, so one
  // comparison serves both the visible and the hidden cases.
  EXPECT_EQ(Centre().r > 150 && Centre().b < 100, c.visible) << c.name << ": " << Describe(Centre());
}

// The generator yields Front, Back and DoubleSidedBack. GoogleTest needs unique names, and any yaw
// other than 0 becomes Back, so a new case may need a new rule here.
INSTANTIATE_TEST_SUITE_P(Culling, QuadFacing,
                         ::testing::Values(FacingCase{"front towards the camera", 0, false, true},
                                           FacingCase{"back towards the camera", 180, false, false},
                                           FacingCase{"back, double-sided", 180, true, true}),
                         [](const auto& info) { return std::string(info.param.doubleSided ? "DoubleSided" : "") + (info.param.yaw == 0 ? "Front" : "Back"); });

TEST_F(MeshRendererTest, MeshRenderer_LyingOnTheGround_DoesNotZFightWithItWhenBiased) {
  camera->transform().SetPosition({0, 3, -2});
  camera->transform().LookAt(glm::vec3(0, 0, 40));
  auto& ground = AddShape(MeshShape::Plane, {0, 0, 50}, {0, 1, 0, 1}, "Ground");
  // A plane is 10 units across, so the ground reaches x -100 to 100 and the track x -5 to 5, both
  // over z -50 to 150. They lie at the same height, which leaves depth alone unable to choose
  // between them.
  ground.transform().SetLocalScale({20, 1, 20});
  auto& track = AddShape(MeshShape::Plane, {0, 0, 50}, {1, 0, 0, 1}, "Track");
  track.transform().SetLocalScale({1, 1, 20});
  // The bias is what lets the track win over the ground at equal depth.
  track.material().SetDepthBias(1.0f);
  Draw();
  // Down the middle of the screen the track must win on every row, far ones included.
  int lost = 0, rows = 0;
  // The view is aimed at z 40 on the ground, so the rows from just under the middle downwards run
  // from there towards the camera. Every third row is sampled.
  for (int y = size().y / 2 + 2; y < size().y; y += 3, ++rows) {
    auto p = Pixel(size().x / 2, y);
    if (!(p.r > p.g)) ++lost;
  }
  EXPECT_EQ(lost, 0) << "of " << rows << " rows";
}

TEST_F(MeshRendererTest, MeshRenderer_ObjectOutsideTheViewOrPastTheFog_IsCulledAndCostsNoDraw) {
  Sky& sky = world->CreateObject("Sky").AddComponent<Sky>();
  sky.fogEnd = 100;
  AddShape(MeshShape::Box, {0, 0, 4}, {1, 0, 0, 1}, "Seen");
  AddShape(MeshShape::Box, {0, 0, -4}, {1, 0, 0, 1}, "Behind");
  AddShape(MeshShape::Box, {50, 0, 4}, {1, 0, 0, 1}, "Aside");
  AddShape(MeshShape::Box, {0, 0, 150}, {1, 0, 0, 1}, "PastTheFog");
  // Half a unit deep each way, this box has its near face at z 99.7, inside the fog end of 100, so
  // it must still be drawn. Culling by its centre at 100.2 would lose it.
  AddShape(MeshShape::Box, {0, 0, 100.2f}, {1, 0, 0, 1}, "ReachingIntoTheFog");
  Draw();
  auto stats = world->System<RenderSystem>().lastStats();
  // Behind, Aside and PastTheFog are the three culled; Seen and ReachingIntoTheFog are the two
  // drawn.
  EXPECT_EQ(stats.culled, 3);
  EXPECT_EQ(stats.opaque, 2);
}

TEST_F(MeshRendererTest, MeshRenderer_ManyOfTheSameShape_AreDrawnInOneBatch) {
  // Five columns by four rows, all in view, sharing one builtin mesh and one colour so that
  // nothing forces a batch to split.
  for (int i = 0; i < 20; ++i) AddShape(MeshShape::Box, {static_cast<float>(i % 5) - 2.0f, static_cast<float>(i / 5) - 1.5f, 12}, {1, 0, 0, 1});
  Draw();
  auto stats = world->System<RenderSystem>().lastStats();
  // `opaque` counts objects, not calls: 20 boxes go out in a single call.
  EXPECT_EQ(stats.opaque, 20);
  EXPECT_EQ(stats.drawCalls, 2) << "one batch of boxes and the sky";
}

TEST(MeshRendererData, MeshRenderer_AuthoredShapeAndColour_AreApplied) {
  auto t = Template::ParseText(R"({"name": "Spike", "components": [
      {"type": "MeshRenderer", "mesh": "Sphere", "color": "#FF4D4D", "doubleSided": true}]})",
                               "spike.json");
  World world;
  SceneObject& o = world.Instantiate(*t);
  auto* r = o.GetComponent<MeshRenderer>();
  ASSERT_TRUE(r);
  // Pointers are compared: the authored name must resolve to the shared builtin mesh, not to an
  // equal copy.
  EXPECT_EQ(r->mesh(), Mesh::Builtin(MeshShape::Sphere));
  EXPECT_NEAR(r->material().color().r, 1.0f, 1e-6f);
  // Hex 4D is 77, so green is 77 / 255, about 0.302.
  EXPECT_NEAR(r->material().color().g, 0x4D / 255.0f, 1e-6f);
  EXPECT_TRUE(r->material().doubleSided());
}

TEST(MeshRendererData, MeshRenderer_UnknownShapeOrBadColour_FailsNamingTheField) {
  // Each entry breaks one field: an unknown mesh name, digits that are not hex, and an unknown
  // shader inside the material.
  for (const char* bad : {R"({"type": "MeshRenderer", "mesh": "Cube"})", R"({"type": "MeshRenderer", "color": "#GG0000"})",
                          R"({"type": "MeshRenderer", "material": {"shader": "Glow"}})"}) {
    try {
      Template::ParseText(std::string(R"({"name": "X", "components": [)") + bad + "]}", "bad.json");
      // Reached only if parsing did not throw. It records the failure without leaving the loop, so
      // the remaining entries are still tried.
      ADD_FAILURE() << "accepted " << bad;
    } catch (const DataError& e) {
      EXPECT_NE(std::string(e.what()).find("bad.json"), std::string::npos) << e.what();
      EXPECT_TRUE(std::string(e.what()).find("mesh") != std::string::npos || std::string(e.what()).find("color") != std::string::npos ||
                  std::string(e.what()).find("material") != std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace engine::testing
