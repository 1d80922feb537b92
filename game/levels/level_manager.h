#pragma once
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/template.h"
#include "engine/core/transform.h"
#include "game/core/manager_base.h"
#include "game/levels/level_source.h"
#include "game/levels/world_data.h"

namespace Base {

// The two level lists; the one in use follows the stored tutorial flag.
BEELINE_ENUM(LevelType, int, Tutorial, Main)

// Chooses the level to play, puts its object in the scene under "LevelHolder" and
// replaces it when the player moves on or retries. Tutorial levels come first in name
// order, then main levels in name order, then main levels at random, never the one just
// played. Progress lives in the main save.
class B_LC_LevelManager : public B_M_ManagerBase {
 public:
  // A level is read the first time it is used; the lists at boot hold only names.
  using LevelTemplate = LevelSource;

  ~B_LC_LevelManager() override;

  static inline engine::Ref<B_LC_LevelManager> instance;
  // The current level object's transform; objects spawned during a level go under it.
  static inline engine::Ref<engine::Transform> ObjectSpawnParent;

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

  // The resource name of a level template (its sort key): the file name without extension.
  static std::string NameOf(const LevelTemplate& level);
  // The text order the level lists are sorted in: case-insensitive first, then
  // lower case before upper case, character by character (so "Level10" < "Level2").
  static bool NameLess(const std::string& a, const std::string& b);

 private:
  // By value: callers pass currentLevel, which it clears. At boot a level that cannot be
  // built ends the boot; later (`fallBack`) it is reported and the next one is played.
  void InitateNewLevel(LevelTemplate levelToInit, bool fallBack);
  engine::SceneObject& Build(LevelTemplate& level, bool fallBack);
  LevelTemplate LevelToLoad();
  LevelTemplate RandomSelectedLevel();
  void SaveOnNextLevel();
  int tutorialPlayed() const;
  static std::vector<LevelTemplate> LoadList(const char* folder);
  void JoinCheck();

  engine::Ref<engine::Transform> levelHolder_;
  WorldList worlds_;
  std::vector<LevelTemplate> broken_;  // levels found not to build in this run
  std::thread checker_;
  std::atomic<bool> checkEnded_{false};
  std::exception_ptr checkFailure_;  // written by the checker before checkEnded_
  bool checkTaken_ = false;
};

}  // namespace Base
