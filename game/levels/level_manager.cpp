/*
 * Keeps the game's main and tutorial levels as two sorted lists, puts one level at a time under
 * the scene's LevelHolder, and saves the player's progress. ManagerStrapping must run first, since
 * it finds the holder, fills the lists and subscribes SaveOnNextLevel to the positive level end.
 * LoadInLevel, LoadInNextLevel and ReloadCurrentLevel all go through InitateNewLevel, which
 * destroys the old level, builds the new one and stores its index. The saved TutorialPlayed and
 * GameFinished flags decide which list an index refers to. A win picks the next level at once and
 * holds it in wonNext_ until the next load uses it. CheckEveryLevel reads all level data beside
 * the game, and TakeCheckFailure hands over what it found.
 */
#include "game/levels/level_manager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/platform/resources.h"
#include "game/core/central_event_system.h"
#include "game/levels/level_track.h"
#include "game/save/save_enums.h"
#include "game/save/save_system.h"
#include "game/util/single_instance.h"

namespace Base {
namespace {
constexpr const char* kMainLevels = "Levels/MainLevels/";
constexpr const char* kTutorialLevels = "Levels/TutorialLevels/";

// Gives -1 for a level that is not in the list; callers either test for that or raise it to 0
// before using it as an index.
int IndexOf(const std::vector<B_LC_LevelManager::LevelTemplate>& list, const B_LC_LevelManager::LevelTemplate& t) {
  auto it = std::find(list.begin(), list.end(), t);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// Said even with the log off: a level that cannot be read or built is a fault of the data.
void SayBrokenData(const std::string& what) {
  engine::Log::System(engine::LogLevel::Error, "broken game data: " + what);
}

// Reads a level and checks what reading alone cannot: that it has a track to fly.
const engine::Template& ReadLevel(const B_LC_LevelManager::LevelTemplate& level) {
  // Nothing is built here, so CheckEveryLevel's worker can use it without touching the World. A
  // track problem becomes an engine::DataError, the one type Build answers with another level.
  const engine::Template& t = level.get();
  if (auto problem = TrackProblemInData(t)) throw engine::DataError(*problem);
  return t;
}

}  // namespace

std::string B_LC_LevelManager::NameOf(const LevelTemplate& level) { return level.name(); }

// Anything outside the list becomes 0: with 5 levels a stored 7 or -1 starts the first one. The
// result is also 0 for an empty list, so callers rule that out first.
int B_LC_LevelManager::StoredLevelIndex(int stored, int count) { return stored >= 0 && stored < count ? stored : 0; }

// With 5 levels, 3 gives 4 and 4 gives nothing, which means the list is finished. An index of -1
// (a level not found in its list) gives 0, the first level.
std::optional<int> B_LC_LevelManager::NextLevelIndex(int current, int count) {
  if (current + 1 >= 0 && current + 1 < count) return current + 1;
  return std::nullopt;
}

// Order ignores case first, then puts the shorter name first, and only then lets a lower-case
// letter win, so "level" comes before "Level". Digits compare as characters: "Level10" sorts
// before "Level2", so numbers in names need leading zeros to run in order.
bool B_LC_LevelManager::NameLess(const std::string& a, const std::string& b) {
  auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    char x = lower(a[i]), y = lower(b[i]);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return std::islower(static_cast<unsigned char>(a[i])) != 0;
  return false;
}

std::vector<B_LC_LevelManager::LevelTemplate> B_LC_LevelManager::LoadList(const char* folder) {
  std::vector<LevelTemplate> out;
  for (auto& path : engine::Resources::List(folder, engine::ResourceTraits<engine::Template>::kExtension))
    out.emplace_back(std::move(path));
  // The save stores positions in this order, not names. A new level whose name sorts earlier
  // shifts the ones after it, and a stored index then means a different level.
  std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return NameLess(a.name(), b.name()); });
  return out;
}

