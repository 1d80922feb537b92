/*
 * Builds small scenes, draws them off screen and judges the result by pixels read back and by the
 * counters that the render system and renderer keep. The fixture's tests work on its world, window
 * and camera: they add or edit objects, call Draw, then look at the centre pixel, count matching
 * pixels or read the stats, so a reading belongs to the last Draw before it. The
 * RenderWithoutWindow tests build a World of their own and tick it by hand, with no target or with
 * one that goes away between ticks.
 */
#include "engine/render/gl_renderer.h"

#include "engine/render/particle_system.h"
#include "engine/render/text_mesh.h"
#include "engine/render/trail_renderer.h"
#include "render_fixture.h"

namespace engine::testing {
namespace {

using GlRendererTest = RenderTest;

// The predicate is a plain function pointer, so a lambda passed here can't capture. It sees alpha
// as 255 whatever was drawn, and row order doesn't matter to a count.
int CountPixels(const OffscreenSurface& w, bool (*match)(glm::u8vec4)) {
  int n = 0;
  const auto pixels = w.ReadPixels();
  for (std::size_t i = 0; i < pixels.size(); i += 4)
    if (match({pixels[i], pixels[i + 1], pixels[i + 2], 255})) ++n;
  return n;
}

TEST_F(GlRendererTest, TextMesh_StandingInFrontOfTheCamera_IsDrawnInItsColour) {
  SceneObject& o = world->CreateObject("Label");
  o.transform().SetPosition({0, 0, 5});
  auto& text = o.AddComponent<TextMesh>();
  text.text = "x2";
  text.color = {1, 0, 0, 1};
  text.size = 2.0f;
  Draw();
  const int red = CountPixels(*window, [](glm::u8vec4 p) { return p.r > 200 && p.g < 80 && p.b < 80; });
  EXPECT_GT(red, 100);
  // The object and its component stay; only the string is emptied. Zero red pixels then shows that
  // neither the old glyphs nor the last frame's picture survive.
  text.text.clear();
  Draw();
  EXPECT_EQ(CountPixels(*window, [](glm::u8vec4 p) { return p.r > 200 && p.g < 80 && p.b < 80; }), 0);
}

TEST_F(GlRendererTest, ParticlesAndTrails_AreDrawnFromTheirLiveData) {
  SceneObject& fx = world->CreateObject("Burst");
  fx.transform().SetPosition({0, 0, 6});
  auto& ps = fx.AddComponent<ParticleSystem>();
  // With looping, awake play and the emission rate off, Emit(1) is the only source. A point shape
  // and zero speed keep that particle on the object's position, in line with the centre pixel.
  ps.playOnAwake = false;
  ps.loop = false;
  ps.rateOverTime = 0;
  ps.startSpeed = {0, 0};
  ps.startSize = {1.5f, 1.5f};
  ps.startLifetime = {10, 10};
  ps.startColor = {0, 1, 0, 1};
  ps.shape = ParticleShape::Point;
  ps.simulationSpace = ParticleSimulationSpace::World;
  ps.Emit(1);
  Draw();
  auto c = Centre();
  EXPECT_GT(c.g, 200) << "a green dot at the centre: " << Describe(c);
  EXPECT_LT(c.r, 120) << Describe(c);

  // The green particle sits at depth 6 on the trail's path, so it has to go before the centre is
  // sampled for magenta.
  ps.Clear();
  SceneObject& streak = world->CreateObject("Streak");
  auto& trail = streak.AddComponent<TrailRenderer>();
  trail.time = 10;
  trail.startWidth = trail.endWidth = 0.6f;
  trail.minVertexDistance = 0.05f;
  trail.startColor = trail.endColor = {1, 0, 1, 1};
  // Nine positions from -2 to 2, each 0.5 apart and so well past minVertexDistance. Drawing inside
  // the loop lets the trail meet each one; moving first and drawing once would show it only the
  // last.
  for (float x = -2; x <= 2.01f; x += 0.5f) {
    streak.transform().SetPosition({x, 0, 6});
    Draw();
  }
  ASSERT_GE(trail.positionCount(), 2u);
  c = Centre();
  EXPECT_GT(c.r, 200) << "the trail crosses the centre: " << Describe(c);
  EXPECT_GT(c.b, 200) << Describe(c);
}

TEST_F(GlRendererTest, Renderer_WithoutACamera_ClearsToTheSkyAndDrawsNoScene) {
  world->Destroy(camera->gameObject());
  // The box is red and straight ahead, so a scene drawn anyway would lower the blue at the centre
  // and raise the opaque count.
  AddShape(MeshShape::Box, {0, 0, 4}, {1, 0, 0, 1});
  Draw();
  Draw();
  auto c = Centre();
  EXPECT_GT(c.b, 200) << Describe(c);
  EXPECT_EQ(world->System<RenderSystem>().lastStats().opaque, 0);
}

TEST_F(GlRendererTest, Renderer_MeshWithIndicesPastItsVertices_DrawsTheValidTrianglesOnly) {
  Mesh broken = Mesh::Quad(4, 4);
  // One extra triangle whose last index is far past the quad's vertices. The expected count of 2
  // is the quad's own pair.
  broken.indices.insert(broken.indices.end(), {0, 1, 999});
  broken.MarkChanged();
  auto& r = AddShape(MeshShape::None, {0, 0, 3}, {1, 0, 0, 1});
  r.SetOwnedMesh(std::move(broken));
  Draw();
  EXPECT_GT(Centre().r, 150);
  EXPECT_EQ(world->System<RenderSystem>().lastStats().triangles, 2);
}

TEST_F(GlRendererTest, Renderer_MeshEditedAfterItWasDrawn_IsUploadedAgain) {
  auto& r = AddShape(MeshShape::None, {0, 0, 3}, {1, 0, 0, 1});
  Mesh& m = r.SetOwnedMesh(Mesh::Quad(0.2f, 0.2f));
  m.positions = Mesh::Quad(0.2f, 0.2f).positions;
  for (auto& p : m.positions) p.x += 3.0f;  // off to the side, out of view
  // Editing positions alone goes unnoticed; MarkChanged gives the mesh its new version and bounds.
  // It follows each edit here, before the Draw that should show it.
  m.MarkChanged();
  Draw();
  EXPECT_GT(Centre().b, 200) << "sky at the centre: " << Describe(Centre());
  m.positions = Mesh::Quad(4, 4).positions;
  m.MarkChanged();
  Draw();
  EXPECT_LT(Centre().b, 60) << "the grown quad covers it: " << Describe(Centre());
}

TEST(RenderWithoutWindow, RenderSystem_WithoutAWindow_DrawsNothingAndTheFrameGoesOn) {
  World world;
  // The camera is there so that the lack of a target is the only reason for drawing nothing.
  world.CreateObject("Camera").AddComponent<Camera>();
  auto& render = world.System<RenderSystem>();
  world.Tick(1.0f / 60.0f);
  EXPECT_FALSE(render.hasTarget());
  EXPECT_EQ(render.framesDrawn(), 0);
}

TEST(RenderWithoutWindow, RenderSystem_WindowClosedFirst_StopsDrawingSafely) {
  auto opened = OffscreenSurface::Create(32, 32);
  ASSERT_TRUE(opened) << opened.error();
  auto window = std::move(*opened);
  World world;
  window->Attach(world);
  world.Tick(1.0f / 60.0f);
  EXPECT_EQ(world.System<RenderSystem>().framesDrawn(), 1);
  // Reverses the usual order, in which the world, declared later, would go first. The next tick
  // must leave framesDrawn at 1.
  window.reset();
  world.Tick(1.0f / 60.0f);
  EXPECT_EQ(world.System<RenderSystem>().framesDrawn(), 1);
}

}  // namespace
}  // namespace engine::testing

