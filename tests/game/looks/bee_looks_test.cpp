/*
 * Exercises the bee look catalogue, the shop's purchases and the worn look through real save
 * files. A GameRun stands for one run of the game: StartWith saves a wallet in one run, and later
 * runs load what the earlier ones left on disk. The fixture counts file writes, and tests step
 * engine::Time::frameCount by hand because the shop accepts one purchase a frame. The last part
 * starts this same program again under strace and kills it during a purchase, then loads the
 * remains to see that coins and look still agree.
 */
#include "game/looks/bee_looks.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/core/time.h"
#include "engine/platform/faulty_file_ops.h"
#include "engine/platform/files.h"
#include "game/save/save_enums.h"
#include "game/save/save_system.h"
#include "game/save/save_system_editor.h"
#include "game/save/save_test_support.h"
#include "game/save/wallet.h"

using namespace save_test;
using Base::BeeLook;
using Base::BeeLookCatalogue;
using Base::LookShop;
using Base::SaveSystem;
using Base::Wallet;

namespace {
// The prices suit a wallet of 50: Meadow at 40 can be bought once and leaves 10, while Royal at
// 400 stays out of reach.
std::unique_ptr<BeeLookCatalogue> ThreeLooks() {
  auto c = std::make_unique<BeeLookCatalogue>();
  c->Looks = {BeeLook{"Classic", 0}, BeeLook{"Meadow", 40}, BeeLook{"Royal", 400}};
  return c;
}

struct BeeLooksTest : SaveTest {
  std::unique_ptr<BeeLookCatalogue> looksOwned = ThreeLooks();
  // Must stay declared after looksOwned, since members are initialised in the order they are
  // declared.
  BeeLookCatalogue& looks = *looksOwned;
  int writes = 0;
  void SetUp() override {
    SaveTest::SetUp();
    // The observer captures this fixture, so TearDown has to remove it before the fixture is
    // destroyed.
    engine::SetFileWrittenObserver([this](const std::filesystem::path&) { ++writes; });
  }
  void TearDown() override {
    engine::SetFileWrittenObserver({});
    SaveTest::TearDown();
  }
  // A run that leaves the wallet holding `coins`, saved.
  void StartWith(std::int32_t coins) {
    // This run ends with the function, so the test that follows begins from the file. A failed
    // ASSERT here leaves the helper but does not stop the test that called it.
    GameRun run;
    Wallet::Add(coins);
    ASSERT_TRUE(run.registry->SaveAllData());
  }
};
}  // namespace

TEST(BeeLookCatalogueTest, ShippedLooks_AreTenOrMore_AndReadWell) {
  const BeeLookCatalogue& shipped = BeeLookCatalogue::Shipped();
  EXPECT_GE(shipped.Looks.size(), 10u);
  EXPECT_EQ(shipped.Problem(), std::nullopt);
  bool flower = false, hat = false;
  for (const auto& look : shipped.Looks) {
    flower |= look.Topper == "flower";
    hat |= look.Topper == "hat";
  }
  EXPECT_TRUE(flower && hat);
}

TEST(BeeLookCatalogueTest, BrokenCatalogues_AreRefusedWithTheReason) {
  struct Case {
    const char* what;
    std::function<void(BeeLookCatalogue&)> spoil;
    // A fragment of the message, enough to show that the catalogue was refused for this fault and
    // not for another one.
    const char* reason;
  };
  // A comma matters because the save keeps owned looks as one comma-separated list, where
  // "Mea,dow" would read back as two names. The renamed third look makes a duplicate of the
  // second.
  const std::vector<Case> cases = {
      {"first look not free", [](auto& c) { c.Looks[0].Price = 5; }, "free Classic"},
      {"first look renamed", [](auto& c) { c.Looks[0].Name = "Plain"; }, "free Classic"},
      {"two of one name", [](auto& c) { c.Looks[2].Name = "Meadow"; }, "two looks are named Meadow"},
      {"comma in a name", [](auto& c) { c.Looks[1].Name = "Mea,dow"; }, "comma"},
      {"negative price", [](auto& c) { c.Looks[1].Price = -1; }, "below 0"},
      {"colour that does not read", [](auto& c) { c.Looks[1].Wings = "blue"; }, "\"blue\""},
      {"unknown topper", [](auto& c) { c.Looks[1].Topper = "scarf"; }, "scarf"},
      {"no looks", [](auto& c) { c.Looks.clear(); }, "no looks"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto catalogue = ThreeLooks();
    c.spoil(*catalogue);
    auto problem = catalogue->Problem();
    // Must stop when there is no problem, as the next line dereferences it.
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find(c.reason), std::string::npos) << *problem;
  }
}

