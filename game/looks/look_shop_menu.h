#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "game/looks/bee_looks.h"

namespace engine {
class SceneObject;
namespace ui {
class Button;
class Image;
class Text;
}  // namespace ui
}  // namespace engine

// The shop of bee looks, reached from the main menu by its round bee button. It sits on
// the main menu's object and builds what it shows in code the first time it is needed
// (the button on its first frame, the shop when first opened), so the main menu's layout
// file and the scene's count of objects at load stay as they are.
//
// The shop is wordless: each look is a tile with its colours, its price as a number beside
// the coin icon and a lock while the wallet cannot pay for it; a tap on a tile shows that
// look on the turning bee at the top; the button at the bottom buys it (coin icon and
// price) or wears it (a tick) once owned. Buying goes through LookShop, so a second tap in
// one frame buys nothing and the coins and the look are kept in one save.
class LookShopMenu : public engine::Component {
 public:
  // The shop of `mainMenu`, added there first when there is none.
  static LookShopMenu* On(engine::SceneObject& mainMenu);

  // Parked here while closed (the menu's own coordinates).
  static constexpr float kParkedY = 4000.0f;

  void Open();
  void Close();
  bool IsOpen() const { return open_; }

  // What the tile of look `index` does when tapped: shows it on the turning bee.
  void Select(std::size_t index);
  std::size_t selected() const { return selected_; }
  // The bottom button: buys the selected look, or wears it when it is owned.
  Base::LookShop::Tap TapAction();

  // For what draws and tests the shop.
  engine::ui::Button* openButton();
  engine::ui::Button* closeButton() const { return closeButton_.get(); }
  engine::ui::Button* actionButton() const { return actionButton_.get(); }
  engine::ui::Button* tile(std::size_t index) const;
  bool TileLocked(std::size_t index) const;
  std::size_t TileCount() const { return tiles_.size(); }

  void Update() override;

 private:
  struct Tile {
    engine::Ref<engine::ui::Button> button;
    engine::Ref<engine::SceneObject> lock;
    engine::Ref<engine::SceneObject> price;
    engine::Ref<engine::SceneObject> worn;
  };
  void BuildButton();
  void Build();
  void Refresh();

  const Base::BeeLookCatalogue* catalogue_ = nullptr;
  Base::LookShop shop_;
  bool built_ = false;
  bool open_ = false;
  std::size_t selected_ = 0;
  float turn_ = 0.0f;
  engine::Ref<engine::SceneObject> holder_, panel_;
  engine::Ref<engine::SceneObject> previewBee_;
  engine::Ref<engine::ui::Image> previewBody_, previewStripes_[2], previewWings_[2], previewTopper_;
  engine::Ref<engine::ui::Button> openButton_, closeButton_, actionButton_;
  engine::Ref<engine::ui::Image> actionFace_;
  engine::Ref<engine::SceneObject> actionPrice_, actionTick_;
  engine::Ref<engine::ui::Text> actionPriceText_, walletText_;
  std::vector<engine::Ref<engine::ui::Image>> wearBee_, openBee_;  // body, stripes, wings, topper
  std::vector<Tile> tiles_;
};
