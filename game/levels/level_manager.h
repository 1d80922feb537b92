#pragma once
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/template.h"
#include "engine/core/transform.h"
#include "game/core/manager_base.h"
#include "game/levels/level_source.h"
#include "game/save/save_enums.h"
#include "game/levels/world_data.h"

namespace Base {

// The two level lists; the one in use follows the stored tutorial flag.
BEELINE_ENUM(LevelType, int, Tutorial, Main)

// Chooses the level to play, puts its object in the scene under "LevelHolder" and
// replaces it when the player moves on or retries. Tutorial levels come first in name
// order, then main levels in name order, then main levels at random, never the one just
// played. Progress lives in the main save.
//
// A won level is kept at once: when a level ends well, the level "next level" will load
// is chosen and stored as the player's level (with the tutorial and finished flags it
// brings), so a player who quits on the results panel starts there next time; the level
// on screen stays until "next level" is pressed. The preview level never goes down, and
// stored levels outside 0..kMaxStoredLevel (only a tampered save holds one) are brought
// into it, and said, when the manager straps.
class B_LC_LevelManager : public B_M_ManagerBase {
 public:
  // A level is read the first time it is used; the lists at boot hold only names.
  using LevelTemplate = LevelSource;

  ~B_LC_LevelManager() override;

  static inline engine::Ref<B_LC_LevelManager> instance;
  // The current level object's transform; objects spawned during a level go under it.
  static inline engine::Ref<engine::Transform> ObjectSpawnParent;

  // The largest level number a save may hold; far beyond any list, and small enough that
  // counting on from it never overflows.
  static constexpr int kMaxStoredLevel = 1000000;

  std::vector<LevelTemplate> MainLevels;
  std::vector<LevelTemplate> TutorialLevels;
  engine::Ref<engine::SceneObject> CurrentLevel;
  int CurrentLevelIndex = 0;
  int PreviewLevelIndex = 0;
  LevelTemplate currentLevel;
  std::function<void(int)> OnLevelChangedAction;

  engine::Transform* LevelHolder() const { return levelHolder_.get(); }

  // The worlds, read and checked against the main levels at strapping (broken data ends
  // the boot). Without world files every level wears the default look (null worlds).
  const WorldList& Worlds() const { return worlds_; }
  // The world of the level in play: its own for a main level, the first for a tutorial.
  const WorldData* CurrentWorld() const;

  engine::Task<> ManagerStrapping() override;
  engine::Task<> ManagerDataFlush() override;
  void OnDestroy() override;

  // Reads every level of both lists beside the main thread (where the platform has no
  // threads, at once), so that broken data in a level not played yet is still found at
  // boot without the boot waiting for it. TakeCheckFailure gives the first broken level
  // found, main levels first (once), as soon as the check has ended, or after waiting
  // for its end with `wait`; nothing until then.
  void CheckEveryLevel();
  std::exception_ptr TakeCheckFailure(bool wait);

  void LoadInLevel(int levelNumber);
  void LoadInNextLevel();
  void ReloadCurrentLevel();

  // Logs every main level's name, a separator, then every tutorial level's name.
  void CheckLevels() const;

  // The index rule of the level lists, for a list of `count` levels: a stored level
  // outside the list (only damaged storage or a shorter list holds one) plays the first;
  // the level after index `current` is the next one while the list has one.
  static int StoredLevelIndex(int stored, int count);
  static std::optional<int> NextLevelIndex(int current, int count);

  // The number the player reads for the current level: one more than the levels won before
  // it, so it counts from one over the tutorials, on into the main levels (the first main
  // level after two tutorials is the third) and on through the random ones; it never goes
  // back. The count is kept in the main save (kLevelsWon); a save from before it was kept
  // counts from the lists (the levels before the one in order, or all of them once the
  // random order began).
  int LevelNumber() const { return levelNumber_; }
  // The main save's entry that counts the levels won.
  static constexpr std::string_view kLevelsWon = "LevelsWon";

  // The resource name of a level template (its sort key): the file name without extension.
  static std::string NameOf(const LevelTemplate& level);
  // The text order the level lists are sorted in: case-insensitive first, then
  // lower case before upper case, character by character (so "Level10" < "Level2").
  static bool NameLess(const std::string& a, const std::string& b);

 private:
  // The level that follows the current one, with the flags stored once it is reached.
  struct NextLevel {
    LevelTemplate level;
    int tutorialPlayed = 0;
    int gameFinished = 0;
  };

  // By value: callers pass currentLevel, which it clears. At boot a level that cannot be
  // built ends the boot; later (`fallBack`) it is reported and the next one is played.
  // `tutorial` is the list the level is from (1 main, 0 tutorial); by default the one
  // the stored flag selects.
  void InitateNewLevel(LevelTemplate levelToInit, bool fallBack, std::optional<int> tutorial = std::nullopt);
  engine::SceneObject& Build(LevelTemplate& level, bool fallBack, int tutorial);
  // What "next level" loads from here, drawn now when it is random; nothing when the
  // stored finished flag is neither 0 nor 1. Stores nothing.
  std::optional<NextLevel> ChooseNextLevel();
  // Builds the level under LevelHolder once it is known to have a track; DataError if not.
  engine::SceneObject& Instantiate(const LevelTemplate& level);
  LevelTemplate LevelToLoad(NextLevel& next);
  LevelTemplate RandomSelectedLevel();
  void StoreFlags(const NextLevel& next);
  void SaveOnNextLevel();
  // Stores `value` as the preview level unless the stored one is higher already.
  static void RaisePreviewLevel(int value);
  // The stored level entry, brought into 0..kMaxStoredLevel (stored back, and said, when
  // it was outside).
  static int StoredLevelInRange(Enum_MainSave entry);
  int tutorialPlayed() const;
  // The levels won before the current one: the stored count, or what the lists tell when
  // that is more (a save from before the count was kept).
  int LevelsWonBefore() const;
  static std::vector<LevelTemplate> LoadList(const char* folder);
  void JoinCheck();

  engine::Ref<engine::Transform> levelHolder_;
  WorldList worlds_;
  std::vector<LevelTemplate> broken_;  // levels found not to build in this run
  // After a win: the level "next level" loads, its progress already stored.
  std::optional<NextLevel> wonNext_;
  int levelNumber_ = 1;  // LevelNumber(), set as each level is put in place
  int shownList_ = 0;  // the list the current level is from (the tutorial flag it was put in place with)
  std::thread checker_;
  std::atomic<bool> checkEnded_{false};
  std::exception_ptr checkFailure_;  // written by the checker before checkEnded_
  bool checkTaken_ = false;
};

}  // namespace Base
