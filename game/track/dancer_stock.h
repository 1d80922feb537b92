#pragma once
#include <vector>
#include <cstddef>
#include <memory>

namespace engine {
class SceneObject;
class Template;
class World;
}  // namespace engine

// The end dance's dancers, built when a level starts rather than when it ends. A dancer in
// stock is a tree left unbuilt: it runs no hook, is not drawn and costs the frames
// nothing, and taking it finishes its building, so it wakes up exactly as one
// instantiated at that moment would. What a level did not take stays for the next one,
// whose start builds only what the last dance used up; the dance itself makes nothing.
class DancerStock {
 public:
  // Enough dancers for the level in place: one for each follower pickup that has a
  // dancer, and one more of `playerDancer` (null: none) for the player.
  static void PrepareForLevel(engine::World& world, const std::shared_ptr<const engine::Template>& playerDancer);
  // At least `count` dancers of `prefab` in stock.
  static void Fill(engine::World& world, const engine::Template& prefab, std::size_t count);
  // A dancer of `prefab` at the scene root, built and active: the oldest in stock, or,
  // when none is left, a new one.
  static engine::SceneObject& Take(engine::World& world, const engine::Template& prefab);
  // The dancers of `prefab` waiting in `world`.
  // The dancers waiting in `world`, for what readies them further before the dance.
  static std::vector<engine::SceneObject*> Waiting(const engine::World& world);
  static std::size_t InStock(const engine::World& world, const engine::Template& prefab);
};
