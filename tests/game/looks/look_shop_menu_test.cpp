/*
 * Drives the look shop's menu as a player would, by clicking its buttons and tiles, and compares
 * the result with the wallet and the worn look. The fixture puts a menu object under a canvas and
 * gives the save system an empty registry; LookShopMenu::On then supplies the shop. A tile selects
 * a look, and the action button buys or wears the selected one. The looks come from the shipped
 * catalogue, so expected sums are computed from its prices.
 */
#include "game/looks/look_shop_menu.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "game/looks/bee_looks.h"
#include "game/save/save_system.h"
#include "game/save/save_system_editor.h"
#include "game/save/save_test_support.h"
#include "game/save/wallet.h"

using Base::BeeLookCatalogue;
using Base::SaveSystem;
using Base::Wallet;

namespace {

struct LookShopMenuTest : save_test::SaveTest {
  std::unique_ptr<Base::SaveSystemEditor> registry;
  engine::World world;
  engine::SceneObject* menu = nullptr;

  void SetUp() override {
    SaveTest::SetUp();
    registry = std::make_unique<Base::SaveSystemEditor>();
    // The save system is handed a raw pointer, so the registry must stay alive until TearDown
    // releases it.
    SaveSystem::UseRegistry(registry.get());
    auto& canvas = world.CreateObject("UI");
    canvas.AddComponent<engine::ui::RectTransform>();
    menu = &world.CreateObject("Menu_Main", &canvas.transform());
    menu->AddComponent<engine::ui::RectTransform>().Stretch();
  }
  void TearDown() override {
    // Released while the object still exists; the unique_ptr destroys it later, with the fixture.
    SaveSystem::ReleaseRegistry(registry.get());
    SaveTest::TearDown();
  }
  LookShopMenu& OpenShop() {
    LookShopMenu* shop = LookShopMenu::On(*menu);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function must return
    // a reference.
    EXPECT_NE(shop, nullptr);
    shop->openButton()->Click();
    return *shop;
  }
  // The first look on sale, after the free one.
  static std::size_t Cheapest() { return 1; }
  // at() throws on an index past the end, so a catalogue that is too short fails the test and is
  // not read out of bounds.
  static const Base::BeeLook& Look(std::size_t i) { return BeeLookCatalogue::Shipped().Looks.at(i); }
  // Needed before an action that follows a purchase, which would otherwise be ignored as a second
  // tap in the same frame.
  static void NextFrame() { ++engine::Time::frameCount; }
};

TEST_F(LookShopMenuTest, OpensFromItsButtonAndClosesWithTheCross) {
  LookShopMenu* shop = LookShopMenu::On(*menu);
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(LookShopMenu::On(*menu), shop) << "a second call builds a second shop";
  EXPECT_FALSE(shop->IsOpen());
  EXPECT_EQ(shop->TileCount(), 0u) << "the tiles are built when the shop first opens";

  shop->openButton()->Click();
  ASSERT_TRUE(shop->IsOpen());
  EXPECT_EQ(shop->TileCount(), BeeLookCatalogue::Shipped().Looks.size());
  // The panel is the close button's parent. Being open or closed shows in its position: the origin
  // when open, kParkedY when closed.
  const auto& panel = shop->closeButton()->gameObject().transform().parent()->localPosition();
  EXPECT_EQ(panel, glm::vec3(0, 0, 0));

  shop->closeButton()->Click();
  EXPECT_FALSE(shop->IsOpen());
  EXPECT_EQ(shop->closeButton()->gameObject().transform().parent()->localPosition().y, LookShopMenu::kParkedY);

  shop->openButton()->Click();
  EXPECT_TRUE(shop->IsOpen());
  EXPECT_EQ(shop->TileCount(), BeeLookCatalogue::Shipped().Looks.size()) << "reopening keeps the one set of tiles";
}

TEST_F(LookShopMenuTest, ATapOnBuyBuysOnceAndTheNextWearsIt) {
  const auto& look = Look(Cheapest());
  // Five coins beyond the price give a remainder that a second charge could not leave.
  Wallet::Add(look.Price + 5);
  LookShopMenu& shop = OpenShop();
  shop.tile(Cheapest())->Click();
  ASSERT_EQ(shop.selected(), Cheapest());
  EXPECT_FALSE(shop.TileLocked(Cheapest()));

  NextFrame();
  EXPECT_EQ(shop.TapAction(), Base::LookShop::Tap::Bought);
  shop.actionButton()->Click();  // the same frame: a double tap
  EXPECT_EQ(Wallet::Coins(), 5);
  EXPECT_TRUE(Wallet::Owns(look.Name));
  EXPECT_EQ(Base::WornBeeLook().Name, look.Name) << "a look bought is worn";
  EXPECT_FALSE(shop.actionButton()->gameObject().activeSelf()) << "nothing to do for the look worn";

  // Back to the free look and wear the bought one again: no coins taken.
  shop.tile(0)->Click();
  NextFrame();
  // One action serves both uses: for an owned look it charges nothing, answers AlreadyOwned and
  // puts the look on.
  EXPECT_EQ(shop.TapAction(), Base::LookShop::Tap::AlreadyOwned);
  EXPECT_EQ(Base::WornBeeLook().Name, Look(0).Name);
  shop.tile(Cheapest())->Click();
  NextFrame();
  shop.actionButton()->Click();
  EXPECT_EQ(Base::WornBeeLook().Name, look.Name);
  EXPECT_EQ(Wallet::Coins(), 5);
}

TEST_F(LookShopMenuTest, ALockedLookCannotBeBought) {
  const auto& looks = BeeLookCatalogue::Shipped().Looks;
  Wallet::Add(Look(Cheapest()).Price);  // exactly the cheapest, nothing dearer
  LookShopMenu& shop = OpenShop();
  EXPECT_FALSE(shop.TileLocked(0)) << "the free look is owned";
  EXPECT_FALSE(shop.TileLocked(Cheapest())) << "a price equal to the wallet is affordable";
  // The comparison is strict, so a look that costs the same as the cheapest is not expected to be
  // locked.
  for (std::size_t i = 0; i < looks.size(); ++i)
    if (looks[i].Price > Look(Cheapest()).Price) EXPECT_TRUE(shop.TileLocked(i)) << looks[i].Name;

  // Takes the last look as one out of reach, which needs its price to be above that of look 1.
  const std::size_t dear = looks.size() - 1;
  shop.tile(dear)->Click();
  EXPECT_FALSE(shop.actionButton()->Interactable);
  NextFrame();
  // Calls the action directly, past the disabled button, so the refusal is shown to come from the
  // purchase rule as well.
  EXPECT_EQ(shop.TapAction(), Base::LookShop::Tap::TooDear);
  EXPECT_FALSE(Wallet::Owns(looks[dear].Name));
  EXPECT_EQ(Wallet::Coins(), Look(Cheapest()).Price);

  // Buying the cheapest empties the wallet: every look on sale is locked now.
  shop.tile(Cheapest())->Click();
  NextFrame();
  EXPECT_EQ(shop.TapAction(), Base::LookShop::Tap::Bought);
  EXPECT_FALSE(shop.TileLocked(Cheapest())) << "an owned look is never locked";
  // Starts at 2 because looks 0 and 1 are owned. With no coins left, a price above 0 is enough to
  // lock the others.
  for (std::size_t i = 2; i < looks.size(); ++i) EXPECT_TRUE(shop.TileLocked(i)) << looks[i].Name;
}

}  // namespace
