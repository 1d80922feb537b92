/*
 * Turns world JSON files into checked WorldData and finds the world a level belongs to. Load
 * passes the text of each file under kFolder to Parse, which checks that file on its own; From
 * then sorts the results and checks the worlds against each other. CheckCovers is a separate step,
 * since it needs the names of the main levels. Broken data is thrown as a DataError that names the
 * file, so one bad world stops the whole load and no half-read world reaches a list.
 */
#include "game/levels/world_data.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/field_codec.h"
#include "engine/platform/files.h"
#include "engine/platform/resources.h"

namespace Base {
namespace {
using nlohmann::json;

// Never returns, so callers use the value they have just checked without an else branch. A bad fog
// range, for example, ends with: field "fog.end": must lie beyond fog.start.
[[noreturn]] void Fail(const std::string& file, const std::string& field, const std::string& what) {
  throw engine::DataError(file + ": field \"" + field + "\": " + what);
}

// Each getter takes the parent object and the dotted path leading to it; the path serves only the
// error text. The json references handed out point into the parsed document, which has to outlive
// them.
class Reader {
 public:
  explicit Reader(const std::string& file) : file_(file) {}

  const json& Member(const json& object, const std::string& path, const std::string& key) const {
    auto it = object.find(key);
    if (it == object.end()) Fail(file_, Path(path, key), "missing");
    return *it;
  }
  const json& Object(const json& object, const std::string& path, const std::string& key,
                     std::initializer_list<const char*> known) const {
    const json& o = Member(object, path, key);
    if (!o.is_object()) Fail(file_, Path(path, key), "expected an object");
    Known(o, Path(path, key), known);
    return o;
  }
  // A misspelt key is an error instead of being ignored. This matters most for the optional
  // members: "musik" would otherwise just leave the world without music. A new field must
  // therefore be added to the caller's list as well as read.
  void Known(const json& o, const std::string& path, std::initializer_list<const char*> known) const {
    for (auto it = o.begin(); it != o.end(); ++it)
      if (std::none_of(known.begin(), known.end(), [&](const char* k) { return it.key() == k; }))
        Fail(file_, Path(path, it.key()), "no such field in a world");
  }
  glm::vec4 Color(const json& object, const std::string& path, const std::string& key) const {
    const json& j = Member(object, path, key);
    glm::vec4 c(1.0f);
    if (!j.is_string() || !engine::detail::ParseHexColour(j.get<std::string>(), c))
      Fail(file_, Path(path, key), "expected a colour \"#RRGGBB\"");
    return c;
  }
  float Number(const json& object, const std::string& path, const std::string& key, float lo, float hi) const {
    const json& j = Member(object, path, key);
    if (!j.is_number()) Fail(file_, Path(path, key), "expected a number");
    // The range is tested on the double, before narrowing, so a number too large for a float is
    // refused here instead of turning into infinity.
    const double v = j.get<double>();
    if (!std::isfinite(v) || v < lo || v > hi)
      Fail(file_, Path(path, key), "out of range (" + Text(lo) + " to " + Text(hi) + ")");
    return static_cast<float>(v);
  }
  static std::string Path(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }

