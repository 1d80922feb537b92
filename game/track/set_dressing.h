#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/spline/spline.h"
#include "game/levels/world_data.h"

// Where a level's props stand: both sides of the track, drawn from the level's seed so a
// level always looks the same. A prop never stands on the ribbon or in the steering range
// (nor over another stretch of the track where it bends back near), and nothing taller
// than the bee flies stands where the camera looks across a bend (the ground between the
// camera behind the bee and the ribbon as far ahead as objects matter), so no prop hides
// a track object; props grow denser away from the track, toward the horizon, so the
// speed shows. Props are looks only: nothing here touches physics or the game's random.
struct PropPlacement {
  Base::PropKind kind = Base::PropKind::Clover;
  glm::vec3 position{0.0f};
  float yaw = 0.0f;  // degrees about Y
  float scale = 1.0f;
  int accent = 0;  // index into the world's dressing colours
};

struct DressingRules {
  float ribbonHalfWidth = 5.25f;  // the track's own half width
  float clearance = 1.0f;         // kept free beyond the ribbon's edge
  float reach = 40.0f;            // how far beyond that the props go
  float lowHeight = 0.8f;         // a prop up to this tall hides nothing on the track
  float farGrowth = 1.0f;         // a prop at the far edge is this much larger again
  // The stretch the camera looks across: from this far behind a point of the track to
  // this far ahead of it.
  float viewBehind = 12.0f, viewAhead = 44.0f;
};

// The centre line every `step` units along the spline, for placing and checking.
std::vector<engine::SplineSample> SampleCentreLine(const engine::Spline& track, double step = 2.0);

std::vector<PropPlacement> PlaceDressing(const std::vector<engine::SplineSample>& centre, double trackLength,
                                         const Base::WorldData& world, std::uint32_t seed,
                                         const DressingRules& rules = {});

// The distance on the ground from `p` to the nearest point of the centre line.
float DistanceToCentre(const std::vector<engine::SplineSample>& centre, const glm::vec3& p);
