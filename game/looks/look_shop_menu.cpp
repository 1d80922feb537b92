/*
 * Draws the look shop and the gift card out of plain rounded shapes at run time and keeps them in
 * step with the wallet. In the shop, Open builds the panel once and then refreshes it; a tap on a
 * tile or on the bottom button changes the selection or the wallet and ends in Refresh, which
 * reads the wallet afresh. Update just makes the button and turns the preview. The gift has its
 * own clock: Show starts it, Update scales the card by it and Hide ends it. Both draw their bee
 * with DrawBee and colour it with Dress.
 */
#include "game/looks/look_shop_menu.h"
#include "game/looks/look_gift.h"

#include <algorithm>
#include <cmath>
#include <string>


#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/save/wallet.h"

BEELINE_COMPONENT(LookShopMenu, "LookShopMenu");

namespace {

using engine::SceneObject;
namespace ui = engine::ui;

constexpr glm::vec4 kCoinRim{0.878f, 0.659f, 0.0f, 1.0f};    // #E0A800
constexpr glm::vec4 kCoinFace{1.0f, 0.831f, 0.231f, 1.0f};   // #FFD43B
constexpr glm::vec4 kInk{0.165f, 0.165f, 0.165f, 1.0f};      // #2A2A2A
constexpr glm::vec4 kPaper{1.0f, 0.953f, 0.769f, 1.0f};     // #FFF3C4
constexpr glm::vec4 kTile{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec4 kShade{0.16f, 0.16f, 0.2f, 0.55f};
constexpr glm::vec4 kGreen{0.298f, 0.686f, 0.314f, 1.0f};    // #4CAF50
constexpr glm::vec4 kGrey{0.62f, 0.62f, 0.62f, 1.0f};

using ui::CreateRectChild;

// For decoration: with RaycastTarget off, a tap on the shape goes to the button it lies on.
ui::Image& Picture(SceneObject& parent, const char* name, glm::vec2 size, glm::vec2 at, glm::vec4 colour, float corner) {
  SceneObject& o = CreateRectChild(parent, name, size, at);
  auto& image = o.AddComponent<ui::Image>();
  image.Color = colour;
  image.CornerRadius = corner;
  image.RaycastTarget = false;
  return image;
}

// Unlike Picture, leaves RaycastTarget as Image sets it, because this shape is what gets tapped.
// The anchor is the point of the parent that `at` counts from: {0, 1} is the top left, so {110,
// -110} lies inward from that corner.
ui::Button& Press(SceneObject& parent, const char* name, glm::vec2 size, glm::vec2 at, glm::vec4 colour, float corner,
                  glm::vec2 anchor = {0.5f, 0.5f}) {
  SceneObject& o = CreateRectChild(parent, name, size, at, anchor);
  auto& image = o.AddComponent<ui::Image>();
  image.Color = colour;
  image.CornerRadius = corner;
  return o.AddComponent<ui::Button>();
}

// The coin of the coin row, at `size` across.
void Coin(SceneObject& parent, glm::vec2 at, float size) {
  // A corner radius of half the side makes a square a disc: at size 90 the rim has radius 45, and
  // the face is 66.6 across with radius 33.3.
  auto& rim = Picture(parent, "Coin", {size, size}, at, kCoinRim, size / 2);
  Picture(rim.gameObject(), "Face", {size * 0.74f, size * 0.74f}, {0, 0}, kCoinFace, size * 0.37f);
  Picture(rim.gameObject(), "Mark", {size * 0.14f, size * 0.43f}, {0, 0}, kCoinRim, size * 0.07f);
}

// A number next to a coin, centred on `at`.
ui::Text& Price(SceneObject& parent, const char* name, glm::vec2 at, float size, std::int32_t price, SceneObject*& row) {
  // The row is handed back so that the caller can hide coin and number together. At size 90 the
  // coin spans -144 to -54 and the number's box -63 to 171 around the row's centre.
  row = &CreateRectChild(parent, name, {size * 4, size}, at);
  Coin(*row, {-size * 1.1f, 0}, size);
  SceneObject& number = CreateRectChild(*row, "Number", {size * 2.6f, size}, {size * 0.6f, 0});
  auto& text = number.AddComponent<ui::Text>();
  text.Content = std::to_string(price);
  text.FontSize = size * 0.9f;
  text.Color = kInk;
  text.RaycastTarget = false;
  return text;
}

// A padlock: a shackle (a ring drawn as a dark disc with a paler hole) over a body.
void Padlock(SceneObject& parent, float size) {
  auto& shackle = Picture(parent, "Shackle", {size * 0.62f, size * 0.62f}, {0, size * 0.22f}, kInk, size * 0.31f);
  Picture(shackle.gameObject(), "Hole", {size * 0.34f, size * 0.34f}, {0, 0}, glm::vec4(kGrey.r, kGrey.g, kGrey.b, 1), size * 0.17f);
  // Added after the shackle so that it covers the ring's lower end: at size 100 the ring reaches
  // down to -9 and the body reaches up to 12.
  auto& body = Picture(parent, "Body", {size * 0.8f, size * 0.56f}, {0, -size * 0.16f}, kInk, size * 0.08f);
  Picture(body.gameObject(), "Keyhole", {size * 0.1f, size * 0.22f}, {0, 0}, kGrey, size * 0.05f);
}

// The mark of the look worn: a white dot in a green one.
void WornMark(SceneObject& parent, float size) { Picture(parent, "Dot", {size * 0.42f, size * 0.42f}, {0, 0}, kTile, size * 0.21f); }

// A small bee of plain shapes: wings behind, a round body with two stripes, a topper.
struct Bee {
  // Plain pointers for use on the spot. A bee that is kept between frames is stored as Refs, and
  // this struct is put together again when it is to be dressed.
  ui::Image* body;
  ui::Image* stripes[2];
  ui::Image* wings[2];
  ui::Image* topper;
};
// The order of the calls is the order of drawing, so the wings must come first to lie behind the
// body. The parts returned are those Dress recolours; head, eye and sting keep the colours given
// here.
Bee DrawBee(SceneObject& parent, float size) {
  Bee bee{};
  bee.wings[0] = &Picture(parent, "Wing", {size * 0.42f, size * 0.5f}, {-size * 0.16f, size * 0.4f}, kTile, size * 0.21f);
  bee.wings[1] = &Picture(parent, "Wing", {size * 0.42f, size * 0.5f}, {size * 0.18f, size * 0.44f}, kTile, size * 0.21f);
  bee.body = &Picture(parent, "Body", {size, size * 0.72f}, {-size * 0.06f, 0}, kCoinFace, size * 0.36f);
  // The stripes are children of the body, so their offsets count from its centre: at size 300 the
  // body sits at -18 and this stripe at -48 from there, which is -66 in the parent.
  bee.stripes[0] = &Picture(bee.body->gameObject(), "Stripe", {size * 0.11f, size * 0.7f}, {-size * 0.16f, 0}, kInk, size * 0.04f);
  bee.stripes[1] = &Picture(bee.body->gameObject(), "Stripe", {size * 0.11f, size * 0.7f}, {size * 0.08f, 0}, kInk, size * 0.04f);
  auto& head = Picture(parent, "Head", {size * 0.42f, size * 0.42f}, {size * 0.44f, size * 0.04f}, kInk, size * 0.21f);
  Picture(head.gameObject(), "Eye", {size * 0.14f, size * 0.14f}, {size * 0.06f, size * 0.05f}, kTile, size * 0.07f);
  Picture(parent, "Sting", {size * 0.14f, size * 0.08f}, {-size * 0.6f, 0}, kInk, size * 0.04f);
  bee.topper = &Picture(parent, "Topper", {size * 0.3f, size * 0.24f}, {size * 0.46f, size * 0.32f}, kInk, size * 0.06f);
  return bee;
}

// Can be called again on the same bee. Each topper branch sets both colour and corner radius, so
// nothing of the previous look's topper is left over.
void Dress(const Bee& bee, const Base::BeeLook& look) {
  bee.body->SetColor(look.BodyColour());
  for (auto* s : bee.stripes) s->SetColor(look.StripeColour());
  glm::vec4 wing = look.WingColour();
  // For example, the default wing alpha 0x73 is 115/255, about 0.45, and is raised to 0.6.
  wing.a = std::max(wing.a, 0.6f);  // pale wings still show against the paper
  for (auto* w : bee.wings) w->SetColor(wing);
  bee.topper->gameObject().SetActive(look.Topper != "none");
  if (look.Topper == "flower") {
    bee.topper->SetColor({1.0f, 0.45f, 0.7f, 1.0f});
    // Half the height rounds the ends fully: on a bee of size 300 the topper is 72 high and the
    // radius 36.
    bee.topper->CornerRadius = bee.topper->gameObject().GetComponent<ui::RectTransform>()->SizeDelta.y / 2;
  } else if (look.Topper == "crown") {
    bee.topper->SetColor(kCoinRim);
    bee.topper->CornerRadius = 2;
  } else {
    // Serves the hat, and also "none", where the topper has just been switched off.
    bee.topper->SetColor(kInk);
    bee.topper->CornerRadius = 6;
  }
}

}  // namespace

LookShopMenu* LookShopMenu::On(SceneObject& mainMenu) {
  if (auto* shop = mainMenu.GetComponent<LookShopMenu>()) return shop;
  return &mainMenu.AddComponent<LookShopMenu>();
}

void LookShopMenu::BuildButton() {
  // Update, openButton and Build all come through here, so a second call must not make a second
  // button.
  if (holder_) return;
  SceneObject& holder = gameObject().world().CreateObject("LookShop", &gameObject().transform());
  holder.AddComponent<ui::RectTransform>().Stretch();
  holder_ = &holder;
  // The open button: a round bee at the menu's top left, clear of the settings switches.
  auto& open = Press(holder, "BTN_Shop", {150, 150}, {110, -110}, kCoinFace, 75, {0.0f, 1.0f});
  const Bee bee = DrawBee(open.gameObject(), 80);
  Dress(bee, Base::WornBeeLook());
  // Close takes these apart by position, so the order must stay body, two stripes, two wings,
  // topper.
  openBee_ = {bee.body, bee.stripes[0], bee.stripes[1], bee.wings[0], bee.wings[1], bee.topper};
  // The click handler keeps a Ref and tests it before use, so a click that finds it empty does
  // nothing.
  engine::Ref<LookShopMenu> self(this);
  open.onClick().Add([self] {
    if (self) self->Open();
  });
  openButton_ = &open;
}

// Builds on demand, so a caller need not wait for the first Update.
engine::ui::Button* LookShopMenu::openButton() {
  BuildButton();
  return openButton_.get();
}

void LookShopMenu::Build() {
  if (built_) return;
  built_ = true;
  // Must run before holder_ is dereferenced below, as Open can come before the first Update.
  BuildButton();
  // Null until the shop is first built, which is why Select, TapAction and Refresh test it.
  catalogue_ = &Base::BeeLookCatalogue::Shipped();
  SceneObject& holder = *holder_;
  SceneObject& panel = CreateRectChild(holder, "ShopPanel", {0, 0}, {0, 0});
  panel.GetComponent<ui::RectTransform>()->Stretch();
  auto& back = panel.AddComponent<ui::Image>();
  back.Color = kPaper;  // takes the taps meant for the menu underneath
  panel_ = &panel;

  // The wallet at the top.
  SceneObject* walletRow = nullptr;
  walletText_ = &Price(panel, "Wallet", {0, 840}, 90, Base::Wallet::Coins(), walletRow);

  auto& close = Press(panel, "BTN_Close", {130, 130}, {-100, -100}, kInk, 65, {1.0f, 1.0f});
  auto& cross = CreateRectChild(close.gameObject(), "Cross", {130, 130}, {0, 0}).AddComponent<ui::Text>();
  cross.Content = "X";
  cross.FontSize = 84;
  cross.Color = kTile;
  cross.RaycastTarget = false;
  engine::Ref<LookShopMenu> self(this);
  close.onClick().Add([self] {
    if (self) self->Close();
  });
  closeButton_ = &close;

  // The turning bee.
  SceneObject& stage = CreateRectChild(panel, "Preview", {360, 360}, {0, 520});
  auto& plinth = Picture(stage, "Plinth", {380, 70}, {0, -200}, glm::vec4(kCoinRim.r, kCoinRim.g, kCoinRim.b, 0.35f), 35);
  (void)plinth;
  // A separate object from the stage, so that Update can squeeze the bee without squeezing the
  // plinth.
  SceneObject& turning = CreateRectChild(stage, "Bee", {360, 360}, {0, 0});
  Bee bee = DrawBee(turning, 300);
  previewBee_ = &turning;
  previewBody_ = bee.body;
  previewStripes_[0] = bee.stripes[0];
  previewStripes_[1] = bee.stripes[1];
  previewWings_[0] = bee.wings[0];
  previewWings_[1] = bee.wings[1];
  previewTopper_ = bee.topper;

  // The tiles, four to a row.
  const auto& looks = catalogue_->Looks;
  constexpr int kColumns = 4;
  constexpr glm::vec2 kTileSize{230, 250};
  for (std::size_t i = 0; i < looks.size(); ++i) {
    const int column = static_cast<int>(i) % kColumns, row = static_cast<int>(i) / kColumns;
    // Centres the four columns on x = 0 and steps down row by row. Index 5 is column 1, row 1: x =
    // (1 - 1.5) * 250 = -125 and y = 170 - 270 = -100.
    const glm::vec2 at{(column - (kColumns - 1) / 2.0f) * (kTileSize.x + 20), 170 - row * (kTileSize.y + 20)};
    auto& button = Press(panel, "Tile", kTileSize, at, kTile, 28);
    SceneObject& t = button.gameObject();
    Dress(DrawBee(CreateRectChild(t, "Face", {120, 120}, {0, 25}), 120), looks[i]);
    SceneObject& worn = CreateRectChild(t, "Worn", {64, 64}, {80, 90});
    auto& wornDot = worn.AddComponent<ui::Image>();
    wornDot.Color = kGreen;
    wornDot.CornerRadius = 32;
    wornDot.RaycastTarget = false;
    WornMark(worn, 64);
    SceneObject& lock = CreateRectChild(t, "Lock", kTileSize, {0, 0});
    auto& shade = lock.AddComponent<ui::Image>();
    shade.Color = kShade;
    shade.CornerRadius = 28;
    // The shade covers the whole tile, so it has to let taps through: a look that is still too
    // dear can be selected and previewed.
    shade.RaycastTarget = false;
    Padlock(CreateRectChild(lock, "Padlock", {100, 100}, {0, 30}), 100);
    // Drawn after the shade, so the price stays readable on a locked tile.
    SceneObject* priceRow = nullptr;
    Price(t, "Price", {0, -85}, 52, looks[i].Price, priceRow);
    const std::size_t index = i;
    // The index is captured by value because the click comes after the loop has ended.
    button.onClick().Add([self, index] {
      if (self) self->Select(index);
    });
    // tiles_[i] belongs to Looks[i]; Refresh and the click handlers count on the two running in
    // step.
    tiles_.push_back(Tile{&button, &lock, priceRow, &worn});
  }

  // The buy or wear button.
  auto& action = Press(panel, "BTN_Buy", {460, 170}, {0, -760}, kCoinFace, 85);
  actionButton_ = &action;
  actionFace_ = action.GetComponent<ui::Image>();
  SceneObject* priceRow = nullptr;
  // The 0 is a placeholder until Refresh writes the selected look's price.
  actionPriceText_ = &Price(action.gameObject(), "Price", {0, 0}, 90, 0, priceRow);
  actionPrice_ = priceRow;
  // Wearing a look owned: the bee in it.
  SceneObject& tick = CreateRectChild(action.gameObject(), "Wear", {150, 150}, {0, 0});
  // Kept in the same six-part order as openBee_, since Refresh unpacks it by position.
  const Bee wear = DrawBee(tick, 110);
  wearBee_ = {wear.body, wear.stripes[0], wear.stripes[1], wear.wings[0], wear.wings[1], wear.topper};
  actionTick_ = &tick;
  action.onClick().Add([self] {
    if (self) self->TapAction();
  });

  // Opens on the look worn.
  const std::string worn = Base::WornBeeLook(*catalogue_).Name;
  // With an empty catalogue nothing matches and selected_ stays 0, which the range checks in
  // Select, TapAction and Refresh turn away.
  for (std::size_t i = 0; i < looks.size(); ++i)
    if (looks[i].Name == worn) selected_ = i;
  // Closed means moved out of view, not switched off; Open brings the panel back to 0.
  panel.transform().SetLocalPosition({0, kParkedY, 0});
}

// Refreshes on each opening because the coins may have changed since the last one. The selection
// is set to the worn look during the first build alone, so reopening keeps the last tile chosen.
void LookShopMenu::Open() {
  Build();
  open_ = true;
  if (panel_) panel_->transform().SetLocalPosition({0, 0, 0});
  turn_ = 0.0f;
  Refresh();
}

// May be called before the shop was ever opened: a panel or button not yet built is skipped.
void LookShopMenu::Close() {
  open_ = false;
  if (panel_) panel_->transform().SetLocalPosition({0, kParkedY, 0});
  // The button wears what was chosen.
  if (openBee_.size() == 6 && openBee_[0])
    Dress(Bee{openBee_[0].get(), {openBee_[1].get(), openBee_[2].get()}, {openBee_[3].get(), openBee_[4].get()},
              openBee_[5].get()},
          Base::WornBeeLook());
}

// Null past the end, and so for any index before the first Open, as Build fills tiles_.
engine::ui::Button* LookShopMenu::tile(std::size_t index) const {
  return index < tiles_.size() ? tiles_[index].button.get() : nullptr;
}

// Reads the lock as the last Refresh left it and does not ask the wallet. A look that is not owned
// but can be paid for counts as unlocked.
bool LookShopMenu::TileLocked(std::size_t index) const {
  return index < tiles_.size() && tiles_[index].lock && tiles_[index].lock->activeSelf();
}

void LookShopMenu::Select(std::size_t index) {
  if (!catalogue_ || index >= catalogue_->Looks.size()) return;
  selected_ = index;
  // Angle 0 shows the newly chosen look face on.
  turn_ = 0.0f;
  Refresh();
}

Base::LookShop::Tap LookShopMenu::TapAction() {
  if (!catalogue_ || selected_ >= catalogue_->Looks.size()) return Base::LookShop::Tap::Unknown;
  const Base::BeeLook& look = catalogue_->Looks[selected_];
  // This is also what the caller gets when the tap wears an owned look.
  Base::LookShop::Tap tap = Base::LookShop::Tap::AlreadyOwned;
  if (!Base::Wallet::Owns(look.Name)) {
    tap = shop_.TapBuy(look.Name);
  } else {
    shop_.TapWear(look.Name);
  }
  // Runs whatever the outcome, so coins, locks and button show what the wallet holds now.
  Refresh();
  return tap;
}

void LookShopMenu::Refresh() {
  if (!catalogue_) return;
  const auto& looks = catalogue_->Looks;
  const std::int32_t coins = Base::Wallet::Coins();
  const std::string worn = Base::WornBeeLook(*catalogue_).Name;
  if (walletText_) walletText_->SetText(std::to_string(coins));
  for (std::size_t i = 0; i < tiles_.size() && i < looks.size(); ++i) {
    const bool owned = Base::Wallet::Owns(looks[i].Name);
    // With 50 coins, a look at 80 that is not owned is locked, one at exactly 50 is not, and an
    // owned look is open at any price. The price below depends on ownership alone, so it shows on
    // locked tiles too.
    if (tiles_[i].lock) tiles_[i].lock->SetActive(!owned && looks[i].Price > coins);
    if (tiles_[i].price) tiles_[i].price->SetActive(!owned);
    if (tiles_[i].worn) tiles_[i].worn->SetActive(looks[i].Name == worn);
    if (auto* face = tiles_[i].button ? tiles_[i].button->GetComponent<ui::Image>() : nullptr)
      face->SetColor(i == selected_ ? glm::vec4(1.0f, 0.93f, 0.6f, 1.0f) : kTile);
  }
  if (selected_ < looks.size()) {
    const Base::BeeLook& look = looks[selected_];
    if (previewBody_) {
      Bee bee{previewBody_.get(), {previewStripes_[0].get(), previewStripes_[1].get()},
              {previewWings_[0].get(), previewWings_[1].get()}, previewTopper_.get()};
      Dress(bee, look);
    }
    // The bottom button has four states: worn, it is hidden; owned but not worn, green with the
    // bee; not owned but affordable, coin-coloured with the price; too dear, grey with the price
    // and not interactable.
    const bool owned = Base::Wallet::Owns(look.Name);
    const bool affordable = look.Price <= coins;
    if (actionPrice_) actionPrice_->SetActive(!owned);
    if (actionPriceText_) actionPriceText_->SetText(std::to_string(look.Price));
    if (actionTick_) actionTick_->SetActive(owned && look.Name != worn);
    // Dressed in the selected look, so the button shows what a tap will put on.
    if (wearBee_.size() == 6 && wearBee_[0])
      Dress(Bee{wearBee_[0].get(), {wearBee_[1].get(), wearBee_[2].get()}, {wearBee_[3].get(), wearBee_[4].get()},
                wearBee_[5].get()},
            look);
    if (actionButton_) {
      actionButton_->Interactable = owned ? look.Name != worn : affordable;
      actionButton_->gameObject().SetActive(!(owned && look.Name == worn));
    }
    if (actionFace_) actionFace_->SetColor(owned ? kGreen : affordable ? kCoinFace : kGrey);
  }
}

void LookShopMenu::Update() {
  // Returns at once after the first frame; this is how the button appears without anyone asking
  // for it.
  BuildButton();
  if (!open_ || !previewBee_) return;
  // Turns about the upright: the bee's width follows the cosine of its angle, so it is
  // seen face on, edge on and from behind (mirrored) as it goes round.
  turn_ += engine::Time::deltaTime;
  // A full turn takes 2π / 1.6, about 3.9 s.
  const float width = std::cos(turn_ * 1.6f);
  // The absolute value keeps the scale from going negative and the floor of 0.08 keeps the bee
  // from vanishing edge on: after 1 s the cosine is about -0.03 and the scale is 0.08.
  previewBee_->transform().SetLocalScale({std::max(std::abs(width), 0.08f), 1, 1});
}

// The gift of a world's end.

BEELINE_COMPONENT(LookGift, "LookGift");

// The component lives on a child of the panel, hence the search among the children; finding one
// keeps a panel to a single gift.
LookGift& LookGift::On(SceneObject& panel) {
  if (auto* gift = panel.GetComponentInChildren<LookGift>(true)) return *gift;
  SceneObject& holder = CreateRectChild(panel, "LookGift", {300, 300}, {0, 740}, {0.5f, 0.5f});  // above the panel
  return holder.AddComponent<LookGift>();
}

void LookGift::Build() {
  // The card is a child of its own, so Hide can switch it off without switching off the object
  // this component sits on.
  if (card_) return;
  SceneObject& card = CreateRectChild(gameObject(), "Card", {300, 300}, {0, 0});
  auto& face = card.AddComponent<ui::Image>();
  face.Color = kTile;
  face.CornerRadius = 40;
  face.RaycastTarget = false;
  // A ribbon across the card and a bow on top: it reads as a present.
  Picture(card, "Ribbon", {300, 34}, {0, -100}, {0.93f, 0.27f, 0.42f, 1.0f}, 0);
  Picture(card, "Bow", {70, 70}, {-34, 130}, {0.93f, 0.27f, 0.42f, 1.0f}, 35);
  Picture(card, "Bow", {70, 70}, {34, 130}, {0.93f, 0.27f, 0.42f, 1.0f}, 35);
  // Empty for now: Show draws a bee into it for each gift. Being apart from the card, it can turn
  // while the card stays square.
  SceneObject& bee = CreateRectChild(card, "Bee", {200, 200}, {0, 20});
  bee_ = &bee;
  card_ = &card;
}

void LookGift::Show(const std::string& look) {
  Build();
  look_ = look;
  showing_ = true;
  // Showing again in the middle of a moment starts it over.
  elapsed_ = 0.0f;
  if (bee_) {
    // A copy of the list, so that destroying the old bee's parts cannot disturb the list being
    // walked.
    const std::vector<engine::Transform*> old = bee_->transform().children();
    for (auto* t : old) gameObject().world().Destroy(t->gameObject());
    const Base::BeeLookCatalogue& catalogue = Base::BeeLookCatalogue::Shipped();
    const Base::BeeLook* found = catalogue.Find(look);
    // A name the catalogue lacks still gets a bee, in BeeLook's default colours.
    Dress(DrawBee(*bee_, 170), found ? *found : Base::BeeLook{look});
  }
  card_->SetActive(true);
  // Starts tiny so that the card does not flash at its former size before the next Update sets the
  // scale.
  card_->transform().SetLocalScale({0.01f, 0.01f, 1});
}

// look_ is kept, so look() still names the last gift after the card has gone.
void LookGift::Hide() {
  showing_ = false;
  if (card_) card_->SetActive(false);
}

void LookGift::Update() {
  if (!showing_ || !card_) return;
  elapsed_ += engine::Time::deltaTime;
  // Tested before the scale is worked out, so the shrinking below does not run past its end.
  if (elapsed_ >= kSeconds) {
    Hide();
    return;
  }
  // Pops past full size and settles, holds, then shrinks away over the last 0.4 s.
  float scale = 1.0f;
  // Worked through: 0.125 s gives 0.575, 0.25 s the peak of 1.15, 0.325 s gives 1.075 and 0.4 s is
  // back at 1. At 3.0 s, with 0.2 s left, the card is at half size.
  if (elapsed_ < 0.25f) scale = 1.15f * elapsed_ / 0.25f;
  else if (elapsed_ < 0.4f) scale = 1.15f - 0.15f * (elapsed_ - 0.25f) / 0.15f;
  else if (elapsed_ > kSeconds - 0.4f) scale = std::max(0.01f, (kSeconds - elapsed_) / 0.4f);
  card_->transform().SetLocalScale({scale, scale, 1});
  if (bee_) {
    // Runs on the same clock as the card, so each gift starts face on; half a turn takes π / 2.4,
    // about 1.3 s.
    const float width = std::cos(elapsed_ * 2.4f);
    bee_->transform().SetLocalScale({std::max(std::abs(width), 0.08f), 1, 1});
  }
}
