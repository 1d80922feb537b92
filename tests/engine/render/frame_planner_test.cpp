// The frame plan without a GL context: what is drawn, in which order and batches.
#include "engine/render/frame_planner.h"

#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/glow.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/post_process_volume.h"
#include "engine/render/render_scene.h"
#include "engine/render/sky.h"
#include "engine/render/text_mesh.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine {
namespace {

// Plans frames for a small world seen by one camera at its default pose: at the origin, looking
// along +Z. Shapes are added with Add, and Plan works out the frame for a screen of 120 by 200
// pixels, which the tests then read as plain data.
class FramePlannerTest : public ::testing::Test {
 protected:
  FramePlannerTest() {
    SceneObject& cam = world.CreateObject("Camera");
    camera = &cam.AddComponent<Camera>();
  }
  // The alpha of the colour chooses the pass: 1, as in the default red, goes to the opaque
  // batches, and the 0.5 used by later tests goes to the transparent ones.
  MeshRenderer& Add(MeshShape shape, glm::vec3 position, glm::vec4 color = {1, 0, 0, 1}) {
    SceneObject& o = world.CreateObject("Shape");
    o.transform().SetPosition(position);
    auto& r = o.AddComponent<MeshRenderer>();
    r.SetMesh(shape);
    r.material().SetColor(color);
    return r;
  }
  // The result refers to a plan the planner keeps and fills anew at the next call. A reference
  // taken earlier therefore shows the newest frame, and values needed from an older one have to be
  // copied first.
  const FramePlan& Plan() { return planner.Plan(world, {120, 200}); }
  // The meshes of the opaque batches, in drawing order.
  std::vector<const Mesh*> OpaqueMeshes(const FramePlan& plan) {
    std::vector<const Mesh*> out;
    // A batch points at the shared pointer that holds its mesh, hence the get() on top of the
    // arrow. The list has one entry for a batch, however many instances it draws.
    for (const SurfaceBatch& b : plan.opaque) out.push_back(b.mesh->get());
    return out;
  }

