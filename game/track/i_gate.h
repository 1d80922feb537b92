#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"

class IKnocback;

// A gate: two knock-backs (its children) standing either side of a gap, with a line of
// coins through it. Its own trigger fills the gap; a bee that comes into it while both
// posts stand and flies on past them without touching either has threaded the gate and
// scores Bonus points, once. A post touched is an ordinary knock-back and spoils the pass.
//
// Authored: {"type": "IGate", "Bonus": 10} with a trigger collider across the gap.
class IGate : public engine::Component {
 public:
  // Scored once, on the first pass that threads the gate.
  std::int32_t Bonus = 10;

  // How far beyond the posts' line the bee has gone once no post can touch it any more
  // (a post's ball and the bee's body, with room to spare).
  static constexpr float kPassedBeyond = 2.0f;

  void Start() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;

  bool threaded() const { return threaded_; }
  // The knock-backs standing either side of the gap.
  const std::vector<engine::Ref<IKnocback>>& posts() const { return posts_; }
  // The points a thread scores: Bonus when it is a sane number, else nothing.
  std::int32_t BonusPoints() const;

  static void Fields(engine::FieldList<IGate>& f) { f.Add("Bonus", &IGate::Bonus); }

 private:
  bool PostsStanding() const;

  std::vector<engine::Ref<IKnocback>> posts_;
  engine::Ref<engine::Transform> bee_;  // the bee on its way through the gap
  bool passing_ = false;
  bool threaded_ = false;
};