 private:
  // std::to_string writes six decimals, so the padding is cut: 1000 goes from "1000.000000" to
  // "1000." and then "1000". The loop stops at the point, which keeps the zeros of the whole part.
  static std::string Text(float v) {
    std::string s = std::to_string(v);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }
  // Held by reference, so the string given to the constructor must outlive the Reader, as Parse's
  // own argument does.
  const std::string& file_;
};
}  // namespace

namespace {
// The track objects a world may bring, by prefab name under Prefabs/Track/.
constexpr const char* kWorldTrackObjects[] = {"SlidingKnockBack", "WindLane", "Gate", "BoostRing"};
}  // namespace

bool WorldData::Brings(const std::string& prefab) const {
  return std::find(trackObjects.begin(), trackObjects.end(), prefab) != trackObjects.end();
}

// Parse also calls this on the half-filled world, before adding a name, to catch a repeat within
// one file.
bool WorldData::Lists(const std::string& level) const {
  return std::find(levels.begin(), levels.end(), level) != levels.end();
}

WorldData WorldList::Parse(const std::string& jsonText, const std::string& file) {
  // With exceptions turned off, malformed text gives a discarded value; the next line reports it
  // together with valid JSON that is not an object, such as a bare list.
  const json root = json::parse(jsonText, nullptr, false);
  if (root.is_discarded() || !root.is_object()) throw engine::DataError(file + ": not a JSON object");
  const Reader r(file);
  r.Known(root, "",
          {"name", "order", "levels", "sky", "fog", "ground", "groundPatch", "ribbon", "ribbonEdge", "light", "dressing",
           "air", "music", "trackObjects"});
  WorldData w;
  w.file = file;
  const json& name = r.Member(root, "", "name");
  if (!name.is_string() || name.get<std::string>().empty()) Fail(file, "name", "expected the world's name");
  w.name = name.get<std::string>();
  const json& order = r.Member(root, "", "order");
  // Read as long long so that a huge number is refused before it could be narrowed to int. A value
  // written 1.0 fails too, because the parser holds it as a float.
  if (!order.is_number_integer() || order.get<long long>() < 1 || order.get<long long>() > 99)
    Fail(file, "order", "expected a whole number from 1");
  w.order = order.get<int>();
  const json& levels = r.Member(root, "", "levels");
  if (!levels.is_array()) Fail(file, "levels", "expected a list of level names");
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const json& l = levels[i];
    if (!l.is_string() || l.get<std::string>().empty())
      Fail(file, "levels[" + std::to_string(i) + "]", "expected a level name");
    if (w.Lists(l.get<std::string>())) Fail(file, "levels[" + std::to_string(i) + "]", "listed twice: " + l.get<std::string>());
    w.levels.push_back(l.get<std::string>());
  }
  const json& sky = r.Object(root, "", "sky", {"top", "horizon"});
  w.skyTop = r.Color(sky, "sky", "top");
  w.skyHorizon = r.Color(sky, "sky", "horizon");
  const json& fog = r.Object(root, "", "fog", {"start", "end"});
  w.fogStart = r.Number(fog, "fog", "start", 0.0f, 1000.0f);
  w.fogEnd = r.Number(fog, "fog", "end", 0.0f, 1000.0f);
  // Equal distances fail as well: start 50 with end 50 is refused, so the span between them is
  // above zero for every world that loads.
  if (w.fogEnd <= w.fogStart) Fail(file, "fog.end", "must lie beyond fog.start");
  w.ground = r.Color(root, "", "ground");
  w.groundPatch = r.Color(root, "", "groundPatch");
  w.ribbon = r.Color(root, "", "ribbon");
  w.ribbonEdge = r.Color(root, "", "ribbonEdge");
  const json& light = r.Object(root, "", "light", {"color", "intensity", "ambient"});
  w.lightColor = r.Color(light, "light", "color");
  w.lightIntensity = r.Number(light, "light", "intensity", 0.0f, 4.0f);
  w.lightAmbient = r.Number(light, "light", "ambient", 0.0f, 1.0f);
  const json& dressing = r.Object(root, "", "dressing", {"density", "kinds", "colors"});
  w.dressingDensity = r.Number(dressing, "dressing", "density", 0.0f, 8.0f);
  const json& kinds = r.Member(dressing, "dressing", "kinds");
  if (!kinds.is_array()) Fail(file, "dressing.kinds", "expected a list of prop kinds");
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const std::string at = "dressing.kinds[" + std::to_string(i) + "]";
    // An entry that is not a string becomes nullopt and gets the same error as an unknown name.
    // Repeated kinds are kept, unlike repeats in "levels" and "trackObjects".
    auto kind = kinds[i].is_string() ? engine::EnumFromName<PropKind>(kinds[i].get<std::string>()) : std::nullopt;
    if (!kind) Fail(file, at, "no such prop kind");
    w.dressing.push_back(*kind);
  }
  // Density 0 may go with an empty kinds list, but the colour list below needs an entry either
  // way.
  if (w.dressingDensity > 0.0f && w.dressing.empty()) Fail(file, "dressing.kinds", "a dressed world needs a prop kind");
  const json& colors = r.Member(dressing, "dressing", "colors");
  if (!colors.is_array() || colors.empty()) Fail(file, "dressing.colors", "expected a list of colours");
  for (std::size_t i = 0; i < colors.size(); ++i) {
    glm::vec4 c(1.0f);
    if (!colors[i].is_string() || !engine::detail::ParseHexColour(colors[i].get<std::string>(), c))
      Fail(file, "dressing.colors[" + std::to_string(i) + "]", "expected a colour \"#RRGGBB\"");
    w.dressingColors.push_back(c);
  }
  // Leaving the key out gives an empty list. A null value still counts as present and fails as not
  // being a list.
  if (auto objects = root.find("trackObjects"); objects != root.end()) {
    if (!objects->is_array()) Fail(file, "trackObjects", "expected a list of track object names");
    for (std::size_t i = 0; i < objects->size(); ++i) {
      const json& o = (*objects)[i];
      const std::string at = "trackObjects[" + std::to_string(i) + "]";
      if (!o.is_string() || std::find(std::begin(kWorldTrackObjects), std::end(kWorldTrackObjects), o.get<std::string>()) ==
                                std::end(kWorldTrackObjects))
        Fail(file, at, "no such track object a world can bring");
      if (w.Brings(o.get<std::string>())) Fail(file, at, "listed twice: " + o.get<std::string>());
      w.trackObjects.push_back(o.get<std::string>());
    }
  }
  // All or nothing: without "air" the world's air is left unset, and with it all six members are
  // required.
  if (root.contains("air")) {
    const json& air = r.Object(root, "", "air", {"color", "size", "rate", "speed", "gravity", "lifetime"});
    WorldData::Air a;
    a.color = r.Color(air, "air", "color");
    a.size = r.Number(air, "air", "size", 0.01f, 2.0f);
    a.rate = r.Number(air, "air", "rate", 0.0f, 60.0f);
    a.speed = r.Number(air, "air", "speed", 0.0f, 20.0f);
    a.gravity = r.Number(air, "air", "gravity", -1.0f, 1.0f);
    a.lifetime = r.Number(air, "air", "lifetime", 0.1f, 30.0f);
    w.air = a;
  }
  if (auto music = root.find("music"); music != root.end()) {
    // The pattern parser is given only the JSON value, so its message is rethrown as a DataError
    // that carries the file and field.
    try {
      w.music = engine::audio::ParseMusicPattern(*music);
    } catch (const std::invalid_argument& e) {
      Fail(file, "music", e.what());
    }
  }
  return w;
}

