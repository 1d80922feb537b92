#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/app/sdl/app_window.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/looks/bee_looks.h"
#include "game/looks/look_shop_menu.h"
#include "game/save/wallet.h"
#include "game/ui/gui_manager.h"
#include "game/ui/way_ahead.h"
#include "game_driver.h"

using namespace Base;
namespace fs = std::filesystem;

namespace {
struct Shop : ::testing::Test {
  fs::path data;
  fs::path pictures;
  void SetUp() override {
    data = fs::temp_directory_path() / ("beeline_shop_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(data);
    pictures = fs::path(::testing::TempDir()) / "beeline_shop";
    fs::create_directories(pictures);
  }
  void TearDown() override { fs::remove_all(data); }
  static LookShopMenu* TheShop(e2e::GameDriver& game) { return game.world().FindObjectOfType<LookShopMenu>(); }
};
}  // namespace

// Through the screen: the bee button opens the shop over the main menu, a look the wallet
// can pay for is chosen and bought with two taps in one frame (paid once), and the cross
// closes the shop, leaving the play button to start the level.
TEST_F(Shop, OpensFromTheMainMenu_BuysOnce_AndClosesBackToIt) {
  e2e::GameDriver game(data, true, 540, 960);
  ASSERT_NE(game.window(), nullptr);
  game.Boot();
  game.RunSeconds(0.5f);
  LookShopMenu* shop = TheShop(game);
  ASSERT_NE(shop, nullptr);
  const BeeLook& meadow = BeeLookCatalogue::Shipped().Looks.at(1);
  Wallet::Add(meadow.Price + 30);
  (void)game.window()->SaveScreenshot(pictures / "main_menu.png");

  ASSERT_TRUE(game.ClickAt(shop->openButton()->gameObject()));
  game.Tick();
  ASSERT_TRUE(shop->IsOpen());
  EXPECT_FALSE(shop->TileLocked(1));
  EXPECT_TRUE(shop->TileLocked(shop->TileCount() - 1));
  ASSERT_TRUE(game.ClickAt(shop->tile(1)->gameObject()));
  game.RunSeconds(0.4f);
  EXPECT_EQ(shop->selected(), 1u);
  (void)game.window()->SaveScreenshot(pictures / "shop.png");

  ASSERT_TRUE(game.QueueTapAt(shop->actionButton()->gameObject()));
  ASSERT_TRUE(game.QueueTapAt(shop->actionButton()->gameObject()));
  game.Tick();
  EXPECT_EQ(Wallet::Coins(), 30);
  EXPECT_TRUE(Wallet::Owns(meadow.Name));
  EXPECT_EQ(WornBeeLook().Name, meadow.Name);
  game.RunSeconds(0.3f);
  (void)game.window()->SaveScreenshot(pictures / "shop_bought.png");

  ASSERT_TRUE(game.ClickAt(shop->closeButton()->gameObject()));
  game.Tick();
  EXPECT_FALSE(shop->IsOpen());
  EXPECT_FALSE(game.ClickAt(shop->tile(1)->gameObject())) << "a closed shop is off the screen";
  ASSERT_TRUE(game.ClickAt(GUIManager::GetButton(Enum_Menu_MainComponent::BTN_Start)->gameObject()));
  game.RunSeconds(0.5f);
  EXPECT_EQ(Wallet::Coins(), 30);
}

// The way ahead names the world of the level in play and marks its place: a tutorial
// stands before the first dot.
TEST_F(Shop, TheWayAheadShowsTheWorldAndThePlace) {
  e2e::GameDriver game(data);
  game.Boot();
  game.RunSeconds(0.2f);
  auto* way = game.world().FindObjectOfType<WayAhead>();
  ASSERT_NE(way, nullptr);
  ASSERT_TRUE(way->shown().has_value());
  EXPECT_EQ(way->shown()->world, "Meadow");
  EXPECT_EQ(way->shown()->level, -1) << "the first tutorial";
  EXPECT_EQ(way->DotCount(), 6u);
  EXPECT_EQ(way->name()->Content, "Meadow");
}
