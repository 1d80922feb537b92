/*
 * Draws the effects prefab in a small 108 by 192 window and judges the end-of-level sky by the
 * pixels that come out. The test samples the day sky, starts the scenery change, samples once near
 * the vignette's peak and once after it settles, then raises the level-loaded event and expects
 * the day colours back. Pixel row 0 is the top of the picture.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/render_fixture.h"
#include "engine/render/post_process_volume.h"
#include "engine/render/sky.h"
#include "game/core/central_event_system.h"
#include "game/fx/visual_effects_controller.h"

using namespace Base;

namespace {
// The channels are promoted to int, so the sum runs from 0 to 765 without wrapping. Alpha is left
// out.
int Brightness(glm::u8vec4 p) { return p.r + p.g + p.b; }

struct HoneySkyPicture : engine::testing::RenderTest {
  void SetUp() override {
    Open(108, 192);
    (void)B_CES_CentralEventSystem::CentralEventSystemStrapping();
    world->Instantiate("Prefabs/Effects");
    camera->transform().SetEulerAngles({-20, 0, 0});  // up at the sky
    // This frame puts the day sky on screen for the first sample and lets the controller run
    // before the test calls it.
    Draw();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Draw();
  }
  void Save(const char* name) {
    // The saved pictures are for looking at; no check reads them back.
    auto dir = std::filesystem::path(::testing::TempDir()) / "beeline_fx";
    std::filesystem::create_directories(dir);
    window->SaveScreenshot(dir / name);
  }
};
}  // namespace

TEST_F(HoneySkyPicture, TheEndOfALevel_TurnsTheSkyToHoney_UnderAClosingVignette) {
  glm::u8vec4 dayTop = Pixel(size().x / 2, 2);
  VisualEffectsController::instance->ChangeScenery();
  Frames(40);  // about 0.67 s: the vignette near its peak
  Save("honey_sky_vignette.png");
  glm::u8vec4 top = Pixel(size().x / 2, 2);
  glm::u8vec4 centre = Centre();
  glm::u8vec4 corner = Pixel(1, 1);
  EXPECT_GT(centre.r, centre.b + 60) << "honey, not the day's blue: " << engine::testing::Describe(centre);
  EXPECT_LT(dayTop.r, dayTop.b) << engine::testing::Describe(dayTop);
  EXPECT_LT(Brightness(top), Brightness(centre)) << "the vignette reaches the top edge";
  EXPECT_LT(Brightness(corner), Brightness(centre) - 150)
      << "corners closed in: " << engine::testing::Describe(corner) << " vs " << engine::testing::Describe(centre);

  Frames(60);  // settled: a light vignette
  Save("honey_sky_settled.png");
  EXPECT_GT(Brightness(Pixel(1, 1)), Brightness(corner) + 100);
  glm::u8vec4 settledTop = Pixel(size().x / 2, 2);
  // 0xF2 is 242, so red may be as low as 212. The slack leaves room for the light vignette that
  // remains.
  EXPECT_NEAR(settledTop.r, 0xF2, 30) << engine::testing::Describe(settledTop);
  EXPECT_NEAR(settledTop.g, 0x9E, 30);
  EXPECT_LT(settledTop.b, 0x50);
  B_CES_CentralEventSystem::Raise(B_CES_CentralEventSystem::OnAfterLevelLoaded);
  Frames(1);
  glm::u8vec4 again = Pixel(size().x / 2, 2);
  EXPECT_NEAR(again.b, dayTop.b, 3);
  EXPECT_NEAR(again.r, dayTop.r, 3);
}
