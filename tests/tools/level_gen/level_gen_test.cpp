#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/template.h"
#include "engine/core/world.h"
#include "engine/spline/spline.h"
#include "engine/spline/spline_computer.h"
#include "engine/platform/log.h"
#include "game/core/central_event_system.h"
#include "game/levels/world_data.h"
#include "tools/level_gen/level_gen.h"
#include "tools/level_gen/track_patterns.h"
#include "tools/level_validator/level_difficulty.h"
#include "tools/level_validator/level_validator.h"

namespace {

struct LevelGenFixture : ::testing::Test {
  void SetUp() override {
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    (void)Base::B_CES_CentralEventSystem::CentralEventSystemStrapping();
  }
  void TearDown() override { engine::Log::SetSink(nullptr); }

  static std::shared_ptr<engine::Template> Parse(const nlohmann::ordered_json& level) {
    return engine::Template::ParseText(level.dump(), "Generated.json");
  }
  // The mean turn between consecutive track segments, in degrees.
  static double MeanTurn(const nlohmann::ordered_json& level) {
    for (const auto& child : level["children"])
      if (child.value("name", "") == "Track") {
        // The points are read from the first component of the track, so the spline must stay
        // there.
        const auto& p = child["components"][0]["points"];
        double sum = 0.0;
        int n = 0;
        // A turn needs three points, so the first one is measured at index 2.
        for (std::size_t i = 2; i < p.size(); ++i) {
          // Headings use x and z only, so height does not count. From (0,0,0) through (0,0,10) to
          // (10,0,20) the heading goes from 0 to 45 degrees, a turn of 45.
          const double a = std::atan2(p[i - 1][0].get<double>() - p[i - 2][0].get<double>(), p[i - 1][2].get<double>() - p[i - 2][2].get<double>());
          const double b = std::atan2(p[i][0].get<double>() - p[i - 1][0].get<double>(), p[i][2].get<double>() - p[i - 1][2].get<double>());
          sum += std::fabs(b - a) * 180.0 / 3.14159265358979;
          ++n;
        }
        // With fewer than three points there is no turn to average, and the result is 0 rather
        // than a division by zero.
        return n ? sum / n : 0.0;
      }
    return 0.0;
  }
};

TEST_F(LevelGenFixture, GeneratedLevels_PassTheValidator_AndHoldEveryObjectType_ForATableOfSeedsAndDifficulties) {
  for (std::uint32_t seed : {1u, 7u, 42u, 1234u, 99999u})
    for (double difficulty : {0.0, 0.25, 0.5, 0.75, 1.0}) {
      LevelGenParams p;
      p.seed = seed;
      p.difficulty = difficulty;
      p.name = "Generated";
      GeneratedLevel g = GenerateLevel(p);
      // This is an ASSERT because the checks below read the level, which is only worth doing when
      // generation succeeded.
      ASSERT_TRUE(g.ok()) << "seed " << seed << " difficulty " << difficulty << "\n" << g.problems;
      EXPECT_TRUE(HasEveryObjectType(g.level));
      const LevelReport r = LevelValidator().Check(*Parse(g.level), "Generated");
      EXPECT_TRUE(r.ok()) << FormatReport(r);
      EXPECT_GE(r.playSeconds, 25.0);
      EXPECT_LE(r.playSeconds, 45.0);
      // Where it came from is in the level, to make it again.
      const auto& origin = g.level["components"][1];
      // The origin is looked up by index, so it must stay the second component, behind the level
      // preparator.
      EXPECT_EQ(origin["type"], "LevelOrigin");
      EXPECT_EQ(origin["seed"], seed);
      // The difficulty is recorded to three decimals: 0.25 becomes 250 and then 0.25 again.
      EXPECT_DOUBLE_EQ(origin["difficulty"].get<double>(), std::round(difficulty * 1000.0) / 1000.0);
    }
}

TEST_F(LevelGenFixture, TheSameSeedAndDifficulty_GiveTheSameFile_AnotherSeedAnotherLayout) {
  LevelGenParams p;
  p.seed = 31;
  p.difficulty = 0.6;
  p.name = "Level09";
  p.levelCount = 8;
  const std::string first = LevelFileText(GenerateLevel(p).level);
  EXPECT_EQ(LevelFileText(GenerateLevel(p).level), first);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. It
  // also pins the order of the keys.
  EXPECT_EQ(first.rfind("{\"name\": \"Level09\", \"components\": [{\"type\": \"B_LC_LevelPreparator\", \"levelCount\": 8}", 0), 0u);
  // The file reads back as the level it was made from.
  EXPECT_EQ(nlohmann::ordered_json::parse(first), GenerateLevel(p).level);
  p.seed = 32;
  EXPECT_NE(LevelFileText(GenerateLevel(p).level), first);
}

TEST_F(LevelGenFixture, Curvature_And_Density_RiseWithTheDifficulty) {
  double easyTurn = 0.0, hardTurn = 0.0;
  std::size_t easyObjects = 0, hardObjects = 0;
  double easyLength = 0.0, hardLength = 0.0;
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    // The fields are seed, difficulty, name and level count, in that order. Both levels share a
    // seed, so only the difficulty and the name differ.
    LevelGenParams easy{seed, 0.1, "Easy", 0}, hard{seed, 0.9, "Hard", 0};
    const GeneratedLevel e = GenerateLevel(easy), h = GenerateLevel(hard);
    easyTurn += MeanTurn(e.level);
    hardTurn += MeanTurn(h.level);
    const LevelReport er = LevelValidator().Check(*Parse(e.level), "Easy"), hr = LevelValidator().Check(*Parse(h.level), "Hard");
    easyObjects += er.trackObjects;
    hardObjects += hr.trackObjects;
    easyLength += er.playSeconds;
    hardLength += hr.playSeconds;
  }
  EXPECT_GT(hardTurn, easyTurn * 2.0);
  // Dividing by play time keeps a longer level from passing as a denser one. With 240 easy objects
  // over 180 seconds, the hard levels would need more than about 1.73 objects a second.
  EXPECT_GT(hardObjects / hardLength, 1.3 * easyObjects / easyLength) << "objects a second of play";
}