  World world;
  Camera* camera = nullptr;
  FramePlanner planner;
};

TEST_F(FramePlannerTest, RenderScene_ListsWhatIsActiveAndEnabled_InTheOrderItWasMade) {
  auto& a = Add(MeshShape::Box, {0, 0, 5});
  auto& b = Add(MeshShape::Box, {1, 0, 5});
  auto& c = Add(MeshShape::Box, {2, 0, 5});
  // The list is held by reference and read again after each change below, so it has to be kept up
  // to date in place, without being fetched again.
  const auto& listed = RenderScene::Of(world).List<MeshRenderer>().items();
  ASSERT_EQ(listed, (std::vector<MeshRenderer*>{&a, &b, &c}));
  a.SetEnabled(false);
  c.gameObject().SetActive(false);
  EXPECT_EQ(listed, (std::vector<MeshRenderer*>{&b}));
  c.gameObject().SetActive(true);
  a.SetEnabled(true);
  EXPECT_EQ(listed, (std::vector<MeshRenderer*>{&a, &b, &c})) << "back in the order they were made";
  // Destroy only marks the object until the next Tick. In between the planner has to leave it out
  // by itself, which gives 2 of the 3 boxes here.
  world.Destroy(b.gameObject());
  EXPECT_EQ(Plan().opaqueCount, 2) << "a renderer being destroyed is not drawn in its last frame";
  world.Tick(1.0f / 60.0f);
  EXPECT_EQ(listed, (std::vector<MeshRenderer*>{&a, &c}));
}

TEST_F(FramePlannerTest, Camera_Main_IsTheEnabledOneOfHighestDepth_TheFirstMadeAmongEquals) {
  SceneObject& o = world.CreateObject("Second");
  auto& second = o.AddComponent<Camera>();
  // Both cameras have the same depth here, so the one made first wins.
  EXPECT_EQ(Camera::main(), camera);
  second.depth = 1;
  EXPECT_EQ(Camera::main(), &second);
  second.SetEnabled(false);
  EXPECT_EQ(Camera::main(), camera);
  camera->SetEnabled(false);
  // With no enabled camera there is no main one, and the plan says so and holds no opaque batches
  // instead of failing.
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_FALSE(Plan().hasCamera);
  EXPECT_TRUE(Plan().opaque.empty());
}

TEST_F(FramePlannerTest, Plan_CullsWhatIsOutOfViewOrPastTheFog) {
  Sky& sky = world.CreateObject("Sky").AddComponent<Sky>();
  sky.fogEnd = 100;
  Add(MeshShape::Box, {0, 0, 4});
  Add(MeshShape::Box, {0, 0, -4});     // behind
  Add(MeshShape::Box, {50, 0, 4});     // aside
  Add(MeshShape::Box, {0, 0, 150});    // past the fog
  // The centre is past fogEnd, so a test on the centre's distance alone would drop this box. Its
  // extent counts, and its near side is still within 100.
  Add(MeshShape::Box, {0, 0, 100.2f});  // reaching into the fog
  const FramePlan& plan = Plan();
  EXPECT_EQ(plan.culled, 3);
  EXPECT_EQ(plan.opaqueCount, 2);
  // Background and fog share the horizon colour, so a surface that fades out fully in the fog
  // blends into what was cleared behind it.
  EXPECT_EQ(plan.clear, sky.horizonColor());
  EXPECT_EQ(plan.fogColor, glm::vec3(sky.horizonColor()));
}

TEST_F(FramePlannerTest, Plan_OpaqueGroupsOfAMesh_AreOneBatchEach_NearestGroupFirst_TheBackdropLast) {
  // Large enough on screen to be drawn in full detail.
  for (int i = 0; i < 5; ++i) Add(MeshShape::Sphere, {static_cast<float>(i) - 2.0f, 0, 9}).transform().SetLocalScale(glm::vec3(2.0f));
  // Made far to near, at z 12, 11 and 10, so the near-first order checked below cannot come from
  // the order of making.
  for (int i = 0; i < 3; ++i) Add(MeshShape::Box, {static_cast<float>(i) - 1.0f, 1, 12 - static_cast<float>(i)});
  auto& ground = Add(MeshShape::Plane, {0, -2, 40});
  ground.transform().SetLocalScale({16, 1, 46});
  Add(MeshShape::Box, {0, -1, 6}, {0, 0, 1, 1});  // the nearest box pulls its whole group forward
  const FramePlan& plan = Plan();
  ASSERT_EQ(plan.opaque.size(), 3u);
  // The blue box at z 6 puts the boxes ahead of the spheres at z 9, although the other boxes lie
  // behind the spheres. Drawing near groups first lets the depth test reject hidden pixels of
  // later ones, which is also why a large ground is best left to the end.
  EXPECT_EQ(OpaqueMeshes(plan), (std::vector<const Mesh*>{Mesh::Builtin(MeshShape::Box).get(), Mesh::Builtin(MeshShape::Sphere).get(),
                                                          Mesh::Builtin(MeshShape::Plane).get()}));
  // The three red boxes and the blue one: colour is held by the instance, so it does not split a
  // batch.
  EXPECT_EQ(plan.opaque[0].instanceCount, 4u);
  EXPECT_EQ(plan.opaque[1].instanceCount, 5u);
  // Within a batch, near first: the blue box at z 6 leads.
  EXPECT_EQ(plan.instances[plan.opaque[0].firstInstance].color, glm::vec4(0, 0, 1, 1));
  // Column 3 of the matrix is the translation. Second in line is the red box made last, at z 12 -
  // 2 = 10.
  EXPECT_FLOAT_EQ(plan.instances[plan.opaque[0].firstInstance + 1].model[3].z, 10.0f);
}

TEST_F(FramePlannerTest, Plan_ASmallFarShape_IsDrawnWithItsCoarserMesh) {
  auto& near = Add(MeshShape::Sphere, {0, 0, 4});
  auto& far = Add(MeshShape::Sphere, {0, 0, 300});
  const FramePlan& plan = Plan();
  // Both spheres have the same mesh, but the levels of detail are meshes of their own, so they
  // cannot share a batch.
  ASSERT_EQ(plan.opaque.size(), 2u);
  // Compares the address of the shared pointer, not just the mesh: at full detail the batch refers
  // to the renderer's own handle, at a coarser level to the lowDetail handle inside the finer
  // mesh.
  EXPECT_EQ(plan.opaque[0].mesh, &near.mesh());
  ASSERT_TRUE(far.mesh()->lowDetail);
  EXPECT_NE(plan.opaque[1].mesh->get(), far.mesh().get());
  // Either coarser level will do here; the widths at which the level changes are pinned down by
  // the next test.
  EXPECT_TRUE(plan.opaque[1].mesh == &far.mesh()->lowDetail || plan.opaque[1].mesh == &far.mesh()->lowDetail->lowDetail);
}

// A round shape turns coarser by its width across the round part as it stands on screen,
// whatever its length: a long thin spike 20 pixels wide is drawn as coarsely as a ball 20
// pixels wide, and a flattened disc keeps the detail its widest round axis needs.
TEST_F(FramePlannerTest, Plan_RoundShapes_TurnCoarserByTheirWidthAcrossTheRoundPart) {
  struct Case {
    const char* what;
    MeshShape shape;
    glm::vec3 scale;
    glm::vec3 rotation;  // degrees
    float pixelsAcross;  // the widest round axis on screen
    int level;           // 0 full, 1 coarser, 2 coarsest
  };
  const Case cases[] = {
      {"a ball", MeshShape::Sphere, glm::vec3(1), {}, 40, 0},
      {"a ball", MeshShape::Sphere, glm::vec3(1), {}, 20, 1},
      {"a ball", MeshShape::Sphere, glm::vec3(1), {}, 8, 2},
      {"a long spike", MeshShape::Cylinder, {0.2f, 4, 0.2f}, {}, 40, 0},
      {"a long spike", MeshShape::Cylinder, {0.2f, 4, 0.2f}, {}, 20, 1},
      {"a long spike lying down", MeshShape::Cylinder, {0.2f, 4, 0.2f}, {0, 0, 90}, 20, 1},
      {"a stretched capsule", MeshShape::Capsule, {0.3f, 3, 0.3f}, {}, 8, 2},
      {"a flat shadow disc", MeshShape::Cylinder, {1, 0.004f, 1}, {}, 40, 0},
      {"a flattened ball (a wing)", MeshShape::Sphere, {0.6f, 0.03f, 0.3f}, {}, 40, 0},
      {"a flattened ball (a wing)", MeshShape::Sphere, {0.6f, 0.03f, 0.3f}, {}, 20, 1},
  };
  // Half the screen height over the tangent of half the field of view gives the pixels one unit
  // covers at depth 1. With a field of 60 degrees that would be 100 / 0.577, about 173.
  const float pixelsPerUnitAtDepth1 = 200.0f * 0.5f / std::tan(glm::radians(camera->fieldOfView) * 0.5f);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.pixelsAcross) + " px");
    // A world for each case keeps the plan down to one shape. The fixture's camera only lends its
    // field of view, which the new camera has by default as well.
    World w;
    w.CreateObject("Camera").AddComponent<Camera>();
    SceneObject& o = w.CreateObject("Shape");
    // A sphere is round on all three axes, a cylinder or capsule only on x and z, with y as its
    // length. So the spike counts as 0.2 wide despite its length of 4, and the wing as 0.6.
    const float widest = std::max(c.scale.x, c.shape == MeshShape::Sphere ? std::max(c.scale.y, c.scale.z) : c.scale.z);
    // Size on screen is width times pixels per unit over depth, solved here for the depth. At 173
    // pixels per unit, a spike 0.2 wide covers 20 pixels at depth 0.2 * 173 / 20 = 1.73.
    o.transform().SetPosition({0, 0, widest * pixelsPerUnitAtDepth1 / c.pixelsAcross});
    o.transform().SetLocalRotation(glm::quat(glm::radians(c.rotation)));
    o.transform().SetLocalScale(c.scale);
    auto& r = o.AddComponent<MeshRenderer>();
    r.SetMesh(c.shape);
    FramePlanner p;
    const FramePlan& plan = p.Plan(w, {120, 200});
    ASSERT_EQ(plan.opaque.size(), 1u);
    const std::shared_ptr<const Mesh>* expected = &r.mesh();
    // Each step follows the handle to the next coarser mesh: none for level 0, two for level 2.
    for (int i = 0; i < c.level; ++i) expected = &(*expected)->lowDetail;
    EXPECT_EQ(plan.opaque[0].mesh, expected);
  }
}