engine::Task<> B_LC_LevelManager::ManagerStrapping() {
  Base::ClaimInstance(instance, *this);  // a later one still finishes its strapping
  engine::SceneObject* holder = world().Find("LevelHolder");
  if (!holder) throw std::runtime_error("The scene has no active object named \"LevelHolder\"");
  // Every level is built under this transform, so strapping fails here rather than at the first
  // load.
  levelHolder_ = &holder->transform();
  MainLevels = LoadList(kMainLevels);
  TutorialLevels = LoadList(kTutorialLevels);
  worlds_ = WorldList::Load();
  if (!worlds_.empty()) {
    std::vector<std::string> names;
    for (const LevelTemplate& level : MainLevels) names.push_back(level.name());
    worlds_.CheckCovers(names);
  }
  PreviewLevelIndex = StoredLevelInRange(Enum_MainSave::PreviewLevel);
  (void)StoredLevelInRange(Enum_MainSave::PlayerLevel);  // read by the start-up next
  // Passing true sets this apart from a level's own subscription, which passes false and is
  // dropped with its level; this one has to hear the end of each level played.
  B_CES_CentralEventSystem::Get(B_CES_CentralEventSystem::OnBeforeLevelDisablePositive)
      .AddFunction(EventFunction::Bind<&B_LC_LevelManager::SaveOnNextLevel>(*this), true);
  return B_M_ManagerBase::ManagerStrapping();
}

engine::Task<> B_LC_LevelManager::ManagerDataFlush() { return B_M_ManagerBase::ManagerDataFlush(); }

void B_LC_LevelManager::OnDestroy() {
  Base::ReleaseInstance(instance, *this);
  ObjectSpawnParent = nullptr;
  // A broken level nobody asked about is still said, as a level that cannot be built is.
  if (auto failure = TakeCheckFailure(true)) SayBrokenData(engine::DescribeException(failure));
}

// The worker writes to this object's members, and destroying a std::thread that is still joinable
// ends the program, so the thread has to be gone before the members are.
B_LC_LevelManager::~B_LC_LevelManager() { JoinCheck(); }