TEST_F(LevelGenFixture, AClumsierAutopilot_GathersLessAndIsKnockedBackMore_OnAHardLevel) {
  LevelGenParams p{5, 0.9, "Hard", 0};
  // All three measurements use this one level, so the differences come from the rules alone.
  const auto level = Parse(GenerateLevel(p).level);
  DifficultyRules perfect;
  perfect.skill = 1.0f;
  perfect.seeds = 2;
  DifficultyRules clumsy;
  clumsy.skill = 0.2f;
  clumsy.seeds = 3;
  const DifficultyMeasure a = MeasureDifficulty(*level, perfect);
  const DifficultyMeasure b = MeasureDifficulty(*level, clumsy);
  EXPECT_TRUE(a.finished);
  EXPECT_TRUE(b.finished);
  EXPECT_GT(a.gatheredShare, b.gatheredShare);
  EXPECT_GT(b.difficulty, a.difficulty);
  // A skill and a seed play the level the same way every time.
  const DifficultyMeasure again = MeasureDifficulty(*level, clumsy);
  // Exact equality is meant here: a repeated run must give the same floating-point values, with no
  // tolerance.
  EXPECT_EQ(again.gatheredShare, b.gatheredShare);
  EXPECT_EQ(again.knockBacksPerRun, b.knockBacksPerRun);
}

}  // namespace

namespace {
// Every shipped main level is made again, byte for byte, from what it records.
TEST_F(LevelGenFixture, EveryShippedMainLevel_IsMadeAgainFromTheSeedAndDifficultyItRecords) {
  namespace fs = std::filesystem;
  int checked = 0;
  const Base::WorldList worlds = Base::WorldList::Load();
  for (const auto& entry : fs::directory_iterator(fs::path(BEELINE_SOURCE_DIR) / "assets" / "Levels" / "MainLevels")) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto level = nlohmann::ordered_json::parse(text);
    LevelGenParams p;
    p.name = level["name"];
    for (const auto& c : level["components"]) {
      if (c["type"] == "B_LC_LevelPreparator") p.levelCount = c["levelCount"];
      if (c["type"] == "LevelOrigin") {
        p.seed = c["seed"];
        p.difficulty = c["difficulty"];
        if (c.contains("world")) {
          p.world = worlds.Named(c["world"]);
          ASSERT_NE(p.world, nullptr) << entry.path() << " names a world that is not shipped";
        }
      }
    }
    EXPECT_EQ(LevelFileText(GenerateLevel(p).level), text) << entry.path();
    ++checked;
  }
  EXPECT_GE(checked, 6);
}
}  // namespace