TEST_F(FramePlannerTest, Plan_ALongMesh_SendsOnlyTheRunsOfItInView) {
  std::vector<glm::vec3> line;
  // 801 points, one unit apart, from 400 units behind the camera to 400 in front, running one unit
  // below it.
  for (int i = -400; i <= 400; ++i) line.push_back({0, -1, static_cast<float>(i)});
  RibbonStyle style;
  style.width = 2;
  auto& track = Add(MeshShape::None, {0, 0, 0});
  Mesh& ribbon = track.SetOwnedMesh(Mesh::Ribbon(line, style));
  const auto total = static_cast<std::uint32_t>(ribbon.indices.size());
  const FramePlan& plan = Plan();
  ASSERT_EQ(plan.opaque.size(), 1u);
  const SurfaceBatch& b = plan.opaque[0];
  ASSERT_GE(b.rangeCount, 1u);
  std::uint32_t drawn = 0;
  // The batch names a stretch of the plan's shared range list, and each range is a run of the
  // mesh's indices, so it must end within their total.
  for (std::uint32_t r = b.firstRange; r < b.firstRange + b.rangeCount; ++r) {
    EXPECT_LE(plan.ranges[r].first + plan.ranges[r].count, total);
    drawn += plan.ranges[r].count;
  }
  EXPECT_GT(drawn, 0u);
  // The limit is 60 percent, not 50, which leaves room for runs that reach past the edge of the
  // view.
  EXPECT_LT(drawn, total * 6 / 10) << "the half behind the camera is left out";
}