// Coins and look change in one write of the main save, and both are there after a restart.
TEST_F(BeeLooksTest, Purchase_TakesTheCoinsAndGivesTheLookInOneSave) {
  StartWith(50);
  {
    GameRun run;
    LookShop shop(looks);
    // Reset after the setup has saved, so the count covers the purchase alone.
    writes = 0;
    EXPECT_EQ(shop.TapBuy("Meadow"), LookShop::Tap::Bought);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(Wallet::Coins(), 10);
    EXPECT_EQ(Base::WornBeeLook(looks).Name, "Meadow");
  }
  // The first run went out of scope above; this one has to get coins and look from the file.
  GameRun next;
  EXPECT_EQ(Wallet::Coins(), 10);
  EXPECT_TRUE(Wallet::Owns("Meadow"));
  EXPECT_EQ(Base::WornBeeLook(looks).Name, "Meadow");
  // The taps below get frames of their own, so their answers come from price, ownership and name
  // and not from the one-purchase-a-frame rule.
  ++engine::Time::frameCount;
  LookShop shop(looks);
  writes = 0;
  EXPECT_EQ(shop.TapBuy("Royal"), LookShop::Tap::TooDear);
  ++engine::Time::frameCount;
  EXPECT_EQ(shop.TapBuy("Meadow"), LookShop::Tap::AlreadyOwned);
  ++engine::Time::frameCount;
  EXPECT_EQ(shop.TapBuy("Hat of nobody"), LookShop::Tap::Unknown);
  // None of the three refused taps may touch the disk.
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(Wallet::Coins(), 10);
  EXPECT_FALSE(Wallet::Owns("Royal"));
  EXPECT_TRUE(shop.TapWear("Classic"));
  EXPECT_FALSE(shop.TapWear("Royal")) << "not owned";
  EXPECT_EQ(Base::WornBeeLook(looks).Name, "Classic");
}

TEST_F(BeeLooksTest, TwoTapsOnBuyInOneFrame_BuyOnce) {
  StartWith(100);
  GameRun run;
  LookShop shop(looks);
  // The catalogue changes after the shop was built, and the tap must still charge 30, so the shop
  // has to use the catalogue as it stands at the tap.
  looks.Looks[1].Price = 30;
  // With 100 coins, both looks at 30 are affordable, so Ignored can't be due to a lack of money.
  // The sums run 100 - 30 = 70, then 70 - 30 = 40 in the next frame.
  looks.Looks.push_back(BeeLook{"Mint", 30});
  writes = 0;
  EXPECT_EQ(shop.TapBuy("Meadow"), LookShop::Tap::Bought);
  EXPECT_EQ(shop.TapBuy("Meadow"), LookShop::Tap::Ignored);
  EXPECT_EQ(shop.TapBuy("Mint"), LookShop::Tap::Ignored) << "one purchase a frame, whatever the second tap is on";
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(Wallet::Coins(), 70);
  ++engine::Time::frameCount;
  EXPECT_EQ(shop.TapBuy("Mint"), LookShop::Tap::Bought);
  EXPECT_EQ(Wallet::Coins(), 40);
}

// A purchase the disk refuses takes nothing: the coins stay, the look is not given.
TEST_F(BeeLooksTest, PurchaseThatCannotBeSaved_IsUndone) {
  StartWith(50);
  GameRun run;
  LookShop shop(looks);
  test_support::FaultyFileOps ops;
  // An error number makes the call fail and 0 lets it through, so the data can be written but the
  // new file can't be renamed into place.
  ops.failWith = [](const test_support::FaultyFileOps::Call& c) { return c.op == "rename" ? ENOSPC : 0; };
  {
    // The faulty operations last for this block; the save further down must reach the disk again.
    test_support::UsingFileOps use(ops);
    EXPECT_EQ(shop.TapBuy("Meadow"), LookShop::Tap::NotSaved);
  }
  EXPECT_EQ(Wallet::Coins(), 50);
  EXPECT_FALSE(Wallet::Owns("Meadow"));
  EXPECT_EQ(Base::WornBeeLook(looks).Name, "Classic");
  // A later save that succeeds must not carry the refused purchase to disk, which would show if
  // memory had not been rolled back.
  ASSERT_TRUE(run.registry->SaveAllData());
  GameRun next;
  EXPECT_EQ(Wallet::Coins(), 50);
  EXPECT_FALSE(Wallet::Owns("Meadow"));
}

// A worn look the game no longer has, or one never bought (a tampered file), is worn as
// the default; the looks still owned stay owned.
TEST_F(BeeLooksTest, WornLookThatNoLongerExistsOrIsNotOwned_FallsBackToTheDefault) {
  struct Case {
    const char* owned;
    const char* worn;
    const char* wears;
  };
  // The fourth list omits Classic, which must count as owned all the same. The fifth holds an
  // empty entry and a repeated name, and neither may upset the reading.
  const Case cases[] = {
      {"Classic,Meadow,Retired", "Retired", "Classic"},
      {"Classic", "Royal", "Classic"},
      {"Classic,Meadow", "", "Classic"},
      {"Meadow", "Meadow", "Meadow"},
      {"Classic,Meadow,,Meadow", "Meadow", "Meadow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.owned) + " / " + c.worn);
    // Joins two entries with the text between them, so the first value closes its object before
    // WornLook opens the next.
    WriteMainSave(R"({"Name":"OwnedLooks","Value":")" + std::string(c.owned) + R"("},{"Name":"WornLook","Value":")" +
                  c.worn + R"("})");
    GameRun run;
    EXPECT_EQ(Wallet::WornLook(looks.Names()), c.wears);
    EXPECT_EQ(Base::WornBeeLook(looks).Name, c.wears);
    EXPECT_TRUE(Wallet::Owns("Classic"));
  }
}