TEST_F(LevelGenFixture, ALevelLaidOutForAWorld_WearsItsColours_NamesIt_AndKeepsItsLayout) {
  const Base::WorldList worlds = Base::WorldList::Load();
  const Base::WorldData* dusk = worlds.Named("Dusk");
  ASSERT_NE(dusk, nullptr);
  LevelGenParams plain;
  plain.seed = 25;
  plain.difficulty = 0.8;
  plain.name = "Level27";
  // Its looks only: the track objects the world brings are another matter (below).
  Base::WorldData looks = *dusk;
  looks.trackObjects.clear();
  LevelGenParams dressed = plain;
  dressed.world = &looks;
  const auto a = LayOutLevel(plain, 0), b = LayOutLevel(dressed, 0);
  auto child = [](const nlohmann::ordered_json& level, const char* name) -> const nlohmann::ordered_json& {
    for (const auto& c : level["children"])
      if (c.value("name", "") == name) return c;
    throw std::runtime_error(std::string("no ") + name);
  };
  EXPECT_EQ(child(b, "Ground")["components"][0]["color"], "#3F6E3B");
  EXPECT_EQ(child(b, "Track")["components"][2]["color"], "#FFE2AE");
  EXPECT_EQ(child(b, "Track")["components"][2]["edgeColor"], "#F4A261");
  EXPECT_EQ(child(b, "Meadow")["children"][0]["components"][0]["color"], "#345F31");
  EXPECT_EQ(b["components"][1]["world"], "Dusk");
  EXPECT_FALSE(a["components"][1].contains("world")) << "a level without a world names none";
  // The world changes the looks, not the play: the same track and the same objects.
  EXPECT_EQ(child(a, "Track")["components"][0], child(b, "Track")["components"][0]);
  EXPECT_EQ(child(a, "TrackObjects"), child(b, "TrackObjects"));
  EXPECT_TRUE(GenerateLevel(dressed).ok());
}

// A world that brings sliding knock-backs has them in every level laid out for it, its
// first included, and the levels still pass the validator; a world that brings none has
// none.
TEST_F(LevelGenFixture, AWorldsOwnTrackObject_ComesInEveryLevelOfThatWorld_AndOnlyThere) {
  const Base::WorldList worlds = Base::WorldList::Load();
  auto sliders = [](const nlohmann::ordered_json& level) {
    int n = 0;
    for (const auto& c : level["children"])
      if (c.value("name", "") == "TrackObjects")
        for (const auto& o : c["children"]) n += o.value("name", "") == "SlidingKnockBack";
    return n;
  };
  struct Case {
    const char* world;
    std::uint32_t seed;
    double difficulty;
    bool brings;
  };
  for (const Case& c : {Case{"Meadow", 3, 0.1, false}, Case{"Meadow", 9, 0.5, false}, Case{"Orchard", 7, 0.2, true},
                        Case{"Orchard", 8, 0.45, true}, Case{"Sunflowers", 13, 0.5, true}, Case{"Dusk", 29, 0.95, true}}) {
    LevelGenParams p;
    p.seed = c.seed;
    p.difficulty = c.difficulty;
    p.name = "Level";
    ASSERT_NE(worlds.Named(c.world), nullptr) << c.world;
    Base::WorldData world = *worlds.Named(c.world);
    world.trackObjects.clear();
    if (c.brings) world.trackObjects.push_back("SlidingKnockBack");
    p.world = &world;
    const GeneratedLevel g = GenerateLevel(p);
    ASSERT_TRUE(g.ok()) << c.world << " " << c.seed << ": " << g.problems;
    if (c.brings) {
      EXPECT_GE(sliders(g.level), 1) << c.world << " " << c.seed;
    } else {
      EXPECT_EQ(sliders(g.level), 0) << c.world << " " << c.seed;
    }
  }
}

