/*
 * Holds unfinished dancers in one list shared by all worlds, each entry matched by its template's
 * address and the world its dancer stands in. PrepareForLevel tallies what a level needs and has
 * Fill build the shortfall; Take later removes an entry and finishes it, or instantiates afresh
 * when none matches. Entries whose dancer is gone stay in the list until the next Fill, so the
 * lookups skip them.
 */
#include "game/track/dancer_stock.h"

#include <utility>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/template.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "game/track/i_follower.h"

namespace {
struct Stocked {
  const engine::Template* prefab = nullptr;
  // A handle: a World going takes its stock along, and the handle turns empty then.
  engine::Ref<engine::SceneObject> dancer;
};

std::vector<Stocked>& Stock() {
  static std::vector<Stocked> stock;
  return stock;
}

bool Waits(const Stocked& s, const engine::World& world, const engine::Template& prefab) {
  const engine::SceneObject* d = s.dancer.get();
  return d && s.prefab == &prefab && &d->world() == &world && !d->isDestroyRequested();
}

void DropGone() {
  std::erase_if(Stock(), [](const Stocked& s) {
    const engine::SceneObject* d = s.dancer.get();
    return !d || d->isDestroyRequested();
  });
}
}  // namespace

std::size_t DancerStock::InStock(const engine::World& world, const engine::Template& prefab) {
  std::size_t n = 0;
  for (const Stocked& s : Stock()) n += Waits(s, world, prefab) ? 1 : 0;
  return n;
}

std::vector<engine::SceneObject*> DancerStock::Waiting(const engine::World& world) {
  std::vector<engine::SceneObject*> out;
  for (const Stocked& s : Stock())
    if (engine::SceneObject* d = s.dancer.get(); d && &d->world() == &world && !d->isDestroyRequested()) out.push_back(d);
  return out;
}

void DancerStock::Fill(engine::World& world, const engine::Template& prefab, std::size_t count) {
  DropGone();
  // The count is a target, not an addition: with 2 waiting and a count of 3, one is built.
  for (std::size_t have = InStock(world, prefab); have < count; ++have) {
    try {
      engine::SceneObject& dancer = prefab.Build(world, nullptr);
      Stock().push_back({&prefab, engine::Ref<engine::SceneObject>(&dancer)});
    } catch (const engine::DataError& e) {
      // The dance will say so again when it builds this dancer itself.
      engine::Log::Error(std::string("DancerStock: ") + e.what());
      // Gives up on this template only; PrepareForLevel still goes on to the others.
      return;
    }
  }
}

void DancerStock::PrepareForLevel(engine::World& world, const std::shared_ptr<const engine::Template>& playerDancer) {
  // Needs are summed per template before filling, because Fill stops at its target: asking for 1
  // on behalf of each of three followers sharing a template would leave one dancer, not three.
  std::vector<std::pair<const engine::Template*, std::size_t>> wanted;
  auto want = [&wanted](const engine::Template* prefab) {
    if (!prefab) return;
    for (auto& [p, n] : wanted)
      if (p == prefab) return void(++n);
    wanted.emplace_back(prefab, 1);
  };
  want(playerDancer.get());
  for (IFollower* follower : world.FindObjectsOfType<IFollower>()) want(follower->DancerPrefab.get());
  for (auto& [prefab, n] : wanted) Fill(world, *prefab, n);
}

engine::SceneObject& DancerStock::Take(engine::World& world, const engine::Template& prefab) {
  auto& stock = Stock();
  for (std::size_t i = 0; i < stock.size(); ++i) {
    if (!Waits(stock[i], world, prefab)) continue;
    // The object is reached before the erase destroys its handle, and the entry is gone before
    // building finishes, so code run by the waking dancer cannot be handed the same one. Erasing
    // in place keeps the oldest first.
    engine::SceneObject& dancer = *stock[i].dancer;
    stock.erase(stock.begin() + static_cast<std::ptrdiff_t>(i));
    world.FinishBuilding(dancer);
    return dancer;
  }
  return world.Instantiate(prefab);
}
