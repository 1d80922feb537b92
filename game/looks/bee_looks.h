#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/serial/data_asset.h"
#include "engine/core/field_codec.h"

namespace Base {

// One look the bee can wear, authored in assets/Looks/BeeLooks.json. Colours are the
// prefabs' "#RRGGBB" or "#RRGGBBAA" text.
struct BeeLook {
  std::string Name;
  std::int32_t Price = 0;
  std::string Body = "#FFC928";
  std::string Stripes = "#2A2A2A";
  std::string Wings = "#FFFFFF73";
  std::string Trail = "#FFFFFFCC";
  // What it wears on its head: "none", "hat", "flower" or "crown".
  std::string Topper = "none";

  static void Fields(engine::FieldList<BeeLook>& f) {
    f.Add("Name", &BeeLook::Name)
        .Add("Price", &BeeLook::Price)
        .Add("Body", &BeeLook::Body)
        .Add("Stripes", &BeeLook::Stripes)
        .Add("Wings", &BeeLook::Wings)
        .Add("Trail", &BeeLook::Trail)
        .Add("Topper", &BeeLook::Topper);
  }

  glm::vec4 BodyColour() const;
  glm::vec4 StripeColour() const;
  glm::vec4 WingColour() const;
  glm::vec4 TrailColour() const;
};

// The looks on sale, in the shop's order. The first is the free one every player has.
class BeeLookCatalogue : public engine::SerializedAsset<BeeLookCatalogue> {
 public:
  static constexpr const char* kResource = "Looks/BeeLooks";
  std::vector<BeeLook> Looks;

  static void Fields(engine::FieldList<BeeLookCatalogue>& f) { f.Add("Looks", &BeeLookCatalogue::Looks); }
  // Names unique and not empty, colours that read, a known topper, a price not below 0,
  // and a free first look named as the wallet's default.
  std::optional<std::string> Problem() const override;

  const BeeLook* Find(std::string_view name) const;
  std::vector<std::string> Names() const;
  // The shipped catalogue (an empty one, said once, when it cannot be read).
  static const BeeLookCatalogue& Shipped();
};

// The look the player wears now: the stored one when it still exists and is owned, the
// free default otherwise.
const BeeLook& WornBeeLook(const BeeLookCatalogue& catalogue = BeeLookCatalogue::Shipped());

// The shop's buy button. A tap buys through the wallet (coins and look in one save); a
// second tap in the same frame, however it reached the button, buys nothing.
class LookShop {
 public:
  enum class Tap { Bought, AlreadyOwned, TooDear, NotSaved, Ignored, Unknown };
  explicit LookShop(const BeeLookCatalogue& catalogue = BeeLookCatalogue::Shipped()) : catalogue_(catalogue) {}
  Tap TapBuy(std::string_view look);
  // Wears a look already owned (saved at once).
  bool TapWear(std::string_view look);

 private:
  const BeeLookCatalogue& catalogue_;
  std::int64_t lastBuyFrame_ = -1;
};

}  // namespace Base
