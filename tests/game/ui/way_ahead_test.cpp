#include "game/ui/way_ahead.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace {

struct WayAheadTest : ::testing::Test {
  engine::World world;
  engine::SceneObject& menu = world.CreateObject("Menu_Main");
  WayAheadTest() { menu.AddComponent<engine::ui::RectTransform>(); }
  static float Size(engine::ui::Image* dot) { return dot->gameObject().GetComponent<engine::ui::RectTransform>()->SizeDelta.x; }
};

// Each place of a six-level world: the levels behind and the one to play wear the world's
// colour, the one to play is the larger dot, the ones ahead are pale.
TEST_F(WayAheadTest, MarksTheLevelsBehindTheOneToPlayAndTheOnesAhead) {
  const glm::vec4 colour{0.2f, 0.6f, 0.3f, 1.0f};
  WayAhead* way = WayAhead::On(menu);
  ASSERT_EQ(WayAhead::On(menu), way);
  for (int place : {-1, 0, 3, 5}) {
    SCOPED_TRACE(place);
    way->Show({"Meadow", colour, place, 6});
    ASSERT_EQ(way->DotCount(), 6u);
    EXPECT_EQ(way->name()->Content, "Meadow");
    for (int i = 0; i < 6; ++i) {
      engine::ui::Image* dot = way->dot(static_cast<std::size_t>(i));
      EXPECT_EQ(dot->Color == colour, i <= place) << i;
      EXPECT_EQ(Size(dot) > Size(way->dot(i == 0 ? 1 : 0)), i == place) << i;
    }
  }
}

// It follows where the player stands, and shows nothing while that is unknown.
TEST_F(WayAheadTest, FollowsWhereThePlayerStands) {
  WayAhead* way = WayAhead::On(menu);
  std::optional<WayAhead::Place> at;
  way->where = [&at] { return at; };
  way->Update();
  EXPECT_FALSE(way->shown());
  at = WayAhead::Place{"Orchard", glm::vec4(1, 0.5f, 0.5f, 1), 2, 6};
  way->Update();
  ASSERT_TRUE(way->shown());
  EXPECT_EQ(way->shown()->world, "Orchard");
  EXPECT_EQ(way->name()->Content, "Orchard");
  at->level = 3;
  way->Update();
  EXPECT_EQ(way->shown()->level, 3);
  EXPECT_EQ(way->dot(3)->Color, at->colour);
}

}  // namespace
