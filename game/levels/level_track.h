#pragma once
#include <optional>
#include <string>

#include "engine/core/template.h"

namespace engine {
class SceneObject;
}

namespace Base {

// A level is flown along its track: a level whose follower has no track, or a track that
// has no length, would end the moment it starts and count as won. These say what is
// wrong as "file: object path: field: problem", as the loader says broken data.
//
// From the data alone (beside the main thread, before the level is used): a spline of
// the level (its track, its bonus stretch) authored with fewer than two points, the points
// that the level sets on a prefab's spline counted over the prefab's own.
std::optional<std::string> TrackProblemInData(const engine::Template& level);
// On a level built but not yet woken: a follower without a track, or a track without
// length (two points in one place, say).
std::optional<std::string> TrackProblemInBuilt(const engine::SceneObject& level, const std::string& file);

}  // namespace Base
