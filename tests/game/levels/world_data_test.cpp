/*
 * Checks how a world file is turned into a WorldData, how several of them are joined into a
 * WorldList, and what the shipped set holds. The cases start from one sound JSON object, change a
 * copy, dump it to text and parse that text under a file name, so the text reader itself is
 * exercised. Broken input is expected to throw engine::DataError, whose message is compared as
 * text. Rules within one file are checked through Parse, while rules between worlds need From or
 * CheckCovers.
 */
#include "game/levels/world_data.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/field_codec.h"
#include "engine/platform/resources.h"

using Base::WorldData;
using Base::WorldList;

namespace {
// A sound world file, for the cases to break one field at a time.
nlohmann::json Valid() {
  return nlohmann::json::parse(R"({
    "name": "Test", "order": 1, "levels": ["Level01", "Level02"],
    "sky": {"top": "#6EC6F5", "horizon": "#E9F7FF"}, "fog": {"start": 40, "end": 110},
    "ground": "#8ED16F", "groundPatch": "#79BE5C", "ribbon": "#FFF1D0", "ribbonEdge": "#F2C46B",
    "light": {"color": "#FFF3DC", "intensity": 1, "ambient": 0.45},
    "dressing": {"density": 2, "kinds": ["Clover", "Bush"], "colors": ["#FFFFFF"]}})");
}

// The name is passed beside the text, and the broken-file cases look for this default in the error
// message.
WorldData Parse(const nlohmann::json& j, const std::string& file = "Worlds/Test.json") {
  return WorldList::Parse(j.dump(), file);
}

// Derives the file name from the world's name, so a message can be tied to one world of several:
// Named("B", ...) is reported as Worlds/B.json.
WorldData Named(const std::string& name, int order, std::vector<std::string> levels) {
  nlohmann::json j = Valid();
  j["name"] = name;
  j["order"] = order;
  j["levels"] = levels;
  return Parse(j, "Worlds/" + name + ".json");
}

// Catches DataError alone; another exception type escapes and fails the test that called this.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const engine::DataError& e) {
    return e.what();
  }
  // No throw gives an empty text, in which a search for a field name finds nothing, so a case that
  // wrongly parses fails too.
  return "";
}
}  // namespace

TEST(WorldData, ShippedWorlds_FiveOfSixLevelsInTheMainOrder_TheFirstWearingTodaysMeadow) {
  const WorldList worlds = WorldList::Load();
  ASSERT_EQ(worlds.worlds().size(), 5u);
  std::vector<std::string> main;
  // Keeps what follows the last slash. Without a slash, rfind gives npos, and npos + 1 wraps to 0,
  // which keeps the whole path.
  for (const std::string& path : engine::Resources::List("Levels/MainLevels/", ".json"))
    main.push_back(path.substr(path.rfind('/') + 1));
  // Five worlds of six levels make 30. The index arithmetic below depends on this count and on
  // List returning the levels in their main order.
  ASSERT_EQ(main.size(), 30u);
  EXPECT_NO_THROW(worlds.CheckCovers(main));
  for (std::size_t i = 0; i < main.size(); ++i) {
    const WorldData* w = worlds.ForLevel(main[i]);
    // Stops here on null, since the next line reads through the pointer.
    ASSERT_NE(w, nullptr) << main[i];
    // Integer division groups the levels by six: indexes 0 to 5 give order 1, index 6 gives 2, and
    // index 29 gives 29 / 6 + 1 = 5.
    EXPECT_EQ(w->order, static_cast<int>(i / 6) + 1) << main[i];
  }
  // The tutorials wear the first world, which keeps the game's palette.
  const WorldData& meadow = *worlds.first();
  EXPECT_EQ(meadow.name, "Meadow");
  glm::vec4 c;
  // The first pair is spelled out because it sets the element type of the list; the bare braces
  // after it convert to that type.
  for (auto [have, hex] : {std::pair{meadow.skyTop, "#6EC6F5"}, {meadow.skyHorizon, "#E9F7FF"}, {meadow.ground, "#8ED16F"},
                           {meadow.ribbon, "#FFF1D0"}, {meadow.ribbonEdge, "#F2C46B"}}) {
    // c has no value until a colour parses, so a failure must stop the test before the comparison,
    // which is exact and has no tolerance.
    ASSERT_TRUE(engine::detail::ParseHexColour(hex, c));
    EXPECT_EQ(have, c) << hex;
  }
  EXPECT_FALSE(meadow.music) << "the meadow plays the game's own loop";
  // Each world after the first brings one new track object, kept by every world after it.
  for (const WorldData& w : worlds.worlds()) {
    // Comparing with a bool checks both directions: the world of order 3 must bring
    // SlidingKnockBack and WindLane, and must not bring Gate or BoostRing.
    EXPECT_EQ(w.Brings("SlidingKnockBack"), w.order >= 2) << w.name;
    EXPECT_EQ(w.Brings("WindLane"), w.order >= 3) << w.name;
    EXPECT_EQ(w.Brings("Gate"), w.order >= 4) << w.name;
    EXPECT_EQ(w.Brings("BoostRing"), w.order >= 5) << w.name;
  }
  // Every other world is heard: a loop of its own, in its own key or tempo.
  for (std::size_t i = 1; i < worlds.worlds().size(); ++i) {
    const WorldData& w = worlds.worlds()[i];
    // Must stop on failure, because music is dereferenced below, both for this world and later as
    // an earlier one.
    ASSERT_TRUE(w.music) << w.name;
    // Compares with earlier worlds, so a pair is checked once. It starts at 1 because world 0 has
    // no music to read.
    for (std::size_t j = 1; j < i; ++j)
      EXPECT_TRUE(w.music->root != worlds.worlds()[j].music->root || w.music->bpm != worlds.worlds()[j].music->bpm)
          << w.name << " sounds as " << worlds.worlds()[j].name;
  }
}

