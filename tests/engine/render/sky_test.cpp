/*
 * Checks that a Sky's material sets both the gradient behind the scene and the colour that distant
 * objects fade to. One test draws the same scene under two materials and compares pixels; the
 * others instantiate templates without a window, to check an inline material, the fallback for
 * none, and the error for a path that leads nowhere.
 */
#include "engine/render/sky.h"

#include "engine/core/template.h"
#include "render_fixture.h"

namespace engine::testing {
namespace {

using SkyTest = RenderTest;

TEST_F(SkyTest, Sky_SwappingItsMaterial_ChangesTheSkyAndTheFogTogether) {
  camera->transform().SetEulerAngles({-10, 0, 0});  // looking up a little: sky at the top
  Sky& sky = world->CreateObject("Sky").AddComponent<Sky>();
  // Fog is complete at 10 units and the box stands 60 away, so its own colour should be gone
  // entirely.
  sky.fogStart = 5;
  sky.fogEnd = 10;
  auto& far = AddShape(MeshShape::Box, {0, -2, 60}, {1, 0, 0, 1}, "FarBox");  // deep in the fog, below the view centre
  far.transform().SetLocalScale(glm::vec3(10));
  far.material().SetShader(ShaderKind::Unlit);
  auto day = std::make_shared<Material>(Material::SkyGradient(HexColor("#6EC6F5"), HexColor("#E9F7FF")));
  auto honey = std::make_shared<Material>(Material::SkyGradient(HexColor("#F29E1F"), HexColor("#FFE48A")));
  sky.SetMaterial(day);
  Draw();
  auto top = Pixel(size().x / 2, 1);
  EXPECT_GT(top.b, top.r) << "a blue day sky: " << Describe(top);
  // The camera is tilted, so the box's pixel is computed rather than assumed. Neither moves
  // afterwards, which lets the second frame reuse the point.
  const glm::vec3 boxAt = camera->WorldToScreenPoint({0, -2, 60}, size());
  auto fogged = Pixel(static_cast<int>(boxAt.x), static_cast<int>(boxAt.y));
  EXPECT_NEAR(fogged.r, 0xE9, 4) << "far objects take the horizon colour: " << Describe(fogged);
  // The box is pure red, so the blue read here comes from the fog.
  EXPECT_NEAR(fogged.b, 0xFF, 4) << Describe(fogged);

  sky.SetMaterial(honey);
  Draw();
  top = Pixel(size().x / 2, 1);
  // #F29E1F has red 242 and blue 31, and at the horizon the gap is still 255 - 138 = 117, so a
  // margin of 80 holds anywhere in the gradient.
  EXPECT_GT(top.r, top.b + 80) << "a honey sky: " << Describe(top);
  fogged = Pixel(static_cast<int>(boxAt.x), static_cast<int>(boxAt.y));
  EXPECT_NEAR(fogged.b, 0x8A, 4) << "the fog follows the new horizon: " << Describe(fogged);
}

TEST(SkyData, Sky_AuthoredInlineMaterial_GivesItsColours) {
  auto t = Template::ParseText(R"({"name": "Env", "components": [{"type": "Sky", "fogEnd": 80,
      "material": {"shader": "SkyGradient", "color": "#F29E1F", "horizonColor": "#FFE48A"}}]})",
                               "env.json");
  World world;
  Sky* sky = world.Instantiate(*t).GetComponent<Sky>();
  ASSERT_TRUE(sky && sky->material());
  EXPECT_NEAR(sky->horizonColor().b, 0x8A / 255.0f, 1e-6f);
  EXPECT_EQ(sky->fogEnd, 80.0f);
  sky->SetMaterial(nullptr);
  EXPECT_EQ(sky->horizonColor(), Sky::DefaultMaterial().horizonColor()) << "no material falls back to the day sky";
}

TEST(SkyData, Sky_MaterialPathThatDoesNotExist_FailsNamingIt) {
  auto t = Template::ParseText(R"({"name": "Env", "components": [{"type": "Sky", "material": "Materials/NoSuchSky"}]})", "env.json");
  World world;
  try {
    // Parsing stays outside the try block: the path is plain text until the template is
    // instantiated, and the error is expected then.
    world.Instantiate(*t);
    FAIL() << "instantiated with a missing material";
  } catch (const DataError& e) {
    EXPECT_NE(std::string(e.what()).find("Materials/NoSuchSky"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace engine::testing
