#pragma once
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace engine {
class SceneObject;
}

// Dresses the bee model below its object in the look the player wears: body, stripes and
// wings coloured, the trail (when there is one) tinted, and for the player's own bee the
// look's hat, flower or crown on its head. A follower wears the colours only. It dresses
// the bee when it starts and again whenever the worn look changes (bought or chosen).
//
// Authored: {"type": "BeeLookWearer", "follower": false}
class BeeLookWearer : public engine::Component {
 public:
  bool follower = false;

  static void Fields(engine::FieldList<BeeLookWearer>& f) { f.Add("follower", &BeeLookWearer::follower); }

  void Start() override;
  void Update() override;
  // Dresses the bee in the worn look now.
  void Dress();

 private:
  void DressTopper(const std::string& topper);

  std::uint64_t dressedFor_ = ~std::uint64_t{0};
  engine::SceneObject* topper_ = nullptr;
};