namespace {
// The first level of the lists, in order, whose data does not read.
std::exception_ptr FirstBrokenLevel(const std::vector<B_LC_LevelManager::LevelTemplate>& levels) {
  // The exception is kept as a value because one that escaped the worker's function would end the
  // program. Reading stops at the first failure, so later broken levels are not reported.
  try {
    for (const auto& level : levels) (void)ReadLevel(level);
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}
}  // namespace

void B_LC_LevelManager::CheckEveryLevel() {
  // An earlier check must be over before its results are reset, since its worker writes the same
  // members; assigning to a std::thread that is still joinable would also end the program.
  JoinCheck();
  checkEnded_ = false;
  checkTaken_ = false;
  checkFailure_ = nullptr;
  // Copies: the main thread goes on using its lists while they are read.
  std::vector<LevelTemplate> levels = MainLevels;
  levels.insert(levels.end(), TutorialLevels.begin(), TutorialLevels.end());
#ifndef __EMSCRIPTEN__
  try {
    checker_ = std::thread([this, levels = std::move(levels)] {
#ifdef __linux__
      // The menu's frames come first: the check may take longer on a busy machine.
      (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
#endif
      checkFailure_ = FirstBrokenLevel(levels);
      // Stored last and with release order: once TakeCheckFailure loads true with acquire, it also
      // sees the finished checkFailure_ without a lock.
      checkEnded_.store(true, std::memory_order_release);
    });
    return;
  } catch (const std::system_error&) {
    // No thread to be had: the check is done here instead.
  }
#endif
  checkFailure_ = FirstBrokenLevel(levels);
  checkEnded_.store(true, std::memory_order_release);
}

void B_LC_LevelManager::JoinCheck() {
  if (checker_.joinable()) checker_.join();
}

// Hands the failure out once; later calls get null. Null can also mean that the levels read well
// or that the check has not ended, so it is no proof of good data. With `wait` the call blocks
// until the worker is done.
std::exception_ptr B_LC_LevelManager::TakeCheckFailure(bool wait) {
  if (wait) JoinCheck();
  if (checkTaken_ || !checkEnded_.load(std::memory_order_acquire)) return nullptr;
  JoinCheck();  // it has ended: only its thread is left to go
  if (!checkFailure_) return nullptr;
  checkTaken_ = true;
  return checkFailure_;
}

int B_LC_LevelManager::tutorialPlayed() const {
  return SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::TutorialPlayed);
}

// TutorialPlayed chooses the list: 0 for the tutorials, 1 for the main levels, and with another
// value nothing is loaded. Falling back is off here, so a broken level reaches the caller as an
// exception.
void B_LC_LevelManager::LoadInLevel(int levelNumber) {
  const int tutorial = tutorialPlayed();
  if (tutorial != 0 && tutorial != 1) return;
  const auto& list = tutorial == 1 ? MainLevels : TutorialLevels;
  if (list.empty())
    throw std::runtime_error(std::string("There are no levels under ") + (tutorial == 1 ? kMainLevels : kTutorialLevels));
  InitateNewLevel(list[static_cast<std::size_t>(StoredLevelIndex(levelNumber, static_cast<int>(list.size())))], false);
}

engine::SceneObject& B_LC_LevelManager::Instantiate(const LevelTemplate& level) {
  const engine::Template& t = ReadLevel(level);
  engine::SceneObject& root = t.Build(world(), levelHolder_.get());
  // Refused before anything of it wakes: a level without a track is never played.
  if (auto problem = TrackProblemInBuilt(root, t.file())) {
    world().DiscardUnbuilt(root);
    throw engine::DataError(*problem);
  }
  world().FinishBuilding(root);
  return root;
}

// `level` is also a result: when another level is built in its place, it is changed to that one,
// so the caller records and saves what is really shown.
engine::SceneObject& B_LC_LevelManager::Build(LevelTemplate& level, bool fallBack, int tutorial) {
  try {
    return Instantiate(level);
  } catch (const engine::DataError& e) {
    if (!fallBack) throw;
    SayBrokenData(e.what());
    broken_.push_back(level);
  }
  // The player stays in the game: the next level of the same list that builds.
  const auto& list = tutorial == 0 ? TutorialLevels : MainLevels;
  const int at = IndexOf(list, level);
  for (std::size_t i = 1; i <= list.size(); ++i) {
    // Walks the list once from the level after the broken one, wrapping round: for index 3 of 5 it
    // tries 4, 0, 1, 2. The last step comes back to 3, which is skipped because it is already in
    // broken_.
    const LevelTemplate& other = list[(static_cast<std::size_t>(std::max(at, 0)) + i) % list.size()];
    if (IndexOf(broken_, other) >= 0) continue;
    try {
      engine::SceneObject& built = Instantiate(other);
      level = other;
      return built;
    } catch (const engine::DataError& e) {
      SayBrokenData(e.what());
      broken_.push_back(other);
    }
  }
  throw engine::DataError("no level of the list can be built");
}

// The level is taken by value because ReloadCurrentLevel passes currentLevel itself, which is
// cleared below before the build. `tutorial` names the list to use in place of the saved flag.
void B_LC_LevelManager::InitateNewLevel(LevelTemplate levelToInit, bool fallBack, std::optional<int> tutorial) {
  if (!levelToInit) throw std::runtime_error("No level to put in place");
  const int list = tutorial ? *tutorial : tutorialPlayed();
  B_CES_CentralEventSystem::Raise(B_CES_CentralEventSystem::OnBeforeLevelLoaded);
  if (CurrentLevel) {
    world().Destroy(*CurrentLevel);
    // Cleared before the build, so if that throws, nothing still points at the destroyed level.
    CurrentLevel = nullptr;
    currentLevel = nullptr;
  }
  wonNext_.reset();
  engine::SceneObject& level = Build(levelToInit, fallBack, list);
  CurrentLevel = &level;
  currentLevel = levelToInit;
  ObjectSpawnParent = &level.transform();
  shownList_ = list;

  if (list == 1) {
    CurrentLevelIndex = IndexOf(MainLevels, levelToInit);
    SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel, CurrentLevelIndex);
    if (OnLevelChangedAction) OnLevelChangedAction(PreviewLevelIndex);
  } else if (list == 0) {
    CurrentLevelIndex = IndexOf(TutorialLevels, levelToInit);
    SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel, CurrentLevelIndex);
    RaisePreviewLevel(CurrentLevelIndex);
    if (OnLevelChangedAction) OnLevelChangedAction(CurrentLevelIndex);
  }
  // Needs the CurrentLevelIndex and shownList_ set above, as LevelsWonBefore counts from both.
  // With 5 levels won before, this one is number 6.
  levelNumber_ = std::min(LevelsWonBefore(), kMaxStoredLevel) + 1;
  B_CES_CentralEventSystem::Raise(B_CES_CentralEventSystem::OnAfterLevelLoaded);
  // Stored again after the event's handlers have run, so the save ends up with the index of the
  // level shown whatever they wrote.
  SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel, CurrentLevelIndex);
}