// A world that brings wind lanes has them from its lowest difficulty on, more as the
// difficulty rises, every level still passing the validator; inside each lane the
// followers stand in one line, so a player who holds against the wind gathers them all.
TEST_F(LevelGenFixture, AWorldsWindLanes_ComeInEveryLevel_MoreWithDifficulty_TheirFollowersInOneLine) {
  const Base::WorldList worlds = Base::WorldList::Load();
  ASSERT_NE(worlds.Named("Sunflowers"), nullptr);
  Base::WorldData world = *worlds.Named("Sunflowers");
  world.trackObjects = {"WindLane"};
  auto objects = [](const nlohmann::ordered_json& level) {
    for (const auto& c : level["children"])
      if (c.value("name", "") == "TrackObjects") return c["children"];
    return nlohmann::ordered_json::array();
  };
  int easy = 0, hard = 0;
  for (std::uint32_t seed : {3u, 11u, 19u, 27u}) {
    for (const double difficulty : {0.05, 0.95}) {
      LevelGenParams p;
      p.seed = seed;
      p.difficulty = difficulty;
      p.name = "Level";
      p.world = &world;
      const GeneratedLevel g = GenerateLevel(p);
      ASSERT_TRUE(g.ok()) << seed << " " << difficulty << ": " << g.problems;
      const nlohmann::ordered_json list = objects(g.level);
      double trackLength = 0.0;
      {
        engine::World w;
        w.Instantiate(*Parse(g.level));
        for (auto* spline : w.FindObjectsOfType<engine::SplineComputer>())
          if (spline->gameObject().name() == "Track") trackLength = spline->CalculateLength();
      }
      ASSERT_GT(trackLength, 100.0);
      int lanes = 0;
      for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& o = list[i];
        if (o.value("name", "") != "WindLane") continue;
        ++lanes;
        const auto& numbers = o["overrides"][""]["WindLane"];
        const double strength = numbers["Strength"].get<double>(), length = numbers["Length"].get<double>();
        EXPECT_GT(std::fabs(strength), 0.5);
        EXPECT_LE(std::fabs(strength), 6.0);
        EXPECT_GE(length, 10.0);
        // The followers down its stretch.
        const double from = o["components"][0]["percent"].get<double>(), to = from + length / trackLength;
        std::vector<double> line;
        for (const auto& f : list)
          if (const double at = f["components"][0]["percent"].get<double>();
              f.value("name", "") == "Follower" && at > from && at < to)
            line.push_back(f["components"][0]["offset"][0].get<double>());
        ASSERT_GE(line.size(), 3u) << seed << ": a lane without its followers";
        for (double x : line) EXPECT_EQ(x, line.front()) << seed << ": followers off the lane's one line";
      }
      EXPECT_GE(lanes, 1) << seed << " " << difficulty;
      (difficulty < 0.5 ? easy : hard) += lanes;
    }
  }
  EXPECT_GT(hard, easy) << "more lanes with difficulty";
}

// A world that brings gates or rings has them in every level laid out for it (its first,
// the easiest, too) and more of them as the difficulty rises; the levels still pass the
// validator, and a world without them has none.
TEST_F(LevelGenFixture, AWorldsOwnTrackObject_GatesAndRings_InEveryLevelOfThatWorld_MoreWithDifficulty) {
  const Base::WorldList worlds = Base::WorldList::Load();
  ASSERT_NE(worlds.Named("Pond"), nullptr);
  auto count = [](const nlohmann::ordered_json& level, const std::string& name) {
    int n = 0;
    for (const auto& c : level["children"])
      if (c.value("name", "") == "TrackObjects")
        for (const auto& o : c["children"]) n += o.value("name", "") == name;
    return n;
  };
  struct Case {
    std::vector<std::string> brings;
    double easy, hard;  // the difficulties tried: a world bringing three comes late, its levels hard
  };
  for (const Case& c : {Case{{"Gate"}, 0.05, 0.95}, Case{{"BoostRing"}, 0.05, 0.95},
                        Case{{"SlidingKnockBack", "Gate", "BoostRing"}, 0.6, 0.95}, Case{{}, 0.05, 0.95}}) {
    Base::WorldData world = *worlds.Named("Pond");
    world.trackObjects = c.brings;
    int easy = 0, hard = 0;
    for (std::uint32_t seed = 1; seed <= 4; ++seed)
      for (double difficulty : {c.easy, c.hard}) {
        LevelGenParams p;
        p.seed = seed;
        p.difficulty = difficulty;
        p.name = "Level";
        p.world = &world;
        const GeneratedLevel g = GenerateLevel(p);
        ASSERT_TRUE(g.ok()) << c.brings.size() << " brought, seed " << seed << " at " << difficulty << ": " << g.problems;
        for (const char* object : {"Gate", "BoostRing"}) {
          const bool brought = world.Brings(object);
          const int n = count(g.level, object);
          if (brought) {
            EXPECT_GE(n, 1) << object << ", seed " << seed << " at " << difficulty;
          } else {
            EXPECT_EQ(n, 0) << object << ", seed " << seed << " at " << difficulty;
          }
          (difficulty == c.easy ? easy : hard) += n;
        }
      }
    if (!c.brings.empty()) {
      EXPECT_GT(hard, easy) << "more of a world's own objects in its harder levels";
    }
  }
}

