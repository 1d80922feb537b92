#include "game/player/wing_flap.h"

#include <cmath>
#include <cstring>

#include <glm/gtc/constants.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/standing_grid.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/animator.h"
#include "engine/render/animator_system.h"
#include "game/player/wing_flap_system.h"

void WingFlap::Awake() {
  self_ = &transform();
  rest_ = self_->localRotation();
}

// Looked up when the wing starts flapping: the game moves whole models with their
// animators, never a wing from one model into another. The animators' pass is made to
// exist first, so it runs before the wings' in each frame: an animator poses the model
// below its object, never the object the view tests, so the wings' test sees the same,
// and the models' kept places the animators' test has just read are at hand.
void WingFlap::OnEnable() {
  const engine::Animator* animator = gameObject().GetComponentInParent<engine::Animator>();
  owner_ = animator ? &animator->transform() : nullptr;
  (void)engine::AnimatorSystem::Of(world());
  world().System<WingFlapSystem>().Add(*this);
}

void WingFlap::OnDisable() {
  if (auto* system = world().FindSystem<WingFlapSystem>()) system->Remove(*this);
}

void WingFlapSystem::Add(WingFlap& wing) {
  if (wing.registered_) return;
  wing.registered_ = true;
  if (wing.owner_) {
    const std::uint32_t spot = wing.world().standing().Track(*wing.owner_, kGridKind);
    if (atSpot_.size() <= spot) atSpot_.resize(spot + 1, nullptr);
    wing.spot_ = spot;
    wing.nextAtSpot_ = atSpot_[spot];
    atSpot_[spot] = &wing;
    ++owned_;
    return;
  }
  wing.index_ = static_cast<std::uint32_t>(wings_.size());
  wings_.push_back(&wing);
}

void WingFlapSystem::Remove(WingFlap& wing) {
  if (!wing.registered_) return;
  if (wing.spot_ != 0xffffffffu) {
    const std::uint32_t spot = wing.spot_;
    if (spot >= atSpot_.size()) return;
    for (WingFlap** link = &atSpot_[spot]; *link; link = &(*link)->nextAtSpot_)
      if (*link == &wing) {
        *link = wing.nextAtSpot_;
        break;
      }
    wing.spot_ = 0xffffffffu;
    wing.nextAtSpot_ = nullptr;
    wing.registered_ = false;
    --owned_;
    wing.world().standing().Untrack(spot, kGridKind);
    return;
  }
  if (wing.index_ >= wings_.size() || wings_[wing.index_] != &wing) return;
  WingFlap* last = wings_.back();
  wings_[wing.index_] = last;
  last->index_ = wing.index_;
  wings_.pop_back();
  wing.registered_ = false;
}

void WingFlapSystem::OnWorldDestroying(engine::World&) {
  for (WingFlap* wing : wings_) wing->registered_ = false;
  for (WingFlap* head : atSpot_)
    for (WingFlap* wing = head; wing;) {
      WingFlap* next = wing->nextAtSpot_;
      wing->registered_ = false;
      wing->spot_ = 0xffffffffu;
      wing->nextAtSpot_ = nullptr;
      wing = next;
    }
  wings_.clear();
  atSpot_.clear();
  owned_ = 0;
}

namespace {
// Wings mostly share one beat and one rest pose (every bee is one model): the turn of the
// beat, and the pose normalised as SetLocalRotation would, are worked out again only when
// a wing's beat or rest is not the last one's.
struct Beat {
  double now = 0.0;
  float angle = 0.0f, frequency = -1.0f;
  glm::quat turn{1.0f, 0.0f, 0.0f, 0.0f}, rest{0.0f, 0.0f, 0.0f, 0.0f}, pose{1.0f, 0.0f, 0.0f, 0.0f};

  [[gnu::noinline]] void Take(float wingAngle, float wingFrequency, const glm::quat& wingRest, bool newBeat) {
    if (newBeat) {
      angle = wingAngle;
      frequency = wingFrequency;
      const double phase = WingFlapSystem::FractionOfOne(now * static_cast<double>(wingFrequency));
      const float degrees = wingAngle * static_cast<float>(std::sin(glm::two_pi<double>() * phase));
      const float half = glm::radians(degrees) * 0.5f;
      turn = glm::quat(std::cos(half), 0.0f, 0.0f, std::sin(half));
    }
    rest = wingRest;
    pose = glm::normalize(wingRest * turn);
  }
  const glm::quat& PoseOf(float wingAngle, float wingFrequency, const glm::quat& wingRest) {
    const bool newBeat = wingAngle != angle || wingFrequency != frequency;
    // Compared by bits, so a rest of -0 or NaN parts is never taken for another.
    if (newBeat || std::memcmp(&wingRest, &rest, sizeof rest) != 0) Take(wingAngle, wingFrequency, wingRest, newBeat);
    return pose;
  }
};
}  // namespace

void WingFlapSystem::OnViewPlaced(engine::World& world) {
  // Without animators there is no model to leave out; every wing is then flapped.
  engine::AnimatorSystem* animators = world.FindSystem<engine::AnimatorSystem>();
  const engine::AnimatorSystem::View view = animators ? animators->CurrentView(world) : engine::AnimatorSystem::View{};
  std::size_t flapped = 0;
  Beat beat;
  beat.now = engine::Time::timeAsDouble;
  const auto flap = [&](WingFlap& wing) __attribute__((always_inline)) {
    wing.self_->SetNormalizedLocalRotation(beat.PoseOf(wing.angle, wing.frequency, wing.rest_));
    ++flapped;
  };
  for (WingFlap* wing : wings_) flap(*wing);
  WingFlap* const* atSpot = atSpot_.data();
  const std::size_t spots = atSpot_.size();
  if (owned_ > 0) {
    // An owner whose animator plays has just been tested by the animators' pass, with the
    // same view at the same place (it poses below the owner, never the owner): its wings
    // take that answer. Owners whose animator is off or still are visited here.
    engine::StandingGrid& grid = world.standing();
    const std::vector<std::uint32_t>* seen = animators ? animators->SeenThisFrame(world) : nullptr;
    if (seen)
      for (std::uint32_t spot : *seen)
        if (spot < spots)
          for (WingFlap* wing = atSpot[spot]; wing; wing = wing->nextAtSpot_) flap(*wing);
    const std::uint8_t without = seen ? engine::AnimatorSystem::kGridKind : std::uint8_t{0};
    if (!seen || grid.CountWithout(kGridKind, without) > 0)
      grid.Visit(engine::AnimatorSystem::RegionOf(view), kGridKind, without, [&](std::uint32_t spot, const glm::vec3& p) {
        if (spot < spots && atSpot[spot] && view.Sees(p))
          for (WingFlap* wing = atSpot[spot]; wing; wing = wing->nextAtSpot_) flap(*wing);
      });
  }
  flapped_ = flapped;
}

BEELINE_COMPONENT(WingFlap, "WingFlap");