WorldList WorldList::From(std::vector<WorldData> worlds) {
  // After sorting, the world at index i must have order i + 1. Orders 1, 3 fail at index 1, where
  // 2 is expected; orders 1, 2, 2 fail at index 2, where 3 is expected.
  std::stable_sort(worlds.begin(), worlds.end(), [](const WorldData& a, const WorldData& b) { return a.order < b.order; });
  for (std::size_t i = 0; i < worlds.size(); ++i) {
    const WorldData& w = worlds[i];
    if (w.order != static_cast<int>(i) + 1)
      Fail(w.file, "order", "the worlds' orders run 1 to " + std::to_string(worlds.size()) + " without a gap or a repeat");
    // Comparing only with earlier worlds meets each pair once. The later world's file is blamed
    // and the message names the earlier one.
    for (std::size_t j = 0; j < i; ++j) {
      if (worlds[j].name == w.name) Fail(w.file, "name", "another world has the same name: " + worlds[j].file);
      for (const std::string& level : w.levels)
        if (worlds[j].Lists(level)) Fail(w.file, "levels", level + " is already in " + worlds[j].file);
    }
  }
  WorldList list;
  list.worlds_ = std::move(worlds);
  return list;
}

WorldList WorldList::Load() {
  std::vector<WorldData> worlds;
  // With no world files the loop does nothing and the result is an empty list, which is not an
  // error here.
  for (const std::string& resource : engine::Resources::List(kFolder, ".json")) {
    auto file = engine::Resources::Find(resource, ".json");
    std::string error;
    // The bound is 1 << 20, or 1,048,576 bytes. A resource that Find does not locate ends in the
    // same error as a failed read, with the reason left empty.
    auto text = file ? engine::ReadFileBounded(*file, 1 << 20, &error) : std::nullopt;
    if (!text) throw engine::DataError(resource + ".json: the world cannot be read " + error);
    worlds.push_back(Parse(*text, resource + ".json"));
  }
  return From(std::move(worlds));
}

// Checks both directions: a world may not list an unknown level, and no main level may be left
// out. An uncovered level belongs to no file, so the last world in order is named, or kFolder when
// there are no worlds. An empty list therefore fails as soon as there is one main level.
void WorldList::CheckCovers(const std::vector<std::string>& mainLevels) const {
  const std::set<std::string> known(mainLevels.begin(), mainLevels.end());
  for (const WorldData& w : worlds_)
    for (const std::string& level : w.levels)
      if (!known.count(level)) Fail(w.file, "levels", "no main level is named " + level);
  for (const std::string& level : mainLevels)
    if (!ForLevel(level))
      Fail(worlds_.empty() ? std::string(kFolder) : worlds_.back().file, "levels", "no world lists " + level);
}

// From refuses a level listed by two worlds, so the first match is the only one. The pointer leads
// into worlds_ and is valid only while those elements live; null means that no world lists the
// level.
const WorldData* WorldList::ForLevel(const std::string& levelName) const {
  for (const WorldData& w : worlds_)
    if (w.Lists(levelName)) return &w;
  return nullptr;
}

const WorldData* WorldList::Named(const std::string& name) const {
  for (const WorldData& w : worlds_)
    if (w.name == name) return &w;
  return nullptr;
}

}  // namespace Base
