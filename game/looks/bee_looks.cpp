/*
 * Checks the list of looks, finds looks by name and carries the shop's taps to the wallet. Shipped
 * gives the catalogue from the resources or a one-look stand-by, and both WornBeeLook and LookShop
 * go through Find, while Wallet decides on coins and ownership. Find hands out pointers into
 * Looks, so they hold just as long as that vector is left unchanged.
 */
#include "game/looks/bee_looks.h"

#include <set>

#include "engine/core/field_codec.h"
#include "engine/core/time.h"
#include "engine/platform/log.h"
#include "engine/platform/resources.h"
#include "game/save/wallet.h"

namespace Base {
namespace {
glm::vec4 Colour(const std::string& text) {
  glm::vec4 c(1.0f);
  engine::detail::ParseHexColour(text, c);
  return c;
}
}  // namespace

glm::vec4 BeeLook::BodyColour() const { return Colour(Body); }
glm::vec4 BeeLook::StripeColour() const { return Colour(Stripes); }
glm::vec4 BeeLook::WingColour() const { return Colour(Wings); }
glm::vec4 BeeLook::TrailColour() const { return Colour(Trail); }

std::optional<std::string> BeeLookCatalogue::Problem() const {
  // Has to come before the next test, since front() on an empty vector is undefined.
  if (Looks.empty()) return "there are no looks";
  if (Looks.front().Name != Wallet::kDefaultLook || Looks.front().Price != 0)
    return "the first look must be the free " + std::string(Wallet::kDefaultLook);
  std::set<std::string> names;
  for (const auto& look : Looks) {
    if (look.Name.empty() || look.Name.find(',') != std::string::npos)
      return "a look's name is empty or holds a comma: \"" + look.Name + "\"";
    // insert gives false for a name already in the set. Find stops at its first match, so a second
    // look of that name could not be reached.
    if (!names.insert(look.Name).second) return "two looks are named " + look.Name;
    if (look.Price < 0) return "the look " + look.Name + " has a price below 0";
    for (const std::string* colour : {&look.Body, &look.Stripes, &look.Wings, &look.Trail}) {
      glm::vec4 c;
      if (!engine::detail::ParseHexColour(*colour, c)) return "the look " + look.Name + " has the colour \"" + *colour + "\"";
    }
    if (look.Topper != "none" && look.Topper != "hat" && look.Topper != "flower" && look.Topper != "crown")
      return "the look " + look.Name + " wears an unknown \"" + look.Topper + "\"";
  }
  return std::nullopt;
}

const BeeLook* BeeLookCatalogue::Find(std::string_view name) const {
  for (const auto& look : Looks)
    if (look.Name == name) return &look;
  return nullptr;
}

std::vector<std::string> BeeLookCatalogue::Names() const {
  std::vector<std::string> names;
  for (const auto& look : Looks) names.push_back(look.Name);
  return names;
}

const BeeLookCatalogue& BeeLookCatalogue::Shipped() {
  // Built once and not deleted, so the reference returned below stays good until the program ends.
  // It holds the free look at price 0 in BeeLook's default colours.
  static const auto* const fallback = [] {
    auto* c = new BeeLookCatalogue;
    c->Looks.push_back(BeeLook{std::string(Wallet::kDefaultLook)});
    return c;
  }();
  std::string why = "there is no file";
  try {
    if (auto asset = engine::Resources::Load<BeeLookCatalogue>(kResource)) return *asset;
  } catch (const std::exception& e) {
    why = e.what();
  }
  // Limits the message to one; the load itself is tried again on each call.
  static bool said = false;
  if (!said) engine::Log::Error("The bee looks cannot be read (" + why + "); only the classic look is worn");
  said = true;
  return *fallback;
}

// Returns a reference, so the look for an empty catalogue has to be a static and not a local.
const BeeLook& WornBeeLook(const BeeLookCatalogue& catalogue) {
  static const BeeLook classic{std::string(Wallet::kDefaultLook)};
  if (const BeeLook* look = catalogue.Find(Wallet::WornLook(catalogue.Names()))) return *look;
  return catalogue.Looks.empty() ? classic : catalogue.Looks.front();
}

// The frame is noted once the name is found, so an unknown name does not use it up, but a refused
// purchase does: after TooDear in frame 10, another tap in frame 10 is Ignored and one in frame 11
// asks the wallet again.
LookShop::Tap LookShop::TapBuy(std::string_view name) {
  if (lastBuyFrame_ == engine::Time::frameCount) return Tap::Ignored;
  const BeeLook* look = catalogue_.Find(name);
  if (!look) return Tap::Unknown;
  lastBuyFrame_ = engine::Time::frameCount;
  switch (Wallet::Buy(look->Name, look->Price)) {
    case Wallet::Purchase::Bought: return Tap::Bought;
    case Wallet::Purchase::AlreadyOwned: return Tap::AlreadyOwned;
    case Wallet::Purchase::TooDear: return Tap::TooDear;
    case Wallet::Purchase::NotSaved: return Tap::NotSaved;
  }
  return Tap::NotSaved;
}

// The catalogue is asked first, so a name it lacks does not reach the wallet.
bool LookShop::TapWear(std::string_view name) { return catalogue_.Find(name) && Wallet::Wear(name); }

}  // namespace Base