TEST_F(FramePlannerTest, Plan_TransparentSurfacesAndTexts_GoFarFirst_TextsBetweenRuns) {
  Add(MeshShape::Box, {0, 0, 20}, {1, 0, 0, 0.5f});
  Add(MeshShape::Box, {0, 0, 18}, {0, 1, 0, 0.5f});
  SceneObject& label = world.CreateObject("Label");
  label.transform().SetPosition({0, 0, 10});
  auto& text = label.AddComponent<TextMesh>();
  text.text = "x2";
  Add(MeshShape::Box, {0, 0, 5}, {0, 0, 1, 0.5f});
  const FramePlan& plan = Plan();
  // The three boxes and the label: texts count as transparent things too.
  EXPECT_EQ(plan.transparentCount, 4);
  ASSERT_EQ(plan.steps.size(), 3u);
  EXPECT_EQ(plan.steps[0].kind, TransparentStep::Kind::Surfaces);
  EXPECT_EQ(plan.steps[1].kind, TransparentStep::Kind::Text);
  EXPECT_EQ(plan.steps[2].kind, TransparentStep::Kind::Surfaces);
  // What first indexes depends on the kind of step: the transparent batches for surfaces, the
  // texts for text. The boxes at z 20 and 18 form one batch here, and the label at z 10 parts them
  // from the box at z 5.
  ASSERT_EQ(plan.transparent[plan.steps[0].first].instanceCount, 2u);
  EXPECT_EQ(plan.instances[plan.transparent[plan.steps[0].first].firstInstance].color, glm::vec4(1, 0, 0, 0.5f)) << "far first";
  EXPECT_GT(plan.texts[plan.steps[1].first].count, 0u);
  text.SetEnabled(false);
  EXPECT_EQ(Plan().steps.size(), 1u) << "the two runs of boxes join once the text between them is gone";
}

// The transparent surfaces' meshes and colours in drawing order.
std::vector<std::pair<const Mesh*, glm::vec4>> TransparentOrder(const FramePlan& plan) {
  std::vector<std::pair<const Mesh*, glm::vec4>> out;
  // Flattens two levels: a step names a run of batches, and a batch a run of instances. Text steps
  // are skipped, because their first and count do not refer to batches.
  for (const TransparentStep& step : plan.steps) {
    if (step.kind != TransparentStep::Kind::Surfaces) continue;
    for (std::uint32_t b = step.first; b < step.first + step.count; ++b)
      for (std::uint32_t i = 0; i < plan.transparent[b].instanceCount; ++i)
        out.emplace_back(plan.transparent[b].mesh->get(), plan.instances[plan.transparent[b].firstInstance + i].color);
  }
  return out;
}

TEST_F(FramePlannerTest, Plan_Underlays_GoFirst_ByLayer_EachMeshOneBatch_WhateverTheirDistance) {
  const glm::vec4 shadow(0, 0, 0, 0.25f), ring(1, 0.9f, 0.5f, 0.5f), pane(1, 0, 0, 0.5f);
  Add(MeshShape::Box, {0, 0, 30}, pane);  // an ordinary translucent surface, far
  // Near enough to be drawn with one level of detail, nearer and farther than the ring.
  for (float x : {-1.0f, 1.0f, 0.0f}) {
    // The shadows stand at z 4, 6 and 5 and the ring at 5.5, among them. Sorting by distance would
    // put the ring between shadows, so only the layer can bring it to the front.
    auto& r = Add(MeshShape::Cylinder, {x, -1, 5.0f + x}, shadow);
    r.material().SetUnderlay(2);
    r.transform().SetLocalScale(glm::vec3(2.0f));
  }
  auto& under = Add(MeshShape::Cylinder, {0, -1, 5.5f}, ring);
  under.material().SetUnderlay(1);
  under.transform().SetLocalScale(glm::vec3(2.0f));
  const FramePlan& plan = Plan();
  EXPECT_EQ(plan.transparentCount, 5);
  const auto order = TransparentOrder(plan);
  ASSERT_EQ(order.size(), 5u);
  EXPECT_EQ(order[0].second, ring) << "the lower layer first";
  // The shadows look alike, so this says nothing about the order among the three.
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(order[i].second, shadow);
  EXPECT_EQ(order[4].second, pane) << "underlays come before every sorted surface, even a farther one";
  EXPECT_EQ(plan.transparent.size(), 2u) << "ring and shadows share a mesh and state: one batch, then the pane";
}

