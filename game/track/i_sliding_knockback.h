#pragma once
#include <glm/vec3.hpp>

#include "game/track/i_knocback.h"

// A knock-back that slides from side to side across the track: Sweep units either side of
// where it was placed, there and back once every Period seconds, starting Phase of a
// period in. It acts on the bee as any knock-back does; only where it stands changes.
// The slide runs along the track's right at the object's own place, so a placed slider
// stays on its cross-section of the track.
class ISlidingKnockback : public IKnocback {
 public:
  float Sweep = 1.5f;
  float Period = 2.4f;
  float Phase = 0.0f;

  void Start() override;
  void Update() override;

  // How far right of its placed position it stands this many seconds after its start.
  float SlideAt(float seconds) const;
  // How far either side of its placed position it ever goes (0 for broken numbers).
  float Reach() const;
  // Where it was placed: the middle of its sweep (before its start, where it stands).
  glm::vec3 Centre() const { return started_ ? centre_ : transform().position(); }

  static void Fields(engine::FieldList<ISlidingKnockback>& f) {
    BaseFields(f);
    f.Add("KnockbackAnimation", &IKnocback::KnockbackAnimation);
    f.Add("Sweep", &ISlidingKnockback::Sweep);
    f.Add("Period", &ISlidingKnockback::Period);
    f.Add("Phase", &ISlidingKnockback::Phase);
  }

 private:
  glm::vec3 centre_{0.0f};
  glm::vec3 right_{1.0f, 0.0f, 0.0f};
  float seconds_ = 0.0f;
  bool started_ = false;
};