namespace engine::testing {
namespace {
using FragmentCountTest = RenderTest;
}  // namespace

// The debug count of fragments shaded per pixel: the sky alone is one a pixel; an opaque
// shape in front hides what lies behind it (which then costs nothing); each translucent
// layer over it costs one more where it covers.
TEST_F(FragmentCountTest, CountsTheSkyOnce_NothingBehindAnOpaqueWall_AndOneMoreForEachTranslucentLayer) {
  window->renderer().SetCountFragments(true);
  Draw();
  EXPECT_NEAR(window->renderer().ReadFragmentsPerPixel(), 1.0, 1e-6) << "the sky alone";

  // A wall filling the view, and a box behind it that fails the depth test everywhere.
  MeshRenderer& wall = AddShape(MeshShape::Box, {0, 0, 3}, {1, 0, 0, 1}, "Wall");
  // The unit box becomes 40 by 40, reaching 20 to each side at depth 3, so it covers the sky as
  // well and the count stays at one.
  wall.transform().SetLocalScale({40, 40, 0.1f});
  AddShape(MeshShape::Box, {0, 0, 8}, {0, 1, 0, 1}, "Behind").transform().SetLocalScale({2, 2, 2});
  Draw();
  // The box behind is drawn after the nearer wall (near first), so it shades nothing.
  EXPECT_NEAR(window->renderer().ReadFragmentsPerPixel(), 1.0, 0.01);

  // Two translucent sheets in front of the wall, across the whole view.
  for (float z : {1.5f, 2.0f}) {
    MeshRenderer& sheet = AddShape(MeshShape::Box, {0, 0, z}, {0, 0, 1, 0.5f}, "Sheet");
    sheet.transform().SetLocalScale({40, 40, 0.01f});
  }
  // Expected: 1 for the wall plus 1 for each of the two sheets, 3 in all.
  Draw();
  const glm::u8vec4 counted = Centre();
  EXPECT_NEAR(window->renderer().ReadFragmentsPerPixel(), 3.0, 0.05);

  // Counting leaves the picture as it is drawn without it.
  window->renderer().SetCountFragments(false);
  Draw();
  EXPECT_EQ(Centre(), counted) << Describe(Centre()) << " against " << Describe(counted);
}

}  // namespace engine::testing