TEST_F(FramePlannerTest, Plan_TransparentSurfacesOfAMesh_JoinOneBatch_UnlessSomethingBetweenOverlapsOnScreen) {
  const glm::vec4 a(1, 0, 0, 0.5f), b(0, 1, 0, 0.5f), c(0, 0, 1, 0.5f);
  struct Case {
    const char* what;
    glm::vec3 sphere;  // a sphere drawn between a far and a near box
    std::vector<glm::vec4> order;
  };
  // The place across the screen goes with x over z. The far box is at -1.5 / 20 = -0.075 and the
  // near one at -1.2 / 10 = -0.12. The sphere is at 3.5 / 15 = 0.23 in the first case, well clear
  // of both, and at 0 in the second, much closer to them.
  const Case cases[] = {
      {"apart on screen: the near box joins the far one", {3.5f, 0, 15}, {a, b, c}},
      {"in front of the far box: the order is kept", {0, 0, 15}, {a, c, b}},
  };
  for (const Case& k : cases) {
    World w;
    w.CreateObject("Camera").AddComponent<Camera>();
    auto add = [&](MeshShape shape, glm::vec3 at, glm::vec4 color) {
      SceneObject& o = w.CreateObject("Shape");
      o.transform().SetPosition(at);
      auto& r = o.AddComponent<MeshRenderer>();
      r.SetMesh(shape);
      r.material().SetColor(color);
    };
    add(MeshShape::Box, {-1.5f, 0, 20}, a);
    add(MeshShape::Sphere, k.sphere, c);
    add(MeshShape::Box, {-1.2f, 0, 10}, b);
    FramePlanner p;
    const FramePlan& plan = p.Plan(w, {120, 200});
    std::vector<glm::vec4> colors;
    for (const auto& [mesh, color] : TransparentOrder(plan)) colors.push_back(color);
    EXPECT_EQ(colors, k.order) << k.what;
    // When the near box comes second it has joined the far one, which leaves two batches, boxes
    // and sphere. Otherwise the sphere parts the boxes and there are three.
    EXPECT_EQ(plan.transparent.size(), k.order[1] == b ? 2u : 3u) << k.what;
  }
}

TEST_F(FramePlannerTest, Plan_AGlow_IsAHaloCardInView_NoneBehindTheCameraOrDeepInTheFog) {
  SceneObject& fx = world.CreateObject("Sky");
  auto& sky = fx.AddComponent<Sky>();
  sky.fogStart = 20.0f;
  sky.fogEnd = 60.0f;
  auto glowAt = [&](glm::vec3 at) -> Glow& {
    SceneObject& o = world.CreateObject("Lamp");
    o.transform().SetPosition(at);
    auto& g = o.AddComponent<Glow>();
    g.color = {1.0f, 0.8f, 0.4f, 1.0f};
    g.strength = 0.5f;
    g.size = 2.0f;
    return g;
  };
  glowAt({0, 0, 10});
  glowAt({0, 0, -10});  // behind the camera
  glowAt({0, 0, 90});   // past the end of the fog
  // This is (58 - 20) / (60 - 20) = 95 percent of the way through the fog, still short of its end,
  // so it is dropped for its faintness and not for its distance.
  glowAt({0, 0, 58});   // so deep in the fog that its light is all but gone
  const FramePlan& plan = Plan();
  // The four lamps share one sprite draw, so a card for another lamp would raise the count by 6.
  ASSERT_EQ(plan.glows.count, 6u) << "one card of two triangles";
  EXPECT_EQ(plan.glows.mode, 3);
  const SpriteVertex& v = plan.sprites[plan.glows.first];
  EXPECT_EQ(v.color, ToBytes({1.0f, 0.8f, 0.4f, 0.5f})) << "its colour, the strength as alpha";
  float width = 0.0f;
  // The lamp stands at x 0, so the corner farthest from the middle is half the size away: 2 / 2 =
  // 1.
  for (std::uint32_t i = 0; i < 6; ++i) width = std::max(width, std::abs(plan.sprites[plan.glows.first + i].position.x));
  EXPECT_FLOAT_EQ(width, 1.0f) << "size across, facing the camera";
}