const WorldData* B_LC_LevelManager::CurrentWorld() const {
  // Tutorials, and main levels that no world claims, get the first world of the list.
  if (!currentLevel || tutorialPlayed() != 1) return worlds_.first();
  const WorldData* world = worlds_.ForLevel(currentLevel.name());
  return world ? world : worlds_.first();
}

void B_LC_LevelManager::LoadInNextLevel() {
  // After a win the choice was made (and stored) then; otherwise it is made now.
  std::optional<NextLevel> next = wonNext_ ? std::move(wonNext_) : ChooseNextLevel();
  // Moving from an optional leaves it engaged, so it has to be emptied by hand.
  wonNext_.reset();
  if (!next) return;
  // The flags go first because InitateNewLevel reads TutorialPlayed back to decide which list the
  // level belongs to.
  StoreFlags(*next);
  InitateNewLevel(next->level, true);
}

void B_LC_LevelManager::ReloadCurrentLevel() {
  if (!wonNext_) {
    // The shown list is passed on because the saved flag may already be ahead: winning the last
    // tutorial stores TutorialPlayed as 1 while that tutorial is still in place.
    InitateNewLevel(currentLevel, true, shownList_);
    return;
  }
  // The level just won, played again: the win stays kept, so the stored player's level
  // and "next level" still go on past it.
  NextLevel kept = std::move(*wonNext_);
  const int storedLevel = SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel);
  const int number = levelNumber_;  // the same level, read by the same number
  InitateNewLevel(currentLevel, true, shownList_);
  SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel, storedLevel);
  // The reload counts the win just stored, so after winning number 6 it would call the same level
  // 7; the old number is put back.
  levelNumber_ = number;
  wonNext_ = std::move(kept);
}

// Works on copies of the flags and writes nothing to the save; the caller commits a changed flag
// with StoreFlags.
std::optional<B_LC_LevelManager::NextLevel> B_LC_LevelManager::ChooseNextLevel() {
  NextLevel next;
  next.tutorialPlayed = tutorialPlayed();
  next.gameFinished = SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::GameFinished);
  if (next.gameFinished == 1)
    next.level = RandomSelectedLevel();
  else if (next.gameFinished == 0)
    next.level = LevelToLoad(next);
  else
    return std::nullopt;
  return next;
}

B_LC_LevelManager::LevelTemplate B_LC_LevelManager::LevelToLoad(NextLevel& next) {
  if (next.tutorialPlayed == 1) {
    // After the last main level the game counts as finished and random picks begin; after the last
    // tutorial, further down, play moves to the first main level.
    if (auto at = NextLevelIndex(CurrentLevelIndex, static_cast<int>(MainLevels.size())))
      return MainLevels[static_cast<std::size_t>(*at)];
    next.gameFinished = 1;
    return RandomSelectedLevel();
  }
  if (next.tutorialPlayed == 0) {
    if (auto at = NextLevelIndex(CurrentLevelIndex, static_cast<int>(TutorialLevels.size())))
      return TutorialLevels[static_cast<std::size_t>(*at)];
    next.tutorialPlayed = 1;
    if (MainLevels.empty()) throw std::runtime_error(std::string("There are no levels under ") + kMainLevels);
    return MainLevels.front();
  }
  return nullptr;
}

B_LC_LevelManager::LevelTemplate B_LC_LevelManager::RandomSelectedLevel() {
  const int n = static_cast<int>(MainLevels.size());
  if (n == 0) throw std::runtime_error(std::string("There are no levels under ") + kMainLevels);
  if (n <= 1) return MainLevels.front();
  for (;;) {
    const auto& pick = MainLevels[static_cast<std::size_t>(engine::Random::Range(0, n))];
    // This always leaves something to pick. Of 5 levels with 3 broken and 1 current, one remains;
    // once 4 are recorded as broken, broken ones are allowed again and Build looks for a
    // replacement.
    if (pick != currentLevel && (IndexOf(broken_, pick) < 0 || broken_.size() >= MainLevels.size() - 1)) return pick;
  }
}