TEST(WorldData, BrokenFile_OneLineNamingTheFileAndTheField) {
  struct Case {
    const char* what;
    std::function<void(nlohmann::json&)> breakIt;
    // Text the message must contain. The quotes are part of it, so "ground" cannot be satisfied by
    // "groundPatch", and nested fields are given by their full path.
    const char* field;
  };
  // Where two values disagree, the case fixes which one is blamed: an end of 10 against the sound
  // start of 40 is reported at fog.end, and a repeated level at its second place, levels[1].
  // Absent fields also expect the word "missing", which separates them from fields with a bad
  // value.
  const std::vector<Case> cases = {
      {"not an object", [](nlohmann::json& j) { j = nlohmann::json::array(); }, "not a JSON object"},
      {"no sky top", [](nlohmann::json& j) { j["sky"].erase("top"); }, "\"sky.top\": missing"},
      {"a colour that is not one", [](nlohmann::json& j) { j["ground"] = "green"; }, "\"ground\""},
      {"fog ending before it starts", [](nlohmann::json& j) { j["fog"]["end"] = 10; }, "\"fog.end\""},
      {"fog out of reason", [](nlohmann::json& j) { j["fog"]["start"] = -5; }, "\"fog.start\""},
      {"a misspelt field", [](nlohmann::json& j) { j["grund"] = "#FFFFFF"; }, "\"grund\""},
      {"an unknown light field", [](nlohmann::json& j) { j["light"]["shadow"] = 1; }, "\"light.shadow\""},
      {"an ambient beyond one", [](nlohmann::json& j) { j["light"]["ambient"] = 3; }, "\"light.ambient\""},
      {"a prop kind the game lacks", [](nlohmann::json& j) { j["dressing"]["kinds"][1] = "Windmill"; }, "\"dressing.kinds[1]\""},
      {"no accent colours", [](nlohmann::json& j) { j["dressing"]["colors"] = nlohmann::json::array(); }, "\"dressing.colors\""},
      {"a level listed twice", [](nlohmann::json& j) { j["levels"][1] = "Level01"; }, "\"levels[1]\""},
      {"no order", [](nlohmann::json& j) { j.erase("order"); }, "\"order\": missing"},
      {"an order of zero", [](nlohmann::json& j) { j["order"] = 0; }, "\"order\""},
      {"air of no colour", [](nlohmann::json& j) { j["air"] = {{"color", 3}, {"size", 0.1}, {"rate", 5}, {"speed", 1}, {"gravity", 0}, {"lifetime", 5}}; }, "\"air.color\""},
      {"air without a lifetime", [](nlohmann::json& j) { j["air"] = {{"color", "#FFFFFF"}, {"size", 0.1}, {"rate", 5}, {"speed", 1}, {"gravity", 0}}; }, "\"air.lifetime\": missing"},
      {"a track object no world can bring", [](nlohmann::json& j) { j["trackObjects"] = {"SlidingKnockBack", "Windmill"}; }, "\"trackObjects[1]\""},
      {"a track object listed twice", [](nlohmann::json& j) { j["trackObjects"] = {"SlidingKnockBack", "SlidingKnockBack"}; }, "\"trackObjects[1]\""},
      {"track objects not a list", [](nlohmann::json& j) { j["trackObjects"] = "SlidingKnockBack"; }, "\"trackObjects\""},
      {"music without tracks", [](nlohmann::json& j) { j["music"] = {{"bpm", 90}}; }, "\"music\""},
      {"music out of range", [](nlohmann::json& j) { j["music"] = {{"bpm", -4}, {"tracks", {{{"notes", {0}}}}}}; }, "\"music\""},
  };
  // The unbroken object must parse, or the failures below could come from the shared base instead
  // of the changed field.
  EXPECT_NO_THROW(Parse(Valid()));
  nlohmann::json bringing = Valid();
  bringing["trackObjects"] = {"SlidingKnockBack"};
  EXPECT_TRUE(Parse(bringing).Brings("SlidingKnockBack"));
  EXPECT_FALSE(Parse(Valid()).Brings("SlidingKnockBack"));
  nlohmann::json windy = Valid();
  windy["trackObjects"] = {"SlidingKnockBack", "WindLane"};
  EXPECT_TRUE(Parse(windy).Brings("WindLane"));
  // bringing still lists SlidingKnockBack alone here; its list is replaced just below.
  EXPECT_FALSE(Parse(bringing).Brings("WindLane"));
  bringing["trackObjects"] = {"SlidingKnockBack", "Gate", "BoostRing"};
  EXPECT_TRUE(Parse(bringing).Brings("Gate"));
  EXPECT_TRUE(Parse(bringing).Brings("BoostRing"));
  for (const Case& c : cases) {
    // A fresh copy per case keeps one break from adding to the next.
    nlohmann::json j = Valid();
    c.breakIt(j);
    const std::string error = ErrorOf([&] { Parse(j); });
    EXPECT_NE(error.find("Worlds/Test.json"), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find(c.field), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.what << ": one line";
  }
}

TEST(WorldData, TheWorldsTogether_OrderedWithoutGaps_NoLevelInTwo_EveryMainLevelInOne) {
  // The worlds are given as 2, 1 and first() must still be A, so the list goes by the order field
  // and not by the order of arrival.
  const WorldList list = WorldList::From({Named("B", 2, {"Level03"}), Named("A", 1, {"Level01", "Level02"})});
  ASSERT_EQ(list.worlds().size(), 2u);
  EXPECT_EQ(list.first()->name, "A");
  EXPECT_EQ(list.ForLevel("Level03")->name, "B");
  EXPECT_EQ(list.ForLevel("Level04"), nullptr);
  EXPECT_NO_THROW(list.CheckCovers({"Level01", "Level02", "Level03"}));

  // CheckCovers works in both directions. This is a main level that no world lists; the next check
  // is a world's level that the main list lacks.
  EXPECT_NE(ErrorOf([&] { list.CheckCovers({"Level01", "Level02", "Level03", "Level04"}); }).find("no world lists Level04"),
            std::string::npos);
  EXPECT_NE(ErrorOf([&] { list.CheckCovers({"Level01", "Level02"}); }).find("Worlds/B.json: field \"levels\": no main level is named Level03"),
            std::string::npos);
  // Orders 1 and 3 leave a gap at 2, and the file that comes after the gap is blamed.
  EXPECT_NE(ErrorOf([] { WorldList::From({Named("A", 1, {"Level01"}), Named("C", 3, {"Level02"})}); }).find("Worlds/C.json: field \"order\""),
            std::string::npos);
  // Two worlds share order 1. The text looked for names the field but no file.
  EXPECT_NE(ErrorOf([] { WorldList::From({Named("A", 1, {"Level01"}), Named("B", 1, {"Level02"})}); }).find("field \"order\""),
            std::string::npos);
  // A level claimed twice is reported against the later world, and the message also names the file
  // that already has it.
  EXPECT_NE(ErrorOf([] { WorldList::From({Named("A", 1, {"Level01"}), Named("B", 2, {"Level01"})}); })
                .find("Worlds/B.json: field \"levels\": Level01 is already in Worlds/A.json"),
            std::string::npos);
}
