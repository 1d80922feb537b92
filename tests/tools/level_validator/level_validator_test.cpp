/*
 * Checks the level validator from two sides: the shipped levels, sounds and worlds must pass, and
 * levels built or altered here must be reported for the fault put into them. Most cases go through
 * Level(), which writes a small level as JSON text, then Check(), which parses and validates it,
 * and then a search for a fragment of the expected message. Cases that need a field Level() has no
 * argument for splice it into that text, so they depend on its exact spelling and spacing. The
 * sound and world tests write files into a temporary folder and point the resource root there, a
 * shared setting they must put back before another test reads shipped data.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/template.h"
#include "engine/core/world.h"
#include "engine/platform/files.h"
#include "engine/platform/log.h"
#include "engine/platform/resources.h"
#include "game/core/central_event_system.h"
#include "game/levels/level_preparator.h"
#include "game/track/interactable_base.h"
#include "game/track/i_knocback.h"
#include "game/track/i_follower.h"
#include "game/track/i_speed_boost.h"
#include "game/track/honey_walls.h"
#include "tools/level_validator/level_validator.h"

namespace {

// Holds no state between tests: the helpers are static and build each level from their arguments
// alone. Only the log sink is shared, and it is swapped around each test.
struct ValidatorFixture : ::testing::Test {
  void SetUp() override { engine::Log::SetSink([](engine::LogLevel, std::string_view) {}); }
  void TearDown() override { engine::Log::SetSink(nullptr); }

  // A straight 300-unit track (30 s at 10 units per second) with the real player and
  // bonus spline, and the given track objects placed as "Kind@distance:offset".
  static std::string Level(const std::vector<std::string>& objects, bool withTier = true, float speed = 10.0f,
                           std::string bonusPosition = "[0, 0, 300]",
                           std::string trackPoints = "[[0,0,0], [0,0,150], [0,0,300]]") {
    // "Follower@60:-3" splits into the kind Follower, the distance 60 and the offset -3, and is
    // written with percent 60 / 300 = 0.2. The divisor stays 300 whatever trackPoints holds, so
    // distances are true units only on the default track. The offset is pasted in as text without
    // being parsed.
    std::string list;
    for (const std::string& o : objects) {
      auto at = o.find('@'), colon = o.find(':');
      std::string kind = o.substr(0, at);
      double distance = std::stod(o.substr(at + 1, colon - at - 1));
      std::string offset = o.substr(colon + 1);
      if (!list.empty()) list += ",";
      list += R"({"prefab": "Prefabs/Track/)" + kind + R"(", "components": [{"type": "TrackPlacement", "track": "#track", "percent": )" +
              std::to_string(distance / 300.0) + R"(, "offset": [)" + offset + R"(, 0]}]})";
    }
    // Without the tier the player's override simply has no Tier field; the bonus spline itself is
    // still in the level, so the case tests the missing reference and not a missing object.
    std::string tier = withTier ? R"("Tier": "#bonus", )" : "";
    // The ids given here are what "#track" and "#bonus" refer to. Several tests search for pieces
    // of this text, such as the prefab field with its trailing comma and space, so a change in
    // spacing or field order makes their replacements fail.
    return R"({"name": "Fixture", "components": [{"type": "B_LC_LevelPreparator", "levelCount": 0}], "children": [
      {"name": "Track", "id": "track", "components": [{"type": "SplineComputer", "points": )" + trackPoints + R"(}]},
      {"prefab": "Prefabs/BonusSpline", "id": "bonus", "position": )" + bonusPosition + R"(},
      {"prefab": "Prefabs/Player", "overrides": {"": {"SplineFollower": {"spline": "#track"},
        "PlayerMovementControl": {)" + tier + R"("CurrentForwardSpeed": )" + std::to_string(speed) + R"(}}}},
      {"name": "TrackObjects", "children": [)" + list + "]}]}";
  }
  // Parses in memory, so no level file is needed; the name passed to the parser is only a label.
  // The local keeps the template alive while the validator reads it.
  static LevelReport Check(const std::string& json) {
    auto level = engine::Template::ParseText(json, "Fixture.json");
    return LevelValidator().Check(*level, "Fixture");
  }
  // Puts each problem on its own line as "object: message", so a search can match the object's
  // name as well as the wording.
  static std::string Problems(const LevelReport& r) {
    std::string out;
    for (auto& p : r.problems) out += p.object + ": " + p.message + "\n";
    return out;
  }
  // One matching problem is enough. Further problems in the same report do not make this false, so
  // it cannot show that a fault was the only one.
  static bool Mentions(const LevelReport& r, const std::string& part) { return Problems(r).find(part) != std::string::npos; }
  // A case of a table: a problem that mentions `expected`, or none when it is null.
  static void ExpectReport(const LevelReport& r, const char* what, const char* expected) {
    // The two branches differ in strictness: an expected fragment tolerates other problems beside
    // it, while null demands a report with none at all.
    if (expected) {
      EXPECT_TRUE(Mentions(r, expected)) << what << ":\n" << Problems(r);
    } else {
      EXPECT_TRUE(r.ok()) << what << ":\n" << Problems(r);
    }
  }
};

}  // namespace

TEST_F(ValidatorFixture, ShippedLevels_AllPass) {
  auto reports = LevelValidator().CheckAll();
  // The loop below would pass on an empty list, so the count is what proves that levels were found
  // and checked.
  ASSERT_GE(reports.size(), 8u);
  for (const LevelReport& r : reports) EXPECT_TRUE(r.ok()) << FormatReport(r);
}

TEST_F(ValidatorFixture, ShippedLevels_TwoTutorialsAndSixMainLevels_InOrder_EveryMainLevelUsesEveryObjectType) {
  std::vector<std::string> levels = LevelValidator::ShippedLevels();
  int tutorials = 0, mains = 0;
  // rfind from position 0 can only match at the start, which makes it a prefix test. Whatever is
  // not under the tutorial folder counts as a main level.
  for (auto& l : levels) (l.rfind("Levels/TutorialLevels/", 0) == 0 ? tutorials : mains)++;
  EXPECT_EQ(tutorials, 2);
  EXPECT_GE(mains, 6);
  EXPECT_EQ(levels.front(), "Levels/TutorialLevels/Tutorial01");

  (void)Base::B_CES_CentralEventSystem::CentralEventSystemStrapping();
  // The expected index starts again at 0 when the folder changes: the two tutorials must store 0
  // and 1, and the first main level 0 again. This relies on the list keeping the levels of one
  // folder together and in order.
  int index = 0;
  std::string lastFolder;
  for (const std::string& path : levels) {
    std::string folder = path.substr(0, path.rfind('/'));
    if (folder != lastFolder) index = 0, lastFolder = folder;
    engine::World world;
    engine::SceneObject& root = world.Instantiate(path);
    // Each level keeps its preparator, which stores its index in its own list.
    auto* preparator = root.GetComponent<Base::B_LC_LevelPreparator>();
    // An assertion and not an expectation, because the next line dereferences the pointer.
    ASSERT_NE(preparator, nullptr) << path;
    EXPECT_EQ(preparator->levelCount, index++) << path;

    // Gathers the kinds used in this level as names, each once however often it occurs. The names
    // put in here must be spelled exactly as those looked up below, whether written out or taken
    // from the enum.
    std::set<std::string> kinds;
    for (auto* i : world.FindObjectsOfType<InteractableBase>()) {
      // The interfaces are asked first and in this order, so an object that implements more than
      // one is counted under the first that matches. Only objects with none of the three fall back
      // to their Itype.
      if (dynamic_cast<ISpeedBoost*>(i)) kinds.insert("SpeedBoost");
      else if (dynamic_cast<IKnocback*>(i)) kinds.insert("KockBack");
      else if (dynamic_cast<IFollower*>(i)) kinds.insert("Follower");
      else kinds.insert(std::string(engine::EnumName(i->Itype)));
    }
    // Honey walls are looked up by their own component type, apart from the loop over
    // interactables.
    if (!world.FindObjectsOfType<HoneyWalls>().empty()) kinds.insert("HoneyWall");
    bool hurts = kinds.count("KockBack") || kinds.count("SlowDown");
    // Only the first tutorial and the main levels have rules about their kinds; the second
    // tutorial passes through here unchecked.
    if (path == "Levels/TutorialLevels/Tutorial01") {
      EXPECT_FALSE(hurts) << "the first tutorial teaches dragging with nothing that hurts";
      EXPECT_TRUE(kinds.count("Follower"));
    } else if (folder == "Levels/MainLevels") {
      for (const char* k : {"SpeedBoost", "ExtraPoint", "GodMode", "SlowDown", "KockBack", "Follower", "HoneyWall"})
        EXPECT_TRUE(kinds.count(k)) << path << " uses no " << k;
    }
  }
}

TEST_F(ValidatorFixture, AFixtureLevelWithinTheRules_HasNoProblems) {
  // The two followers share distance 60 but stand six units apart across the track, so they do not
  // overlap. The five kinds of placement are within the rules together, and the play time is 300
  // units / 10 a second = 30 s.
  LevelReport r = Check(Level({"Follower@60:-3", "Follower@60:3", "KnockBack@100:0", "SpeedBoost@140:2", "HoneyWall@180:0"}));
  EXPECT_TRUE(r.ok()) << Problems(r);
  EXPECT_EQ(r.trackObjects, 5);
  EXPECT_NEAR(r.playSeconds, 30.0, 0.1);
}

TEST_F(ValidatorFixture, Faults_AreReported) {
  struct Case {
    const char* what;
    std::string level;
    const char* expected;
  };
  // The numbers follow from the 300-unit track: distance 320 gives a percent of about 1.067, speed
  // 30 gives 300 / 30 = 10 s and speed 5 gives 60 s. The follower at 12 is reached after 1.2 s at
  // the default speed, inside the first 2.5 s. The looping track gets its own points, as no
  // placement could make a straight one cross itself.
  std::vector<Case> cases = {
      {"beyond the steering range", Level({"Follower@60:6.5"}), "unreachable"},
      {"off the end of the track", Level({"ExtraPoint@320:0"}), "beyond its ends"},
      {"two objects in one place", Level({"Follower@60:1", "ExtraPoint@60.5:1.4"}), "overlaps"},
      {"a wall through a pickup", Level({"HoneyWall@80:0", "Follower@80:2"}), "overlaps"},
      {"no bonus spline", Level({}, false), "missing bonus spline"},
      {"a bonus spline that starts elsewhere", Level({}, true, 10.0f, "[20, 0, 300]"), "away from the end of the track"},
      {"too short", Level({}, true, 30.0f), "lasts 10.0 s"},
      {"too long", Level({}, true, 5.0f), "lasts 60.0 s"},
      {"crowding the first seconds", Level({"Follower@12:0"}), "first 2.5 s"},
      {"a track that loops back over itself",
       Level({}, true, 10.0f, "[0, 0, 0]", "[[0,0,0], [0,0,100], [40,0,130], [60,0,80], [20,0,40], [-30,0,60], [-30,0,90]]"),
       "runs over itself"},
      {"a row of knock-backs across the track", Level({"KnockBack@100:-3", "KnockBack@100:0", "KnockBack@101:3"}),
       "cannot be avoided"},
  };
  for (const Case& c : cases) {
    LevelReport r = Check(c.level);
    // Looks for the named fault only, since a level broken in one way may be reported for another
    // as well.
    EXPECT_TRUE(Mentions(r, c.expected)) << c.what << ":\n" << Problems(r);
  }
}

// The second layout has its obstacles on opposite sides but ten units apart along the track, so
// they must not be taken together as one row.
TEST_F(ValidatorFixture, KnockBacksWithAGapTheBeeFitsThrough_AreAvoidable) {
  // Gates as the levels use them: a gap of about two units between two obstacles, or
  // obstacles on one side only.
  for (auto objects : std::vector<std::vector<std::string>>{{"KnockBack@100:-4", "KnockBack@100:-1.3", "KnockBack@100:4"},
                                                             {"KnockBack@100:1.5", "KnockBack@110:-1.5"},
                                                             {"KnockBack@100:0"}}) {
    LevelReport r = Check(Level(objects));
    // Only the avoidability message is ruled out here; other problems in these layouts would not
    // fail the test.
    EXPECT_FALSE(Mentions(r, "cannot be avoided")) << Problems(r);
  }
}

TEST_F(ValidatorFixture, BrokenOrMissingLevels_AreReportedNotThrown) {
  // Goes through the resource lookup instead of Check(), because the case is a level that cannot
  // be found. The report must still carry its name, so that a run over many levels says which one
  // failed.
  LevelReport missing = LevelValidator().CheckResource("Levels/MainLevels/NoSuchLevel");
  EXPECT_FALSE(missing.ok());
  EXPECT_NE(FormatReport(missing).find("NoSuchLevel"), std::string::npos);

  // This text parses without trouble, so the fault has to come from the validator and not from the
  // parser.
  auto level = engine::Template::ParseText(R"({"name": "Empty"})", "Empty.json");
  LevelReport empty = LevelValidator().Check(*level, "Empty");
  EXPECT_TRUE(Mentions(empty, "has no player"));
}

TEST_F(ValidatorFixture, AbsurdNumbers_AreRefusedWithAMessage_BeforeAnythingIsMeasured) {
  // Works on its own copy and changes the first occurrence only. The part must be present: find
  // would otherwise return npos and replace would throw.
  auto with = [](std::string from, const std::string& part, const std::string& replacement) {
    from.replace(from.find(part), part.size(), replacement);
    return from;
  };
  const std::string base = Level({"Follower@60:-3"});
  // The component's text after its opening brace. Replacing it with a ribbon, a closing brace, a
  // new opening brace and this same text puts a whole component in front of the spline and leaves
  // the JSON valid.
  const std::string track = R"("type": "SplineComputer", )";
  struct Case {
    std::string level;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {with(base, track, R"("type": "TrackRibbon", "width": 1e30}, {)" + track), "TrackRibbon width 1e+30"},
      {with(base, track, R"("type": "TrackRibbon", "width": 0}, {)" + track), "TrackRibbon width 0"},
      {with(base, R"({"name": "Track", )", R"({"name": "Track", "scale": [1, 1e20, 1], )"), "is beyond 1000"},
      {with(base, "[[0,0,0], [0,0,150], [0,0,300]]", "[[0,0,0], [0,0,0]]"), "fewer than two distinct points"},
      {with(base, R"("offset": [-3)", R"("offset": [1e9)"), "TrackPlacement offset is beyond"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    LevelReport r = Check(cases[i].level);
    // The cases have no descriptions, so a failure is labelled with the index in the table.
    EXPECT_TRUE(Mentions(r, cases[i].expected)) << i << ":\n" << Problems(r);
  }
  // A percent beyond reason: the placement itself would clamp it, the validator names it.
  LevelReport far = Check(Level({"Follower@3e31:0"}));
  EXPECT_FALSE(far.ok());
  // Distance 3e31 becomes a percent of 1e29. Either wording is accepted, as the point is that the
  // number is named at all and not quietly clamped onto the track.
  EXPECT_TRUE(Mentions(far, "beyond its ends") || Mentions(far, "percent")) << Problems(far);
}

// The sound data is game data the game refuses at boot: the validator says the same line.
TEST(ValidatorSounds, TheShippedSoundsPass_BrokenOnesAreNamedByFileAndField) {
  // An empty result means no fault. It is checked before the root is moved, so it speaks of the
  // shipped file.
  EXPECT_EQ(CheckSoundData(), "");
  const auto shipped = engine::Resources::Find("Audio/Sounds", ".json");
  ASSERT_TRUE(shipped);
  // The shipped text is the starting point, so the one field changed below is the only difference
  // from data that passes. The read is limited to 1 << 20 = 1048576 bytes.
  std::string text = *engine::ReadFileBounded(*shipped, 1 << 20);
  const std::filesystem::path assets =
      std::filesystem::temp_directory_path() / ("beeline_validator_sounds_" + std::to_string(::getpid()));
  // The folder must exist before the stream opens its file, because an ofstream does not create
  // directories. The process id in its name keeps test processes running at once apart.
  std::filesystem::create_directories(assets / "Audio");
  // 19 is the length of the text being replaced, so the two must change together, and the shipped
  // file must hold exactly that text. 1e400 is valid JSON but beyond the largest double, about
  // 1.8e308.
  text.replace(text.find("\"sampleRate\": 44100"), 19, "\"sampleRate\": 1e400");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read back.
  std::ofstream(assets / "Audio" / "Sounds.json") << text;
  engine::Resources::SetRoot(assets);
  const std::string broken = CheckSoundData();
  // The root is set back before the folder is deleted, so nothing is looked up under a path that
  // is gone.
  engine::Resources::SetRoot({});
  std::filesystem::remove_all(assets);
  EXPECT_NE(broken.find("Sounds.json: (root): field \"sampleRate\": the number 1e400 is too large"), std::string::npos)
      << broken;
}

TEST(WorldsCheck, TheShippedWorlds_FitTheMainLevels_SixEachInTheirOrder_AndFaultsAreNamed) {
  namespace fs = std::filesystem;
  const std::vector<std::string> shipped = LevelValidator::ShippedLevels();
  EXPECT_EQ(CheckWorlds(shipped), "");
  // Worlds of their own, in a folder of their own, against a list of twelve main levels.
  std::vector<std::string> main;
  // Pads to two digits, giving Level01 up to Level12, the same form that write uses below, so the
  // names can be matched.
  for (int i = 1; i <= 12; ++i) main.push_back("Levels/MainLevels/Level" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  const fs::path root = fs::temp_directory_path() / ("beeline_worlds_check_" + std::to_string(::getpid()));
  // Writes a world whose other fields are fixed, leaving its name, order and level list as the
  // only things a case varies. The levels are written in the order given, which the swapped case
  // depends on. The Worlds folder must already exist.
  auto write = [&](const std::string& name, int order, std::vector<int> levels) {
    std::string list;
    for (int l : levels) list += std::string(list.empty() ? "" : ", ") + "\"Level" + (l < 10 ? "0" : "") + std::to_string(l) + "\"";
    std::ofstream(root / "Worlds" / (name + ".json"))
        << R"({"name": ")" << name << R"(", "order": )" << order << R"(, "levels": [)" << list << R"(],
        "sky": {"top": "#6EC6F5", "horizon": "#E9F7FF"}, "fog": {"start": 40, "end": 110},
        "ground": "#8ED16F", "groundPatch": "#79BE5C", "ribbon": "#FFF1D0", "ribbonEdge": "#F2C46B",
        "light": {"color": "#FFF3DC", "intensity": 1, "ambient": 0.45},
        "dressing": {"density": 1, "kinds": ["Clover"], "colors": ["#FFFFFF"]}})";
  };
  struct Case {
    const char* what;
    std::vector<int> first, second;
    const char* expected;  // "" for sound worlds
  };
  // In the swapped case world A lists 7 in its sixth place, where the running order wants 6, so
  // the message names both. The five and seven case keeps the order intact, and only the counts
  // are wrong.
  const std::vector<Case> cases = {
      {"six and six in order", {1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}, ""},
      {"two levels swapped across worlds", {1, 2, 3, 4, 5, 7}, {6, 8, 9, 10, 11, 12}, "A.json: field \"levels\": Level07 is out of the main levels' order (expected Level06)"},
      {"five and seven", {1, 2, 3, 4, 5}, {6, 7, 8, 9, 10, 11, 12}, "B.json: field \"levels\": 7 levels, not six"},
      {"a level in no world", {1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11}, "no world lists Level12"},
      {"a level that is not shipped", {1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12, 13}, "no main level is named Level13"},
  };
  for (const Case& c : cases) {
    // Starts each case from an empty folder, so no world file from the case before can be read
    // again.
    fs::remove_all(root);
    fs::create_directories(root / "Worlds");
    write("A", 1, c.first);
    write("B", 2, c.second);
    engine::Resources::SetRoot(root);
    const std::string report = CheckWorlds(main);
    engine::Resources::SetRoot({});
    // Soundness needs its own branch: searching for an empty string succeeds in every report, so
    // find alone would accept any fault.
    if (std::string(c.expected).empty())
      EXPECT_EQ(report, "") << c.what;
    else
      EXPECT_NE(report.find(c.expected), std::string::npos) << c.what << ": " << report;
  }
  // A level laid out for one world but listed by another: named with both.
  fs::remove_all(root);
  fs::create_directories(root / "Worlds");
  fs::create_directories(root / "Levels" / "MainLevels");
  write("A", 1, {1, 2, 3, 4, 5, 6});
  write("B", 2, {7, 8, 9, 10, 11, 12});
  // World A lists levels 1 to 6, so Level01 recorded for A agrees and Level02 recorded for B does
  // not. The other ten level files are never written, and the mismatch must be found without them.
  for (const char* world : {"A", "B"})
    std::ofstream(root / "Levels" / "MainLevels" / (std::string("Level0") + (world[0] == 'A' ? "1" : "2") + ".json"))
        << R"({"name": "L", "components": [{"type": "LevelOrigin", "generator": "level_gen", "seed": 1, "world": ")" << world
        << R"("}]})";
  engine::Resources::SetRoot(root);
  const std::string named = CheckWorlds(main);
  engine::Resources::SetRoot({});
  // The level that agrees must not appear in the report at all, which shows that the check
  // compares the two names and does not complain of every recorded world.
  EXPECT_EQ(named.find("Level01"), std::string::npos) << named;
  EXPECT_NE(named.find("Levels/MainLevels/Level02.json: LevelOrigin: field \"world\": B, but Worlds/A.json lists it"), std::string::npos)
      << named;
  fs::remove_all(root);
}

TEST_F(ValidatorFixture, ASlidingKnockBack_IsCheckedOverTheWholeWidthItSweeps) {
  // Each level would pass with standing knock-backs in the sliders' places: only the sweep
  // closes the gap, reaches the pickup or leaves the steering range.
  struct Case {
    const char* what;
    std::vector<std::string> objects;
    const char* expected;  // nullptr: no problem
  };
  const std::vector<Case> cases = {
      {"alone in the middle, followers in the outer lanes",
       {"SlidingKnockBack@100:0", "Follower@100:-3.3", "Follower@100:3.3"}, nullptr},
      {"sweeping across the only gap", {"KnockBack@100:-3.4", "SlidingKnockBack@100:0", "KnockBack@100:3.4"}, "cannot be avoided"},
      {"sweeping through a follower", {"SlidingKnockBack@100:0", "Follower@100:2.0"}, "overlaps"},
  };
  for (const Case& c : cases) {
    LevelReport r = Check(Level(c.objects));
    ExpectReport(r, c.what, c.expected);
    // The same layout is checked again with the first seven characters, "Sliding", cut from the
    // kind, so "SlidingKnockBack@100:0" becomes "KnockBack@100:0". This must pass in every case,
    // which pins the fault on the sweep and not on the positions.
    std::vector<std::string> standing = c.objects;
    for (std::string& o : standing)
      if (o.rfind("Sliding", 0) == 0) o = o.substr(7);
    EXPECT_TRUE(Check(Level(standing)).ok()) << c.what << " with a standing knock-back:\n" << Problems(Check(Level(standing)));
  }

  // A sweep, period or phase that is not a number is named, not slid by.
  std::string broken = Level({"SlidingKnockBack@100:0"});
  const std::string prefab = R"("prefab": "Prefabs/Track/SlidingKnockBack", )";
  // Adds the overrides straight after the prefab field and keeps the rest of the object, so its
  // placement stays as Level() wrote it.
  broken.replace(broken.find(prefab), prefab.size(),
                 prefab + R"("overrides": {"": {"ISlidingKnockback": {"Period": 0}}}, )");
  EXPECT_TRUE(Mentions(Check(broken), "slides with a broken sweep, period or phase")) << Problems(Check(broken));
}

TEST_F(ValidatorFixture, AWindLane_IsCheckedForItsNumbers_ItsStretch_AndWhatItBlowsOver) {
  // The prefab's lane runs 16 units from its place.
  auto lane = [](double at, const char* overrides = nullptr) {
    // The distance comes out as "100.000000", which Level() reads back as a number. Overrides
    // follow after a bar, which level below cuts off before Level() sees the string.
    std::string o = "WindLane@" + std::to_string(at) + ":0";
    return overrides ? o + "|" + overrides : o;
  };
  // Builds the level from the plain placements first, then walks the finished text and gives each
  // lane the overrides that stood after its bar.
  auto level = [](const std::vector<std::string>& objects) {
    std::vector<std::string> plain;
    std::vector<std::pair<std::size_t, std::string>> numbers;
    for (const std::string& o : objects) {
      const auto bar = o.find('|');
      // Without a bar the position is npos, and substr then takes the whole string. Both lists get
      // one entry for each object, so an index means the same object in both.
      plain.push_back(o.substr(0, bar));
      numbers.push_back({bar, bar == std::string::npos ? "" : o.substr(bar + 1)});
    }
    std::string text = Level(plain);
    const std::string prefab = R"("prefab": "Prefabs/Track/WindLane", )";
    std::size_t from = 0;
    for (const auto& n : numbers) {
      // The address difference is the index of n, as a vector stores its elements side by side.
      // Objects that are not lanes are skipped, since they have no matching prefab text to search
      // for.
      if (plain[&n - &numbers[0]].rfind("WindLane", 0) != 0) continue;
      from = text.find(prefab, from);
      if (!n.second.empty()) text.replace(from, prefab.size(), prefab + R"("overrides": {"": {"WindLane": {)" + n.second + "}}}, ");
      // Moves past this lane so that the next search finds the following one. Without it, two
      // lanes would both resolve to the first.
      from += prefab.size();
    }
    return text;
  };
  struct Case {
    const char* what;
    std::vector<std::string> objects;
    const char* expected;  // nullptr: no problem
  };
  // At 16 units a lane at 100 ends at 116: one starting at 110 lies over it and one at 120 does
  // not, and a knock-back at 125 is clear while one at 108 is inside. A lane at 290 would end at
  // 306, past the 300-unit track.
  const std::vector<Case> cases = {
      {"a lane with its followers", {lane(100), "Follower@104:0", "Follower@110:-1.5"}, nullptr},
      {"a lane blowing left, long", {lane(100, R"("Strength": -3.5, "Length": 60)")}, nullptr},
      {"a strength just beyond the most", {lane(100, R"("Strength": -6.5)")}, "broken numbers"},
      {"a strength no player holds against", {lane(100, R"("Strength": 40)")}, "broken numbers"},
      {"a length of none", {lane(100, R"("Length": 0)")}, "broken numbers"},
      {"a length below none", {lane(100, R"("Length": -8)")}, "broken numbers"},
      {"past the end of the track", {lane(290)}, "past the end of the track"},
      {"in the empty start", {lane(10)}, "kept empty"},
      {"two lanes over each other", {lane(100), lane(110)}, "blows over"},
      {"two lanes one after the other", {lane(100), lane(120)}, nullptr},
      {"a knock-back inside", {lane(100), "KnockBack@108:2"}, "a knock-back the wind may carry the bee into"},
      {"a knock-back just after it", {lane(100), "KnockBack@125:2"}, nullptr},
  };
  for (const Case& c : cases) {
    const LevelReport r = Check(level(c.objects));
    ExpectReport(r, c.what, c.expected);
  }
}

// A gate is two knock-backs and a coin line: each is checked as its kind is (reach,
// overlaps, the gap rule), and the gate as a whole must leave the bee a gap to thread
// inside the steering range and score a sane bonus.
TEST_F(ValidatorFixture, AGate_IsCheckedAsItsPostsAndCoins_AndForAGapTheBeeThreads) {
  // Takes whole fields and not only overrides, because one case changes the gate's scale. The
  // fields must end in a comma and a space, as the components follow directly. Only the first gate
  // in the text is changed.
  const auto withPrefabFields = [](std::string level, const std::string& fields) {
    const std::string prefab = R"("prefab": "Prefabs/Track/Gate", )";
    return level.replace(level.find(prefab), prefab.size(), prefab + fields);
  };
  struct Case {
    const char* what;
    std::string level;
    const char* expected;  // nullptr: no problem
  };
  // The first two cases must give no problem at all, so a gate's own posts and coins may not be
  // reported against each other.
  const std::vector<Case> cases = {
      {"in the middle, followers in its lane behind it", Level({"Gate@100:0", "Follower@107:0", "Follower@111.5:0"}), nullptr},
      {"off the middle", Level({"Gate@100:0.75"}), nullptr},
      {"a follower on a post", Level({"Gate@100:0", "Follower@100:2.25"}), "overlaps"},
      {"its gap beyond the steering range", Level({"Gate@100:5"}), "outside the steering range"},
      {"squeezed until the bee no longer fits", withPrefabFields(Level({"Gate@100:0"}), R"("scale": [0.55, 1, 1], )"),
       "too narrow for the bee to thread"},
      {"a bonus of nothing", withPrefabFields(Level({"Gate@100:0"}), R"("overrides": {"": {"IGate": {"Bonus": 0}}}, )"),
       "scores a bonus of 0"},
  };
  for (const Case& c : cases) {
    LevelReport r = Check(c.level);
    ExpectReport(r, c.what, c.expected);
  }
}

// A ring must let the bee through its middle from somewhere in the steering range, which
// its collider's reach alone does not show; and its numbers must be numbers.
TEST_F(ValidatorFixture, ARing_MustHaveAMiddleTheBeeCanFlyThrough) {
  // Wraps the given fields in the ring's overrides, so the cases below pass bare field text
  // without a trailing comma.
  const auto withRing = [](std::string level, const std::string& fields) {
    const std::string prefab = R"("prefab": "Prefabs/Track/BoostRing", )";
    return level.replace(level.find(prefab), prefab.size(), prefab + R"("overrides": {"": {"IBoostRing": {)" + fields + "}}}, ");
  };
  struct Case {
    const char* what;
    std::string level;
    const char* expected;
  };
  // Offset 3 must pass and 5.3 must not, which brackets the limit across the track; the height
  // case puts the middle out of reach with the ring still centred.
  const std::vector<Case> cases = {
      {"in the middle, followers behind it", Level({"BoostRing@100:0", "Follower@106:0"}), nullptr},
      {"in an outer lane", Level({"BoostRing@100:3"}), nullptr},
      {"too far aside, its rim still in reach", Level({"BoostRing@100:5.3"}), "out of the bee's reach"},
      {"raised over the bee", withRing(Level({"BoostRing@100:0"}), R"("Height": 3.5)"), "out of the bee's reach"},
      {"an inner radius of nothing", withRing(Level({"BoostRing@100:0"}), R"("InnerRadius": 0)"), "broken inner radius"},
      {"a follower inside it", Level({"BoostRing@100:0", "Follower@100:0"}), "overlaps"},
  };
  for (const Case& c : cases) {
    LevelReport r = Check(c.level);
    ExpectReport(r, c.what, c.expected);
  }
}
