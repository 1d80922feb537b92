// The replacement operator new of this test program (once per program).
#include "tests/engine/core/heap_count.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/application.h"
#include "engine/services/event_store.h"
#include "engine/services/local_sdks.h"
#include "engine/services/sqlite_heap.h"
#include "store_folder.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
// Before any test of this program touches SQLite, as the game's store does before its first
// open.
const bool g_heapInstalled = SqliteHeap::Install();

// Its data folder is the test's own.
struct StoreHeap : store_test::StoreFolder {
  void SetUp() override {
    StoreFolder::SetUp();
    Application::SetPersistentDataPath(dir);
  }
  // Everything the heap gives: C++'s and SQLite's blocks.
  static long long Taken() { return heap_count::Allocations() + SqliteHeap::SystemAllocations(); }
};
}  // namespace

TEST(SqliteHeap, EachRequestIsServedFromAClassThatHoldsIt_NeverAHalfLarger) {
  const struct {
    std::size_t asked, capacity;
  } cases[] = {{1, 16},       {16, 16},       {17, 24},       {24, 24},       {25, 32},
               {33, 48},      {4096, 4096},   {4097, 6144},   {4360, 6144},   {6145, 8192},
               {49152, 49152}, {49153, 65536}, {65536, 65536}, {65537, 65537}};
  for (const auto& c : cases) {
    EXPECT_EQ(SqliteHeap::ClassCapacity(c.asked), c.capacity) << c.asked;
    EXPECT_LT(static_cast<double>(SqliteHeap::ClassCapacity(c.asked)), 1.5 * static_cast<double>(c.asked) + 16) << c.asked;
  }
}

// A level records its start and its end inside its frames. After the store's first level,
// each further one takes nothing from the heap, C++'s or SQLite's, and the events are all
// there, whole, in order.
TEST_F(StoreHeap, ALevelsStartAndEnd_AfterTheFirstLevel_TakeNothingFromTheHeap) {
  ASSERT_TRUE(g_heapInstalled) << "SQLite was in use before the test program's first line";
  IAnalyticsSdk& analytics = Services::Analytics();
  analytics.Initialize();
  const auto level = [&](int n) {
    analytics.AddProgressionEvent(ProgressionStatus::Start, n < 10 ? "stage5" : "stage12", "Level06");
    analytics.AddProgressionEvent(ProgressionStatus::Complete, n < 10 ? "stage5" : "stage12", "Level06");
  };
  level(0);
  std::vector<long long> taken;
  // Forty levels: past several of the store's size checks (one in 16 records) and pages
  // of the events table filling up.
  for (int n = 1; n <= 40; ++n) {
    const long long before = Taken();
    level(n);
    taken.push_back(Taken() - before);
  }
  EXPECT_EQ(taken, std::vector<long long>(40, 0));
  const auto events = EventStore::Shared().ReadAll();
  ASSERT_EQ(events.size(), 2u + 82u);  // analytics_initialize, 41 levels of two
  for (std::size_t i = 2; i < events.size(); ++i) {
    EXPECT_EQ(events[i].kind, "progression");
    EXPECT_EQ(events[i].sequence, events[i - 1].sequence + 1);
    EXPECT_EQ(events[i].data["status"], i % 2 == 0 ? "Start" : "Complete");
    EXPECT_EQ(events[i].data["level"], "Level06");
  }
}

// The progression event's data written as text is what the JSON writer gives for the same
// object, whatever the names hold: quotes, backslashes, control characters, other scripts,
// bytes that are not UTF-8.
TEST_F(StoreHeap, AProgressionEventsText_IsTheJsonWritersText_WhateverTheNamesHold) {
  const std::string names[] = {"Level06", "Tutorial01", "a \"quoted\" level", "back\\slash", "tab\there",
                               "new\nline", "Niveau \xc3\xa9t\xc3\xa9", "\xff\xfe not UTF-8", "", "/slash/"};
  IAnalyticsSdk& analytics = Services::Analytics();
  analytics.Initialize();
  for (const std::string& name : names) analytics.AddProgressionEvent(ProgressionStatus::Fail, "stage3", name);
  const auto events = EventStore::Shared().ReadAll();
  ASSERT_EQ(events.size(), 2u + std::size(names));
  for (std::size_t i = 0; i < std::size(names); ++i) {
    const nlohmann::json expected = {{"status", "Fail"}, {"progression", "stage3"}, {"level", names[i]}};
    const EventStore::Event& e = events[2 + i];
    EXPECT_FALSE(e.rawData.has_value()) << names[i];
    EXPECT_EQ(e.data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
              expected.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
        << names[i];
  }
}

// What an observer (the headless program's trace) is handed for an event recorded as text
// is the event as stored.
TEST_F(StoreHeap, AnObserver_IsHandedTheEventAsStored_WhenItWasRecordedAsText) {
  EventStore& store = EventStore::Shared();
  std::vector<EventStore::Event> seen;
  store.SetObserver([&](const EventStore::Event& e) { seen.push_back(e); });
  ASSERT_TRUE(store.RecordText("progression", R"({"level":"Level01","progression":"stage0","status":"Start"})"));
  store.SetObserver(nullptr);
  const auto events = store.ReadAll();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].kind, "progression");
  EXPECT_EQ(seen[0].sequence, events.back().sequence);
  EXPECT_EQ(seen[0].data, events.back().data);
  EXPECT_EQ(seen[0].data["level"], "Level01");
}

// The shared store follows the data folder: a new folder opens its own store, the same one
// named again keeps the store (and its session) open.
TEST_F(StoreHeap, TheSharedStore_FollowsTheDataFolder_AndStaysOpenWhileItIsTheSame) {
  EventStore* first = &EventStore::Shared();
  const std::int64_t session = first->session();
  Application::SetPersistentDataPath(dir);
  EXPECT_EQ(&EventStore::Shared(), first);
  EXPECT_EQ(EventStore::Shared().session(), session);
  Application::SetPersistentDataPath(dir / "other");
  ASSERT_TRUE(EventStore::Shared().Record("probe", nlohmann::json::object()));
  EXPECT_TRUE(fs::exists(dir / "other" / "analytics.db"));
  Application::SetPersistentDataPath(dir);
  ASSERT_TRUE(EventStore::Shared().Record("probe", nlohmann::json::object()));
  EXPECT_EQ(EventStore::Shared().ReadAll().back().kind, "probe");
}
