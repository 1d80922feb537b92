/*
 * Runs the event store through its ordinary life: recording, closing, reopening, recovery after a
 * crash, dropping old sessions and replacing a damaged file. Most tests open a store on a file in
 * the test's own folder, close it by leaving a scope, and open it again to read what was kept. The
 * last one goes through the local SDKs instead and reads the shared store they write to. Opening a
 * store begins a session with its own event, so even a store nobody recorded to is not empty.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/platform/application.h"
#include "engine/platform/log.h"
#include "engine/services/event_store.h"
#include "engine/services/local_sdks.h"
#include "store_folder.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
struct StoreTest : store_test::StoreFolder {
  std::vector<std::string> Kinds(const std::vector<EventStore::Event>& events) {
    std::vector<std::string> out;
    for (auto& e : events) out.push_back(e.kind);
    return out;
  }
};
}  // namespace

TEST_F(StoreTest, EventsCarrySessionAndSequence_AndSurviveReopening) {
  {
    EventStore store(dir / "a.db");
    ASSERT_TRUE(store.ok());
    EXPECT_TRUE(store.Record("progression", {{"status", "Start"}, {"progression", "stage0"}}));
  }
  EventStore store(dir / "a.db");
  auto events = store.ReadAll();
  // The last entry comes from the reopening itself. Sequences start at 1 in each session, so the
  // recorded event is number 2, after session_start.
  EXPECT_EQ(Kinds(events), (std::vector<std::string>{"session_start", "progression", "session_end", "session_start"}));
  EXPECT_EQ(events[1].session, 1);
  EXPECT_EQ(events[1].sequence, 2);
  EXPECT_EQ(events[1].data["progression"], "stage0");
  EXPECT_EQ(events[3].session, 2);
  EXPECT_EQ(events[3].sequence, 1);
}

TEST_F(StoreTest, ASessionACrashLeftOpen_GetsItsEndAtTheNextStart) {
  // A child process records and dies without closing the store.
  pid_t child = fork();
  if (child == 0) {
    // Never deleted, so no session_end is written by the child; the one found below can only come
    // from the parent's start.
    auto* store = new EventStore(dir / "c.db");
    store->Record("progression", {{"progression", "stage3"}});
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EventStore store(dir / "c.db");
  auto events = store.ReadAll();
  ASSERT_EQ(Kinds(events), (std::vector<std::string>{"session_start", "progression", "session_end", "session_start"}));
  EXPECT_TRUE(events[2].data["recovered"].get<bool>());
  EXPECT_EQ(events[2].session, 1);
  // The added end carries on the dead session's own count: start 1, progression 2, end 3.
  EXPECT_EQ(events[2].sequence, 3);
}

TEST_F(StoreTest, TheStoreIsBounded_OldestSessionsGoFirst) {
  const std::string filler(2000, 'x');
  // Six sessions of 40 events with 2000 bytes each are 480,000 bytes against a bound of 262,144,
  // so not all of them can stay. The opening after the loop is session 7.
  for (int s = 0; s < 6; ++s) {
    EventStore store(dir / "b.db", 256 * 1024);
    for (int i = 0; i < 40; ++i) store.Record("filler", {{"pad", filler}});
  }
  EventStore store(dir / "b.db", 256 * 1024);
  EXPECT_LE(store.SizeBytes(), 256 * 1024 + 64 * 1024);
  auto events = store.ReadAll();
  ASSERT_FALSE(events.empty());
  EXPECT_GT(events.front().session, 1);        // the first sessions were dropped
  EXPECT_EQ(events.back().session, 7);         // the running one is kept
}

TEST_F(StoreTest, ADamagedFile_IsKeptAside_AndAFreshStoreStarts) {
  std::ofstream(dir / "d.db") << "this is not a database, just some text that is long enough to matter";
  EventStore store(dir / "d.db");
  ASSERT_TRUE(store.ok());
  // Nothing of the old content is taken over: the new store holds only its own first event.
  EXPECT_EQ(Kinds(store.ReadAll()), (std::vector<std::string>{"session_start"}));
  EXPECT_TRUE(fs::exists(dir / "d.db.damaged-1"));
}

TEST_F(StoreTest, LocalSdks_RecordInitialisationProgressionAdsAndActivation) {
  // Set before the SDKs are first used, so that what they record lands in the test's folder; the
  // fixture's TearDown puts the default back.
  Application::SetPersistentDataPath(dir);
  auto& analytics = Services::Analytics();
  analytics.AddProgressionEvent(ProgressionStatus::Start, "early");  // before Initialize: not sent
  analytics.Initialize();
  analytics.AddProgressionEvent(ProgressionStatus::Start, "stage0");
  analytics.AddProgressionEvent(ProgressionStatus::Complete, "stage0");
  analytics.AddAdEvent(AdAction::Show, AdType::Interstitial, "AD_NETWORK_NAME", "Interstitial");
  auto& social = Services::Social();
  bool called = false;
  social.Init([&] { called = true; });
  social.ActivateApp();
  // Checked with no frame run in between: Init has to call back without waiting for an update.
  EXPECT_TRUE(called);
  EXPECT_TRUE(social.IsInitialized());
  auto events = EventStore::Shared().ReadAll();
  // Two progressions, not three: the one sent before Initialize left no trace, which is why index
  // 3 is the Complete event.
  EXPECT_EQ(Kinds(events), (std::vector<std::string>{"session_start", "analytics_initialize", "progression", "progression",
                                                     "ad", "social_initialize", "social_activate_app"}));
  EXPECT_EQ(events[3].data["status"], "Complete");
  EXPECT_EQ(events[4].data["network"], "AD_NETWORK_NAME");
}
