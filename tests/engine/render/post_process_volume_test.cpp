/*
 * Checks the vignette as data and as pixels. The data tests clamp its intensity and read it from
 * an authored template; the drawing tests add a volume to the fixture's world, draw a frame
 * offscreen and read back corners and centre. The Vignette lives in the profile of a
 * PostProcessVolume, and a change to it is looked for in the pixels after the next Draw().
 */
#include "engine/render/post_process_volume.h"

#include <cmath>
#include <limits>

#include "engine/core/template.h"
#include "render_fixture.h"

namespace engine::testing {
namespace {

TEST(VignetteSettings, Vignette_Intensity_IsClampedToZeroToOne) {
  struct Case {
    float set, read;
  };
  // NaN compares false with every number, so a clamp made of plain comparisons can let it through;
  // the table pins it to 0, while infinity goes to 1.
  for (Case c : {Case{-0.5f, 0.0f}, Case{0.0f, 0.0f}, Case{0.1f, 0.1f}, Case{1.0f, 1.0f}, Case{3.0f, 1.0f},
                 Case{std::numeric_limits<float>::infinity(), 1.0f}, Case{std::nanf(""), 0.0f}}) {
    Vignette v;
    v.SetIntensity(c.set);
    EXPECT_EQ(v.intensity(), c.read) << "set " << c.set;
  }
}

TEST(VignetteSettings, PostProcessVolume_ProfileWithoutVignette_GivesNothingToLookUp) {
  auto t = Template::ParseText(R"({"name": "Volumes", "children": [
      {"name": "Plain", "components": [{"type": "PostProcessVolume"}]},
      {"name": "Dark", "components": [{"type": "PostProcessVolume", "vignette": {"intensity": 2, "color": "#102030"}}]}]})",
                               "volumes.json");
  World world;
  SceneObject& root = world.Instantiate(*t);
  auto* plain = root.transform().GetChild(0)->gameObject().GetComponent<PostProcessVolume>();
  auto* dark = root.transform().GetChild(1)->gameObject().GetComponent<PostProcessVolume>();
  EXPECT_EQ(plain->profile().TryGetSettings<Vignette>(), nullptr);
  Vignette* v = dark->profile().TryGetSettings<Vignette>();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->intensity(), 1.0f) << "authored intensity is clamped as well";
  // Green is the middle pair of #102030: 0x20 is 32, and 32 / 255 is about 0.125.
  EXPECT_NEAR(v->color.g, 0x20 / 255.0f, 1e-6f);
}

using VignetteRender = RenderTest;

TEST_F(VignetteRender, Vignette_OfIntensityOne_DarkensTheCornersAndNotTheCentre) {
  // A white unlit wall has to cover the view, so that a dark pixel comes from the vignette and not
  // from shading or an empty background.
  auto& wall = AddShape(MeshShape::Quad, {0, 0, 5}, {1, 1, 1, 1});
  wall.transform().SetLocalScale(glm::vec3(40.0f));
  wall.material().SetShader(ShaderKind::Unlit);
  Vignette& v = world->CreateObject("Volume").AddComponent<PostProcessVolume>().profile().AddSettings<Vignette>();
  v.SetIntensity(1.0f);
  Draw();
  const glm::ivec2 s = size();
  for (glm::ivec2 corner : {glm::ivec2(1, 1), glm::ivec2(s.x - 2, 1), glm::ivec2(1, s.y - 2), glm::ivec2(s.x - 2, s.y - 2)}) {
    auto p = Pixel(corner.x, corner.y);
    // The three channels add up to 765 at most, so below 60 is almost black, and above 3 * 250 is
    // almost white.
    EXPECT_LT(p.r + p.g + p.b, 60) << "corner " << corner.x << "," << corner.y << ": " << Describe(p);
  }
  auto c = Centre();
  EXPECT_GT(c.r + c.g + c.b, 3 * 250) << Describe(c);

  v.SetIntensity(0.0f);
  Draw();
  auto p = Pixel(1, 1);
  EXPECT_GT(p.r + p.g + p.b, 3 * 250) << "intensity 0 shows nothing: " << Describe(p);
}

TEST_F(VignetteRender, Vignette_DoesNotDarkenTheUserInterface) {
  // The UI is drawn after the scene: a vignette closing in must not hide the menus.
  world->CreateObject("Volume").AddComponent<PostProcessVolume>().profile().AddSettings<Vignette>().SetIntensity(1.0f);
  // The white square covers the corner that the vignette darkens most, so pixel (3, 3) would come
  // out dark if the overlay were drawn first.
  world->System<RenderSystem>().SetOverlayPass([](World&, GlRenderer& r, glm::ivec2) {
    r.DrawRoundedRect({0, 0}, {10, 10}, 0.0f, {1, 1, 1, 1});
  });
  Draw();
  auto p = Pixel(3, 3);
  EXPECT_GT(p.r + p.g + p.b, 3 * 250) << Describe(p);
}

}  // namespace
}  // namespace engine::testing