void B_LC_LevelManager::StoreFlags(const NextLevel& next) {
  // Only a flag that changes is written, so a save's text stays as it was otherwise.
  if (next.tutorialPlayed != tutorialPlayed())
    SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::TutorialPlayed, next.tutorialPlayed);
  if (next.gameFinished != SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::GameFinished))
    SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::GameFinished, next.gameFinished);
}

namespace {
int StoredLevelsWon() {
  const int stored = SaveSystem::GetDataIntByName(TextForm(Enum_Saves::MainSave), B_LC_LevelManager::kLevelsWon);
  return std::clamp(stored, 0, B_LC_LevelManager::kMaxStoredLevel);
}
}  // namespace

void B_LC_LevelManager::SaveOnNextLevel() {
  // Capped before the 1 is added, so the stored value stays within the range StoredLevelInRange
  // accepts.
  RaisePreviewLevel(std::min(PreviewLevelIndex, kMaxStoredLevel - 1) + 1);
  if (!currentLevel) return;
  // The count only grows: a won level played again wins nothing more.
  if (levelNumber_ > StoredLevelsWon())
    SaveSystem::SetDataByName(TextForm(Enum_Saves::MainSave), kLevelsWon, std::to_string(levelNumber_));
  // Winning a replayed level keeps the first choice, so a random pick is not drawn again.
  if (wonNext_) return;
  // The win is kept now: whatever saves next (the results panel, a pause, a quit) stores
  // the level "next level" will load, so the next start begins there.
  std::optional<NextLevel> next = ChooseNextLevel();
  if (!next || !next->level) return;
  const auto& list = next->tutorialPlayed == 1 ? MainLevels : TutorialLevels;
  const int index = IndexOf(list, next->level);
  // Left before anything is stored, so flags and index change together or not at all;
  // LoadInNextLevel then makes its own choice.
  if (index < 0) return;
  StoreFlags(*next);
  SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel, index);
  wonNext_ = std::move(next);
}

// Main levels count on from the tutorials: with 3 tutorials and 10 main levels, main index 4 gives
// 7, and random play gives 13. The stored count wins when it is higher, so numbers keep rising in
// random play.
int B_LC_LevelManager::LevelsWonBefore() const {
  int listed = std::max(CurrentLevelIndex, 0);
  if (shownList_ == 1) {
    const int tutorials = static_cast<int>(TutorialLevels.size());
    const bool randomOrder = SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::GameFinished) == 1;
    listed = tutorials + (randomOrder ? static_cast<int>(MainLevels.size()) : listed);
  }
  return std::max(StoredLevelsWon(), listed);
}

void B_LC_LevelManager::RaisePreviewLevel(int value) {
  if (value > SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::PreviewLevel))
    SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PreviewLevel, value);
}

// The clamped value is written back, so a stored -3 becomes 0 in the save too and later readers
// find it in range.
int B_LC_LevelManager::StoredLevelInRange(Enum_MainSave entry) {
  const int stored = SaveSystem::GetDataInt(Enum_Saves::MainSave, entry);
  const int kept = std::clamp(stored, 0, kMaxStoredLevel);
  if (kept != stored) {
    engine::Log::System(engine::LogLevel::Warning, "Stored " + std::string(engine::EnumName(entry)) + " was " +
                                                       std::to_string(stored) + ", outside 0 to " +
                                                       std::to_string(kMaxStoredLevel) + "; using " + std::to_string(kept));
    SaveSystem::SetData(Enum_Saves::MainSave, entry, kept);
  }
  return kept;
}

void B_LC_LevelManager::CheckLevels() const {
  for (auto& l : MainLevels) engine::Log::Info(NameOf(l));
  engine::Log::Info("//----------//");
  for (auto& l : TutorialLevels) engine::Log::Info(NameOf(l));
}

}  // namespace Base

BEELINE_COMPONENT(Base::B_LC_LevelManager, "B_LC_LevelManager");
