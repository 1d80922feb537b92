// The replacement operator new of this test program (once per program).
#include "tests/engine/core/heap_count.h"

#include "game/save/seen_hints.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/save/save_enums.h"
#include "game/save/save_system.h"
#include "game/save/save_system_editor.h"
#include "save_test_support.h"

using namespace save_test;
using Base::SaveSystem;
using Base::SeenHints;

namespace {
struct SeenHintsTest : SaveTest {};

// Today's main save, as a build before the hints wrote it.
constexpr const char* kBeforeHints =
    R"({"SaveName":"MainSave","IsPermanent":false,"Created":true,"SaveCluster":[)"
    R"({"Name":"TutorialPlayed","Value":"1"},{"Name":"GameFinished","Value":"0"},)"
    R"({"Name":"PlayerLevel","Value":"7"},{"Name":"PreviewLevel","Value":"7"},{"Name":"PlayerCoin","Value":"42"},)"
    R"({"Name":"OwnedLooks","Value":"Classic,Meadow"},{"Name":"WornLook","Value":"Meadow"},{"Name":"LevelsWon","Value":"9"}],)"
    R"("SaveEnumLocations":""})";
}  // namespace

// A save from before the hints loads as it was, with nothing seen; a hint noted is kept
// across a restart in an entry of its own after the others, whose bytes stay as they were.
TEST_F(SeenHintsTest, AnOlderSaveLoadsAsItWas_AndAHintSeenIsKeptAcrossARestart_AfterTodaysEntries) {
  WriteBytes(SaveFilePath(), engine::SingleStringStream::Write(kBeforeHints));
  {
    GameRun run;
    EXPECT_TRUE(SeenHints::All().empty());
    EXPECT_EQ(SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::PlayerCoin), 42);
    SeenHints::MarkSeen("SlidingKnockBack");
    SeenHints::MarkSeen("SlidingKnockBack");
    for (const char* notKinds : {"", "Two,Kinds"}) SeenHints::MarkSeen(notKinds);
    SeenHints::MarkSeen("WindLane");
    EXPECT_TRUE(SeenHints::Seen("SlidingKnockBack"));
    EXPECT_FALSE(SeenHints::Seen("Wind"));
    ASSERT_TRUE(run.registry->SaveAllData());
  }
  const auto before = nlohmann::json::parse(kBeforeHints)["SaveCluster"];
  const auto after = nlohmann::json::parse(SaveFileJson())["SaveCluster"];
  ASSERT_EQ(after.size(), before.size() + 1);
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i].dump(), before[i].dump()) << i;
  EXPECT_EQ(after.back(), (nlohmann::json{{"Name", "SeenHints"}, {"Value", "SlidingKnockBack,WindLane"}}));
  GameRun next;
  EXPECT_EQ(SeenHints::All(), (std::vector<std::string>{"SlidingKnockBack", "WindLane"}));
}

// Without a save registry (a tool, a test world) nothing counts as seen and nothing is kept.
TEST_F(SeenHintsTest, WithoutASave_NothingIsSeenOrKept) {
  SeenHints::MarkSeen("SlidingKnockBack");
  EXPECT_FALSE(SeenHints::Seen("SlidingKnockBack"));
}

// A level made ready for its new kinds (at load) lets one be met in play: checking and
// marking it allocate nothing, even with the entry past a short string's room, and what
// is stored is the same as ever.
TEST_F(SeenHintsTest, KindsPreparedAtLoad_AreCheckedAndMarkedInPlayWithoutAllocating) {
  GameRun run;
  SeenHints::MarkSeen("SlidingKnockBack");
  for (const char* kind : {"WindLane", "ThreadTheGate", "WindLane", "SlidingKnockBack"}) SeenHints::Prepare(kind);
  bool seenBefore = true, seenAfter = false;
  const long long allocated = heap_count::During([&] {
    seenBefore = SeenHints::Seen("WindLane");
    SeenHints::MarkSeen("WindLane");
    SeenHints::MarkSeen("ThreadTheGate");
    seenAfter = SeenHints::Seen("ThreadTheGate");
  });
  EXPECT_EQ(allocated, 0);
  EXPECT_FALSE(seenBefore);
  EXPECT_TRUE(seenAfter);
  ASSERT_TRUE(run.registry->SaveAllData());
  const auto after = nlohmann::json::parse(SaveFileJson())["SaveCluster"];
  EXPECT_EQ(after.back(), (nlohmann::json{{"Name", "SeenHints"}, {"Value", "SlidingKnockBack,WindLane,ThreadTheGate"}}));
}
