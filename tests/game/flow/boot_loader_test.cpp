/*
 * Runs the boot loader's start-up against recording managers and a counting analytics SDK.
 * Activating the loader's object runs the sequence at once, and the tests then read the shared
 * strap log, the analytics counters, or the failure taken from the loader. Those records are
 * static and outlive a test, so SetUp clears them, while TearDown puts the process-wide platform,
 * log, services and data path back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/field_codec.h"
#include "engine/core/world.h"
#include "engine/platform/application.h"
#include "engine/platform/log.h"
#include "engine/platform/resources.h"
#include "engine/services/analytics_upload.h"
#include "engine/services/local_sdks.h"
#include "game/flow/boot_loader.h"
#include "game/core/central_event_system.h"

using namespace Base;

namespace {
// A manager that records its strapping and can hold the sequence with an unfinished task.
struct ProbeManager : B_M_ManagerBase {
  // One list for all probes, so it shows the order across managers and not just within one.
  static inline std::vector<std::string> log;
  std::string tag;
  // Has to be set before the loader is activated, because strapping runs inside that call.
  bool hold = false;
  bool broken = false;  // its data does not load
  std::shared_ptr<engine::detail::TaskState<void>> pending;
  engine::Task<> ManagerStrapping() override {
    log.push_back(tag + " strap");
    // The error travels in the returned task and is not thrown here; the strap is logged first, so
    // a broken manager still shows up in the log.
    if (broken) return engine::Task<>::FromException(std::make_exception_ptr(engine::DataError("Levels/X.json: X: field \"f\": bad")));
    if (!hold) return engine::Task<>::Completed();
    // The probe and the returned task share this state, which lets a test finish the strapping
    // later through pending->Complete().
    pending = std::make_shared<engine::detail::TaskState<void>>();
    return engine::Task<>(pending);
  }
  engine::Task<> ManagerDataFlush() override {
    log.push_back(tag + " flush");
    return engine::Task<>::Completed();
  }
};

// Counts its starts; a tracking request is held until the test answers it, as a phone's
// prompt waits for the player.
struct CountingAnalytics : engine::IAnalyticsSdk {
  // Static because the SDK object itself is handed over to Services; tests read the counts without
  // holding it.
  static inline int initialized = 0;
  static inline int requests = 0;
  // The last listener that asked, not owned; it is usable as long as that boot loader lives.
  static inline engine::ITrackingAuthorizationListener* asking = nullptr;
  void Initialize() override { ++initialized; }
  bool IsInitialized() const override { return initialized > 0; }
  void AddProgressionEvent(engine::ProgressionStatus, std::string_view, std::string_view) override {}
  void AddAdEvent(engine::AdAction, engine::AdType, std::string_view, std::string_view) override {}
  void RequestTrackingAuthorization(engine::ITrackingAuthorizationListener& listener) override {
    ++requests;
    asking = &listener;
  }
};

struct BootTest : ::testing::Test {
  std::filesystem::path data;
  // As a member, the world is destroyed after TearDown has run, so its objects go when the
  // services are already reset.
  engine::World world;
  void SetUp() override {
    data = std::filesystem::temp_directory_path() / ("beeline_boot_" + std::to_string(::getpid()));
    engine::Application::SetPersistentDataPath(data);
    ProbeManager::log.clear();
    CountingAnalytics::initialized = 0;
    CountingAnalytics::requests = 0;
    CountingAnalytics::asking = nullptr;
    engine::Services::SetAnalytics(std::make_unique<CountingAnalytics>());
    // Without the real game a boot ends early with an error; the empty handler swallows that
    // report in tests that do not look at it.
    engine::UnhandledErrors::SetHandler([](std::string_view) {});
  }
  void TearDown() override {
    engine::UnhandledErrors::SetHandler(nullptr);
    // The boot turns logging off as its first step, which would otherwise silence later tests.
    engine::Log::SetEnabled(true);
    engine::Services::Reset();
    engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
    engine::Application::SetPersistentDataPath({});
    std::filesystem::remove_all(data);
  }
  ProbeManager& Manager(const std::string& tag) {
    auto& m = world.CreateObject(tag).AddComponent<ProbeManager>();
    m.tag = tag;
    return m;
  }
  // The boot loader's own object, built without running its Awake, then activated.
  B_BL_BootLoader& BootLoader(std::vector<ProbeManager*> managers, bool withEditor = true) {
    auto& o = world.CreateObject("boot");
    // An active object would start the boot on AddComponent, before the list below is filled. The
    // loader is returned still inactive, and the caller activates it.
    o.SetActive(false);
    auto& b = o.AddComponent<B_BL_BootLoader>();
    for (auto* m : managers) b.Managers.emplace_back(m);
    if (withEditor) o.AddComponent<EditorInGame>();
    return b;
  }
};
}  // namespace

// The start-up after the managers needs the real game; without it the sequence ends
// right after the managers, which is what these tests look at.
TEST_F(BootTest, ManagersStrapInListOrder_AndAnUnfinishedOneHoldsTheRest) {
  auto& a = Manager("a");
  auto& b = Manager("b");
  auto& c = Manager("c");
  b.hold = true;
  auto& boot = BootLoader({&a, &b, &c});
  boot.gameObject().SetActive(true);
  // The entry for b is there because its strapping began; c is missing because b's task is still
  // open.
  EXPECT_EQ(ProbeManager::log, (std::vector<std::string>{"a strap", "b strap"}));
  EXPECT_FALSE(engine::Log::IsEnabled());  // the first step
  // A fixed count: adding or removing an event means changing this number too.
  EXPECT_EQ(B_CES_CentralEventSystem::EventsList().size(), 17u);
  // The rest of the sequence runs inside this call, so c's entry can be checked without a tick.
  b.pending->Complete();
  EXPECT_EQ(ProbeManager::log, (std::vector<std::string>{"a strap", "b strap", "c strap"}));
}

TEST_F(BootTest, DisablingTheBootLoader_FlushesEveryManagerInOrder) {
  auto& a = Manager("a");
  auto& b = Manager("b");
  auto& boot = BootLoader({&a, &b});
  boot.gameObject().SetActive(true);
  // Drops the strap entries so that the comparison below sees the flushes alone.
  ProbeManager::log.clear();
  boot.SetEnabled(false);
  EXPECT_EQ(ProbeManager::log, (std::vector<std::string>{"a flush", "b flush"}));
}

TEST_F(BootTest, AnalyticsStartsAtOnce_ExceptOnIPhone_WhereAnyTrackingAnswerStartsIt) {
  BootLoader({}).gameObject().SetActive(true);
  EXPECT_EQ(CountingAnalytics::initialized, 1);

  engine::Application::SetPlatform(engine::RuntimePlatform::IPhonePlayer);
  // The first loader has already started analytics once, so the count goes back to zero for the
  // phone.
  CountingAnalytics::initialized = 0;
  auto& phone = BootLoader({});
  phone.gameObject().SetActive(true);
  EXPECT_EQ(CountingAnalytics::initialized, 0);
  phone.OnTrackingDenied();
  EXPECT_EQ(CountingAnalytics::initialized, 1);
  phone.OnTrackingAuthorized();
  phone.OnTrackingRestricted();
  phone.OnTrackingNotDetermined();
  // Every answer calls Initialize again: one from the denial, then three more, makes 4.
  EXPECT_EQ(CountingAnalytics::initialized, 4);
}

TEST_F(BootTest, OnIPhone_TheBootLoaderAsksForTracking_AndEachOfTheFourAnswersStartsAnalytics) {
  using Listener = engine::ITrackingAuthorizationListener;
  struct Answer {
    const char* name;
    // A pointer to the interface's method, so calling it on the stored listener reaches the
    // loader's own override.
    void (Listener::*hook)();
    bool sends;  // whether the events may then leave the device
  };
  // All four answers start analytics, but just the last row lets events leave the device.
  const Answer answers[] = {{"not determined", &Listener::OnTrackingNotDetermined, false},
                            {"restricted", &Listener::OnTrackingRestricted, false},
                            {"denied", &Listener::OnTrackingDenied, false},
                            {"authorized", &Listener::OnTrackingAuthorized, true}};
  engine::Application::SetPlatform(engine::RuntimePlatform::IPhonePlayer);
  for (const Answer& a : answers) {
    SCOPED_TRACE(a.name);
    // The four rounds share one world and one set of counters, so each round starts them afresh.
    CountingAnalytics::initialized = CountingAnalytics::requests = 0;
    CountingAnalytics::asking = nullptr;
    auto& phone = BootLoader({});
    phone.gameObject().SetActive(true);
    EXPECT_EQ(CountingAnalytics::requests, 1);
    // Fatal on a mismatch, because the hook is called through this pointer further down.
    ASSERT_EQ(CountingAnalytics::asking, static_cast<Listener*>(&phone));
    EXPECT_EQ(CountingAnalytics::initialized, 0) << "not before the answer";
    EXPECT_FALSE(engine::AnalyticsUpload::Allowed()) << "nothing sent before the answer";
    (CountingAnalytics::asking->*a.hook)();
    EXPECT_EQ(CountingAnalytics::initialized, 1);
    EXPECT_EQ(engine::AnalyticsUpload::Allowed(), a.sends);
  }
  // This setting outlives the loaders, so uploads are left allowed whichever answer stands last in
  // the table.
  engine::AnalyticsUpload::SetTrackingAllowed(true);
  // Elsewhere nobody is asked.
  engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
  CountingAnalytics::requests = 0;
  BootLoader({}).gameObject().SetActive(true);
  EXPECT_EQ(CountingAnalytics::requests, 0);
}

TEST_F(BootTest, OnIPhone_TheLocalAnalyticsSdkAnswersThePrompt_AndIsStartedByTheBoot) {
  engine::Services::Reset();  // the local SDKs, as the desktop build ships them
  engine::Application::SetPlatform(engine::RuntimePlatform::IPhonePlayer);
  BootLoader({}).gameObject().SetActive(true);
  // No tick has run since the activation, so the local SDK must have answered the prompt within
  // it.
  EXPECT_TRUE(engine::Services::Analytics().IsInitialized());
}

TEST_F(BootTest, AFreshBootLoaderTargets60Frames) {
  auto& o = world.CreateObject("b");
  // Kept inactive so that adding the component does not start a boot; the default value is all
  // that is read.
  o.SetActive(false);
  EXPECT_EQ(o.AddComponent<B_BL_BootLoader>().TargetFrameLimit, 60);
}

TEST_F(BootTest, BrokenDataInTheBoot_IsKeptForTheProgramToAsk_NotLostAsAnUnhandledError) {
  int unhandled = 0;
  // The handler refers to a local of this test. TearDown removes it before the world is destroyed,
  // so nothing can call it with that local gone.
  engine::UnhandledErrors::SetHandler([&unhandled](std::string_view) { ++unhandled; });
  auto& a = Manager("a");
  auto& b = Manager("b");
  a.broken = true;
  auto& boot = BootLoader({&a, &b});
  boot.gameObject().SetActive(true);
  EXPECT_EQ(ProbeManager::log, (std::vector<std::string>{"a strap"})) << "the sequence ends at the broken step";
  // Taking the failure counts as asking for it, which is what keeps the handler quiet below.
  std::exception_ptr failure = boot.TakeBootFailure();
  ASSERT_TRUE(failure);
  try {
    std::rethrow_exception(failure);
  } catch (const engine::DataError& e) {
    EXPECT_STREQ(e.what(), "Levels/X.json: X: field \"f\": bad");
  }
  world.Destroy(boot.gameObject());
  // Destroy just requests the removal; the tick carries it out, and a failure nobody took would be
  // reported by then.
  world.Tick(1.0f / 60.0f);
  EXPECT_EQ(unhandled, 0) << "asked for, it is not reported again";
}

TEST_F(BootTest, ABootFailureNobodyAsksFor_IsStillReportedWhenTheLoaderGoes) {
  std::vector<std::string> unhandled;
  engine::UnhandledErrors::SetHandler([&unhandled](std::string_view what) { unhandled.emplace_back(what); });
  auto& a = Manager("a");
  a.broken = true;
  auto& boot = BootLoader({&a});
  boot.gameObject().SetActive(true);
  // Same steps as the test before, but without TakeBootFailure, so the loader's removal brings out
  // the one report.
  world.Destroy(boot.gameObject());
  world.Tick(1.0f / 60.0f);
  ASSERT_EQ(unhandled.size(), 1u);
  EXPECT_NE(unhandled[0].find("Levels/X.json"), std::string::npos);
}

// The sounds are read at boot whatever the run (these tests have no audio device): broken
// sound data ends the boot as broken data, naming its file and field; good data lets the
// start-up go on to its next step.
TEST_F(BootTest, BrokenSoundData_EndsTheBootAsBrokenData_NamingFileAndField) {
  // A private asset root holding a copy of the sound data, so the real file is not touched when
  // the copy is spoiled.
  const std::filesystem::path assets = data / "assets";
  std::filesystem::create_directories(assets / "Audio");
  std::filesystem::copy_file(engine::Resources::Root() / "Audio" / "Sounds.json", assets / "Audio" / "Sounds.json");
  engine::Resources::SetRoot(assets);
  // Boots once with the sound data as given, or unchanged for an empty string, and tells the
  // outcome as text: "data: " for a DataError, "other: " for another exception, "(no failure)" for
  // none.
  auto bootWith = [&](const std::string& spoiled) -> std::string {
    std::string text;
    // This copy exists once the rename below the lambda has run, so the rename has to come before
    // the first call.
    std::ifstream in(assets / "Audio" / "Sounds.json.good");
    text.assign(std::istreambuf_iterator<char>(in), {});
    // 13 is the length of the searched text, and the first match is replaced. If the sound data no
    // longer holds that text, find gives npos and replace throws std::out_of_range.
    if (!spoiled.empty()) text.replace(text.find(R"("gain": 0.45})"), 13, spoiled);
    std::ofstream(assets / "Audio" / "Sounds.json") << text;
    // Otherwise the second boot could be served the data cached by the first.
    engine::Resources::ClearCache();
    auto& boot = BootLoader({});
    boot.gameObject().SetActive(true);
    std::exception_ptr failure = boot.TakeBootFailure();
    // The loader goes before the next boot, so the two runs do not overlap in the world.
    world.Destroy(boot.gameObject());
    world.Tick(1.0f / 60.0f);
    if (!failure) return "(no failure)";
    try {
      std::rethrow_exception(failure);
    } catch (const engine::DataError& e) {
      return std::string("data: ") + e.what();
    } catch (const std::exception& e) {
      return std::string("other: ") + e.what();
    }
  };
  std::filesystem::rename(assets / "Audio" / "Sounds.json", assets / "Audio" / "Sounds.json.good");
  // Well-formed as a JSON number but beyond a double, whose largest value is about 1.8e308.
  const std::string bad = bootWith(R"("gain": 1e400})");
  // rfind from position 0 is a starts-with test.
  EXPECT_EQ(bad.rfind("data: ", 0), 0u) << bad;
  EXPECT_NE(bad.find("Sounds.json: sounds.Follower: field \"gain\""), std::string::npos) << bad;
  const std::string good = bootWith("");
  // The good run may still fail at a later step that needs the real game, so the check is that the
  // sound file is not what is named.
  EXPECT_EQ(good.find("Sounds.json"), std::string::npos) << "the good sounds pass: " << good;
  // Later tests would otherwise look for their assets in a folder that TearDown deletes.
  engine::Resources::SetRoot({});
}
