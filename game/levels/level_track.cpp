#include "game/levels/level_track.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_follower.h"

namespace Base {
namespace {
constexpr const char* kSpline = "SplineComputer";

std::size_t PointCount(const nlohmann::json& points) { return points.is_array() ? points.size() : 0; }

std::string Join(const std::string& path, const std::string& name) { return path.empty() ? name : path + "/" + name; }

std::string TooFewPoints(const std::string& file, const std::string& path, std::size_t count) {
  return file + ": " + path + ": " + kSpline + ": field \"points\": a track needs two points or more, it has " +
         std::to_string(count);
}

// The points that the files holding a prefab set on its components: by the path of the
// object inside the prefab ("" for its root). The outermost file sets its fields last.
struct Overrides {
  std::string base;  // where the prefab's root stands in the level
  std::vector<std::pair<std::string, const nlohmann::json*>> points;
};

const nlohmann::json* PointsOf(const engine::Template::ComponentData& c) {
  for (const auto& [field, value] : c.fields)
    if (field && field->name == "points") return &value;
  return nullptr;
}

// The points the files around a prefab set on the track at `here`, if any.
const nlohmann::json* Overridden(const std::vector<Overrides>& frames, const std::string& here) {
  for (const Overrides& f : frames) {  // outermost first: it has the last word
    std::string inner;
    if (here.rfind(f.base + "/", 0) == 0)
      inner = here.substr(f.base.size() + 1);
    else if (here != f.base)
      continue;
    for (const auto& [at, value] : f.points)
      if (at == inner) return value;
  }
  return nullptr;
}

std::optional<std::string> Walk(const engine::Template::Node& node, const std::string& path, const std::string& file,
                                std::vector<Overrides>& frames, const std::string* as = nullptr) {
  // A node of a prefab is named by the prefab's root name unless the file names it.
  std::string name = as ? *as : node.name;
  if (!as && !node.hasName && node.prefab) name = node.prefab->root().name;
  const std::string here = Join(path, name);
  if (node.prefab) {
    Overrides frame{here, {}};
    for (const auto& o : node.overrides)
      if (o.data.type && o.data.type->name == kSpline)
        if (const nlohmann::json* points = PointsOf(o.data)) frame.points.emplace_back(o.path, points);
    frames.push_back(std::move(frame));
    // The prefab's root is this node: its own components and children stand here.
    auto problem = Walk(node.prefab->root(), path, file, frames, &name);
    frames.pop_back();
    if (problem) return problem;
  }
  for (const auto& c : node.components) {
    if (!c.type || c.type->name != kSpline) continue;
    const nlohmann::json* points = Overridden(frames, here);
    if (!points) points = PointsOf(c);
    if (std::size_t count = points ? PointCount(*points) : 0; count < 2) return TooFewPoints(file, here, count);
  }
  for (const auto& child : node.children)
    if (auto problem = Walk(child, here, file, frames)) return problem;
  return std::nullopt;
}
}  // namespace

std::optional<std::string> TrackProblemInData(const engine::Template& level) {
  std::vector<Overrides> frames;
  return Walk(level.root(), "", level.file(), frames);
}

std::optional<std::string> TrackProblemInBuilt(const engine::SceneObject& level, const std::string& file) {
  for (const engine::SplineFollower* f : level.GetComponentsInChildren<engine::SplineFollower>(true)) {
    const engine::SplineComputer* track = f->spline.get();
    if (!track)
      return file + ": " + f->gameObject().Path() + ": field \"SplineFollower.spline\": no track to follow";
    const std::size_t count = track->spline().points().size();
    if (count < 2) return TooFewPoints(file, track->gameObject().Path(), count);
    if (!(track->CalculateLength() > 0.0))
      return file + ": " + track->gameObject().Path() + ": " + kSpline +
             ": field \"points\": the track has no length, its points all lie in one place";
  }
  return std::nullopt;
}

}  // namespace Base
