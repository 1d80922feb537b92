// The replacement operator new of this test program (once per program).
#include "tests/engine/core/heap_count.h"

#include <gtest/gtest.h>

#include "engine/ui/safe_area.h"
#include "ui_test_helpers.h"

using namespace engine;
using namespace engine::ui;
using namespace uitest;

namespace {
void ExpectRect(const ScreenRect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 0.01f);
  EXPECT_NEAR(r.y, y, 0.01f);
  EXPECT_NEAR(r.width, w, 0.01f);
  EXPECT_NEAR(r.height, h, 0.01f);
}
}  // namespace

TEST(UILayout, Canvas_ScalesTheReferenceResolutionToFitTheScreen) {
  struct Case {
    glm::vec2 screen;
    float scale;
    glm::vec2 canvasSize;
  };
  const Case cases[] = {
      {{1080, 1920}, 1.0f, {1080, 1920}},
      {{540, 960}, 0.5f, {1080, 1920}},
      {{1080, 2400}, 1.0f, {1080, 2400}},   // a taller phone: more height
      {{1920, 1080}, 0.5625f, {3413.33f, 1920}},  // a landscape window: more width
  };
  for (const auto& c : cases) {
    World world;
    world.System<UISystem>().SetScreenSize(c.screen.x, c.screen.y);
    auto& canvas = MakeCanvas(world);
    auto& box = MakeRect(world, canvas, "Box", {100, 200}, {200, 100});
    EXPECT_NEAR(canvas.GetComponent<Canvas>()->scaleFactor(), c.scale, 1e-5f);
    EXPECT_NEAR(canvas.GetComponent<Canvas>()->size().x, c.canvasSize.x, 0.01f);
    // The box is 200 x 100 reference pixels, its centre 100 right and 200 up of the middle.
    auto r = *world.System<UISystem>().ScreenRectOf(box);
    EXPECT_NEAR(r.width, 200 * c.scale, 0.01f);
    EXPECT_NEAR(r.center().x, c.screen.x / 2 + 100 * c.scale, 0.01f);
    EXPECT_NEAR(r.center().y, c.screen.y / 2 - 200 * c.scale, 0.01f);
  }
}

TEST(UILayout, AnchorsPivotOffsetsAndScale_PlaceRectanglesInTheirParents) {
  World world;
  auto& canvas = MakeCanvas(world);
  auto& ui = world.System<UISystem>();

  // Score panel: anchored to the top centre, its pivot on its top edge, 50 below the top.
  auto& top = MakeRect(world, canvas, "Top", {0, -50}, {400, 100});
  auto* rt = top.GetComponent<RectTransform>();
  rt->AnchorMin = rt->AnchorMax = {0.5f, 1.0f};
  rt->Pivot = {0.5f, 1.0f};
  ExpectRect(*ui.ScreenRectOf(top), 340, 50, 400, 100);

  // Stretched with offsets: 10 from the left, 30 from the right, 20 from the bottom, 40 from the top.
  auto& fill = MakeRect(world, canvas, "Fill", {0, 0}, {0, 0});
  auto* frt = fill.GetComponent<RectTransform>();
  frt->AnchorMin = {0, 0};
  frt->AnchorMax = {1, 1};
  frt->SetOffsets({10, 20}, {-30, -40});
  ExpectRect(*ui.ScreenRectOf(fill), 10, 40, 1040, 1860);
  EXPECT_EQ(frt->offsetMin(), glm::vec2(10, 20));
  EXPECT_EQ(frt->offsetMax(), glm::vec2(-30, -40));

  // A child at the bottom-left corner of a scaled parent.
  auto& child = MakeRect(world, top, "Corner", {0, 0}, {40, 20});
  auto* crt = child.GetComponent<RectTransform>();
  crt->AnchorMin = crt->AnchorMax = {0, 0};
  crt->Pivot = {0, 0};
  ExpectRect(*ui.ScreenRectOf(child), 340, 130, 40, 20);
  top.transform().SetLocalScale({0.5f, 0.5f, 1});
  // Scaled about the parent's pivot (top centre at 540, 50).
  ExpectRect(*ui.ScreenRectOf(child), 440, 90, 20, 10);
  // Asked while a level plays (a hint placed beside its object, a press): nothing allocated.
  EXPECT_EQ(heap_count::During([&] { (void)ui.ScreenRectOf(child); }), 0);

  // Outside any canvas there is no screen rectangle.
  auto& loose = world.CreateObject("Loose");
  EXPECT_FALSE(ui.ScreenRectOf(loose).has_value());
}

