#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/audio/music_pattern.h"
#include "engine/core/enum_names.h"

namespace Base {

// What stands beside the track in a world; each kind is a small procedural model.
BEELINE_ENUM(PropKind, int, Clover, Daisy, Bush, BlossomTree, Petals, Sunflower, HayBale, Fence, Reed, LilyPad,
             Stone, Lantern, Hive, TallGrass)

// One world of the game: the look, the set dressing and the music shared by the main
// levels it lists. Authored as one file under assets/Worlds/:
//   {"name": "Meadow", "order": 1, "levels": ["Level01", ...],
//    "sky": {"top": "#6EC6F5", "horizon": "#E9F7FF"}, "fog": {"start": 34, "end": 96},
//    "ground": "#8ED16F", "groundPatch": "#79BE5C", "ribbon": "#FFF1D0", "ribbonEdge": "#F2C46B",
//    "light": {"color": "#FFF3DC", "intensity": 1, "ambient": 0.45},
//    "dressing": {"density": 1, "kinds": ["Clover", "Daisy", "Bush"], "colors": ["#FFFFFF", ...]},
//    "air": {"color": "#FFFFFF", "size": 0.12, "rate": 6, "speed": 0.6, "gravity": -0.01, "lifetime": 6},
//    "music": {...a music loop, as in Audio/Sounds.json...}}
// Every member but "air" and "music" is required; without "air" nothing drifts in the air,
// without "music" the world plays the game's loop.
struct WorldData {
  std::string file;  // the resource it came from ("Worlds/Meadow"), for messages
  std::string name;
  int order = 0;  // place among the worlds, from 1; the first world also dresses the tutorials
  std::vector<std::string> levels;  // main level names ("Level01"), in play order
  glm::vec4 skyTop{1.0f}, skyHorizon{1.0f};
  float fogStart = 34.0f, fogEnd = 96.0f;
  glm::vec4 ground{1.0f}, groundPatch{1.0f}, ribbon{1.0f}, ribbonEdge{1.0f};
  glm::vec4 lightColor{1.0f};
  float lightIntensity = 1.0f, lightAmbient = 0.45f;
  float dressingDensity = 1.0f;  // props per side for every 10 units of track, on average
  std::vector<PropKind> dressing;
  std::vector<glm::vec4> dressingColors;  // accents the props pick from (petals, lantern glow)
  // What drifts in the air ahead of the camera (seeds, petals, pollen, dragonflies,
  // fireflies): particles of this colour and size, so many a second, at this speed, rising
  // (gravity below 0) or sinking, living this long.
  struct Air {
    glm::vec4 color{1.0f};
    float size = 0.12f, rate = 6.0f, speed = 0.6f, gravity = 0.0f, lifetime = 6.0f;
  };
  std::optional<Air> air;
  std::optional<engine::audio::MusicPattern> music;

  // The track objects its levels use beside the six kinds and the honey wall, by prefab
  // name ("SlidingKnockBack"): the one it brings and those of the worlds before it.
  std::vector<std::string> trackObjects;

  bool Lists(const std::string& level) const;
  bool Brings(const std::string& prefab) const;
};

// Every world of the game, in their order. Broken data throws engine::DataError with one
// line naming the file and the field.
class WorldList {
 public:
  static constexpr const char* kFolder = "Worlds/";

  // Reads every file under Worlds/ in the resources.
  static WorldList Load();
  // One world from its text; `file` names it in messages.
  static WorldData Parse(const std::string& jsonText, const std::string& file);
  // Orders the worlds and checks them together: orders 1..N without gaps, no level in
  // two worlds.
  static WorldList From(std::vector<WorldData> worlds);

  // Throws engine::DataError naming the world file and its "levels" field unless every
  // one of `mainLevels` is in exactly one world and every listed level is one of them.
  void CheckCovers(const std::vector<std::string>& mainLevels) const;

  const std::vector<WorldData>& worlds() const { return worlds_; }
  bool empty() const { return worlds_.empty(); }
  // The world of a main level; null for a level no world lists.
  const WorldData* ForLevel(const std::string& levelName) const;
  // The first world (tutorials wear it); null when there are none.
  const WorldData* first() const { return worlds_.empty() ? nullptr : &worlds_.front(); }
  const WorldData* Named(const std::string& name) const;

 private:
  std::vector<WorldData> worlds_;
};

}  // namespace Base