namespace {
// The level laid out for the parameters flown at `speed`, its track objects replaced by
// `objects` ("Prefab@along:across", along in units of track).
nlohmann::ordered_json WithObjects(nlohmann::ordered_json level, const std::vector<std::string>& objects, double speed) {
  double length = 0.0;
  for (auto& child : level["children"])
    if (child.value("name", "") == "Track") {
      std::vector<glm::vec3> points;
      for (const auto& p : child["components"][0]["points"]) points.emplace_back(p[0].get<float>(), p[1].get<float>(), p[2].get<float>());
      length = engine::Spline(points).length();
    }
  for (auto& child : level["children"]) {
    if (child.value("name", "") == "Player") child["overrides"][""]["PlayerMovementControl"]["CurrentForwardSpeed"] = speed;
    if (child.value("name", "") == "TrackObjects") {
      child["children"] = nlohmann::ordered_json::array();
      for (const std::string& o : objects) {
        const auto at = o.find('@'), colon = o.find(':');
        const std::string prefab = o.substr(0, at);
        const double along = std::stod(o.substr(at + 1, colon - at - 1)), across = std::stod(o.substr(colon + 1));
        child["children"].push_back({{"prefab", "Prefabs/Track/" + prefab},
                                     {"name", prefab},
                                     {"components", nlohmann::ordered_json::array({{{"type", "TrackPlacement"},
                                                                                    {"track", "#track"},
                                                                                    {"percent", along / length},
                                                                                    {"offset", {across, 0.0}}}})}});
      }
    }
  }
  return level;
}
}  // namespace

// The validator sees that a gate leaves a gap; only flying it shows whether the bee gets
// there in time. A row along an outer lane running into a gate with its gap in the middle
// a few units on is a layout nobody flies clean at a late level's boosted speed, though every check
// of the validator passes; further along the same gate is threaded.
TEST_F(LevelGenFixture, ALayoutTheBeeCannotSteerThroughInTime_IsNotFlownClean_AndIsLaidOutAgain) {
  LevelGenParams p;
  p.seed = 3;
  p.difficulty = 0.9;
  p.name = "Generated";
  const nlohmann::ordered_json base = LayOutLevel(p, 0);
  struct Case {
    double gap;  // from the row's last follower to the gate
    bool clean;
  };
  for (const Case& c : {Case{4.0, false}, Case{30.0, true}}) {
    std::vector<std::string> objects;
    for (int i = 0; i < 4; ++i) objects.push_back("Follower@" + std::to_string(200 + 4.5 * i) + ":3");
    const double gate = 200 + 13.5 + c.gap;
    for (const char* o : {"KnockBack@%:-2.9", "KnockBack@%:2.9", "Follower@%:0"}) {
      std::string s = o;
      s.replace(s.find('%'), 1, std::to_string(gate));
      objects.push_back(s);
    }
    const auto level = Parse(WithObjects(base, objects, 19.5));
    ASSERT_TRUE(LevelValidator().Check(*level, "Generated").ok()) << c.gap << ":\n" << FormatReport(LevelValidator().Check(*level, "Generated"));
    const std::string flown = FlownClean(*level, "Generated");
    if (c.clean)
      EXPECT_EQ(flown, "") << c.gap;
    else
      EXPECT_NE(flown.find("knocked back"), std::string::npos) << c.gap << ": " << flown;
  }

  // Laid out in a world with sliders, this seed's first layout is such a one: the next is
  // written instead, and flown clean.
  const Base::WorldList worlds = Base::WorldList::Load();
  Base::WorldData pond = *worlds.Named("Pond");
  pond.trackObjects = {"SlidingKnockBack"};
  p.seed = 219;
  p.difficulty = 0.66;
  p.world = &pond;
  EXPECT_NE(FlownClean(*Parse(LayOutLevel(p, 0)), "Generated"), "");
  const GeneratedLevel g = GenerateLevel(p);
  ASSERT_TRUE(g.ok()) << g.problems;
  EXPECT_GE(g.attempts, 2);
  EXPECT_EQ(FlownClean(*Parse(g.level), "Generated"), "");
}