TEST(UILayout, SafeArea_FitsTheRectangleIntoTheSafeArea_AndFollowsChanges) {
  World world;
  auto& ui = world.System<UISystem>();
  auto& canvas = MakeCanvas(world);
  auto& menu = MakeRect(world, canvas, "Menu", {0, 0}, {0, 0});
  menu.GetComponent<RectTransform>()->Stretch();
  menu.AddComponent<SafeArea>();
  ExpectRect(*ui.ScreenRectOf(menu), 0, 0, 1080, 1920);  // desktop: the whole screen

  ui.SetSafeArea(0, 100, 1080, 1750);  // a notch at the top, a bar at the bottom
  ExpectRect(*ui.ScreenRectOf(menu), 0, 100, 1080, 1750);

  menu.transform().SetLocalPosition({1500, 0, 0});  // sliding still works
  ExpectRect(*ui.ScreenRectOf(menu), 1500, 100, 1080, 1750);
}

TEST(UILayout, DrawItems_ComeBackToFront_WithPressedLookAndTextMetrics) {
  World world;
  world.System<UISystem>().SetScreenSize(540, 960);
  auto& canvas = MakeCanvas(world);
  auto& panel = MakeRect(world, canvas, "Panel", {0, 0}, {800, 600});
  auto& img = panel.AddComponent<Image>();
  img.Color = {1, 1, 1, 0.9f};
  img.CornerRadius = 24;
  Button& button = MakeButton(world, panel, "Button", {0, 0}, {400, 200});
  button.GetComponent<Image>()->Color = {0.2f, 0.6f, 1.0f, 1};
  auto& label = world.CreateObject("Label", &button.transform());
  auto& text = label.AddComponent<Text>();
  text.Content = "PLAY";
  text.FontSize = 80;

  std::vector<DrawItem> items;
  world.System<UISystem>().CollectDrawItems(items);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].graphic, &img);
  EXPECT_NEAR(items[0].cornerRadius, 12.0f, 1e-4f);
  EXPECT_EQ(items[0].color.a, 0.9f);
  EXPECT_EQ(items[1].graphic, button.GetComponent<Image>());
  EXPECT_EQ(items[2].kind, DrawItem::Kind::Text);
  EXPECT_EQ(items[2].text->text(), "PLAY");
  EXPECT_NEAR(items[2].fontSize, 40.0f, 1e-4f);
  EXPECT_NEAR(items[2].rect.width, 200.0f, 1e-3f);  // a label without a RectTransform fills its parent

  auto& ui = world.System<UISystem>();
  glm::vec2 c = CenterOf(world, button.gameObject());
  ui.PointerDown(c.x, c.y);
  world.Tick(0.016f);
  items.clear();
  ui.CollectDrawItems(items);
  EXPECT_TRUE(items[1].pressed);
  EXPECT_TRUE(items[2].pressed);
  EXPECT_NEAR(items[1].rect.width, 200.0f * 0.95f, 1e-3f);
  EXPECT_NEAR(items[1].rect.center().x, 270.0f, 1e-3f);  // shrinks about its pivot
  EXPECT_NEAR(items[1].color.r, 0.2f * 0.85f, 1e-5f);
  EXPECT_EQ(items[1].color.a, 1.0f);
  // The hit area keeps its size while pressed.
  EXPECT_NEAR(ui.ScreenRectOf(button.gameObject())->width, 200.0f, 1e-3f);
}

TEST(UILayout, DrawItems_LeaveOutWhatIsParkedOffScreen_ButNotItsVisibleChildren) {
  World world;
  auto& canvas = MakeCanvas(world);
  auto& parked = MakeRect(world, canvas, "Parked", {1500, 0}, {1080, 1920});
  parked.AddComponent<Image>();
  auto& back = MakeRect(world, parked, "Back", {-1500, 0}, {100, 100});  // lands on screen again
  back.AddComponent<Image>();
  std::vector<DrawItem> items;
  world.System<UISystem>().CollectDrawItems(items);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(&items[0].graphic->gameObject(), &back);
}