TEST_F(FramePlannerTest, Plan_VignetteAndUi_AreScreenDraws_AndDrawnWithoutACamera) {
  world.CreateObject("Volume").AddComponent<PostProcessVolume>().profile().AddSettings<Vignette>().SetIntensity(0.5f);
  auto& ui = world.System<ui::UISystem>();
  ui.SetScreenSize(120, 200);
  SceneObject& canvas = world.CreateObject("Canvas");
  canvas.AddComponent<ui::RectTransform>();
  canvas.AddComponent<ui::Canvas>();
  SceneObject& panel = world.CreateObject("Panel", &canvas.transform());
  panel.AddComponent<ui::RectTransform>().SizeDelta = {300, 200};
  panel.AddComponent<ui::Image>().Color = {1, 0, 0, 1};
  // Without a camera there is no scene to draw, but the screen draws do not depend on one.
  camera->SetEnabled(false);
  const FramePlan& plan = Plan();
  ASSERT_GE(plan.screenDraws.size(), 2u);
  // The vignette comes before the interface, so the interface is drawn over it and is not
  // darkened.
  EXPECT_EQ(plan.screenDraws[0].kind, ScreenDraw::Kind::Vignette);
  EXPECT_GT(plan.screenDraws[0].count, 0u);
  EXPECT_EQ(plan.screenDraws.back().kind, ScreenDraw::Kind::Rect);
  EXPECT_EQ(plan.screenDraws.back().color, glm::vec4(1, 0, 0, 1));
}

// Draws its renderer 3 units above the parent, and counts how often it was asked to.
struct LiftedPlacement : DrawPlacement {
  glm::mat4 local = Transform::LocalMatrix({0.0f, 3.0f, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), glm::vec3(1.0f));
  // Mutable because DrawnLocal is const and still has to count its calls.
  mutable int asked = 0;
  const glm::mat4& DrawnLocal(const Transform&) const override {
    ++asked;
    return local;
  }
  // As large as the lift in local. The planner can judge what is in view without asking for the
  // placement itself, so this has to grow if local is moved farther.
  float Reach(const Transform&) const override { return 3.0f; }
};

TEST_F(FramePlannerTest, Plan_ARendererPlacedAtDrawTime_IsPlacedFromItsParent_AndOnlyInView) {
  SceneObject& parent = world.CreateObject("Parent");
  parent.transform().SetPosition({0, 0, 8});
  // The parent's scale applies to the lift too: 3 units become 1.5 in the world, so a placement
  // that ignored the parent would give another matrix.
  parent.transform().SetLocalScale(glm::vec3(0.5f));
  SceneObject& child = world.CreateObject("Lifted", &parent.transform());
  auto& r = child.AddComponent<MeshRenderer>();
  r.SetMesh(MeshShape::Box);
  LiftedPlacement lifted;
  // The renderer is given a pointer to a local object, which has to stay alive while the renderer
  // is planned with it.
  r.SetDrawPlacement(&lifted);
  const FramePlan& plan = Plan();
  ASSERT_EQ(plan.instances.size(), 1u);
  EXPECT_EQ(plan.instances[0].model, parent.transform().localToWorldMatrix() * lifted.local);
  EXPECT_EQ(lifted.asked, 1);

  // The plan reference from above is used again after the next call and then shows the new frame.
  parent.transform().SetPosition({0, 0, -8});  // behind the camera
  Plan();
  EXPECT_TRUE(plan.instances.empty());
  EXPECT_EQ(plan.culled, 1);
  EXPECT_EQ(lifted.asked, 1) << "out of view it is not placed at all";

  // Taking the placement away brings back the usual path, where the child's own transform decides.
  // The count of calls is of no more interest from here on.
  r.SetDrawPlacement(nullptr);
  parent.transform().SetPosition({0, 0, 8});
  Plan();
  ASSERT_EQ(plan.instances.size(), 1u);
  EXPECT_EQ(plan.instances[0].model, child.transform().localToWorldMatrix()) << "without one, where its transform says";
}

}  // namespace
}  // namespace engine