// The kill loop's rule for a purchase: the game killed at each call a save makes (each
// rename and each flush) leaves the coins and the look both changed or neither.
namespace {
constexpr const char* kChildVariable = "BEELINE_PURCHASE_IN";

// In the copy of this program that the test below starts under strace: buys the look in
// the data folder named by the variable, then leaves at once.
class PurchaseChild : public ::testing::Environment {
 public:
  // Environments are set up before the first test, so the copy buys and exits without running a
  // test. In an ordinary run the variable is unset and this does nothing.
  void SetUp() override {
    const char* folder = std::getenv(kChildVariable);
    if (!folder) return;
    // Has to come before GameRun, which would otherwise load from another folder.
    engine::Application::SetPersistentDataPath(folder);
    GameRun run;
    auto catalogue = ThreeLooks();
    LookShop shop(*catalogue);
    // _Exit skips destructors and exit handlers, so no later save can hide what the purchase
    // itself wrote. The status is 0 for a purchase and 1 for any other answer.
    std::_Exit(shop.TapBuy("Meadow") == LookShop::Tap::Bought ? 0 : 1);
  }
};
// Registered while globals are initialised, before main runs the tests. GoogleTest takes ownership
// of the object.
[[maybe_unused]] auto* const kChild = ::testing::AddGlobalTestEnvironment(new PurchaseChild);

// Runs the purchase under strace, killed at the n-th call `call`; the exit status.
int BuyKilledAt(const fs::path& folder, const std::string& call, int n) {
  // Resolved before the exec, because under strace /proc/self/exe would name strace and not this
  // program.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Keeps the copy's output out of this run's report.
    if (int quiet = ::open("/dev/null", O_WRONLY); quiet >= 0) {
      ::dup2(quiet, 1);
      ::dup2(quiet, 2);
    }
    ::setenv(kChildVariable, folder.c_str(), 1);
    // For fsync and n = 2 this gives "fsync:signal=KILL:when=2", which leaves the first fsync
    // alone and kills at the second.
    const std::string inject = call + ":signal=KILL:when=" + std::to_string(n);
    const std::string trace = "trace=" + call;
    ::execlp("strace", "strace", "-f", "-qq", "-o", "/dev/null", "-e", trace.c_str(), "-e",
             ("inject=" + inject).c_str(), self.c_str(), "--gtest_filter=BeeLookCatalogueTest.ShippedLooks_AreTenOrMore_AndReadWell", static_cast<char*>(nullptr));
    // Reached when strace could not be started. _Exit keeps the forked child from running the
    // parent's exit handlers or flushing its copied buffers.
    std::_Exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // strace ends with the signal that ended the program it traced, so a kill shows here as 128 + 9
  // = 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
}  // namespace

TEST_F(BeeLooksTest, PurchaseKilledAtAnyOfItsWrites_LeavesBothOrNeither) {
  if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is missing (scripts/deps.sh installs it)";
  StartWith(50);
  const std::string before = ReadBytes(SaveFilePath());
  int killedBefore = 0, killedAfter = 0;
  for (const std::string call : {"fsync", "rename"}) {
    // Has no bound of its own: once n exceeds the number of such calls in a purchase, nothing is
    // killed, the status is 0 and the loop breaks.
    for (int n = 1;; ++n) {
      SCOPED_TRACE(call + " number " + std::to_string(n));
      ASSERT_LT(n, 20) << "the purchase never finished";
      // A killed attempt can leave partial files, so the folder is emptied and the same starting
      // save written back.
      for (const auto& entry : fs::directory_iterator(data / "Saves")) fs::remove(entry.path());
      WriteBytes(SaveFilePath(), before);
      const int status = BuyKilledAt(data, call, n);
      // Statuses 1, purchase refused, and 127, strace not started, stop the test, as they would
      // say nothing about a kill.
      ASSERT_TRUE(status == 0 || status == 128 + SIGKILL) << "status " << status;
      // Drops earlier messages, so the check below judges the loading of this attempt's files
      // alone.
      logs.clear();
      GameRun run;
      EXPECT_TRUE(logs.empty()) << logs.front().second;
      const bool bought = Wallet::Owns("Meadow");
      // Either state is accepted as long as both halves match: 50 - 40 = 10 with Meadow, or 50
      // without it.
      EXPECT_EQ(Wallet::Coins(), bought ? 10 : 50);
      EXPECT_EQ(Base::WornBeeLook(looks).Name, bought ? "Meadow" : "Classic");
      if (status == 0) {
        EXPECT_TRUE(bought);
        break;
      }
      // The conditional picks which of the two counters to raise. Both must end above zero, or the
      // kills covered just one side of the change.
      ++(bought ? killedAfter : killedBefore);
    }
  }
  EXPECT_GT(killedBefore, 0) << "no kill landed before the new file was in place";
  EXPECT_GT(killedAfter, 0) << "no kill landed after the new file was in place";
}
