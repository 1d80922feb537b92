#pragma once
#include <string>
#include <memory>

#include "engine/core/ref.h"
#include "game/core/manager_base.h"
#include "game/save/save_system_editor.h"

namespace Base {

BEELINE_ENUM(GameStates, int, Init, Start, Paused, Playing, End)

// The game manager: owns the game state and the save registry through which all stored
// data is reached, moves the game from level to level on the menu buttons and the end
// of a level, reports level starts and completions to analytics, and saves everything
// when the app is paused or quits. The first one strapped becomes `instance`; a later
// one destroys its own scene object but still finishes its strapping. The instance
// hears the level's end from LevelSignals, raised by the player.
class B_GM_GameManager : public B_M_ManagerBase {
 public:
  static inline engine::Ref<B_GM_GameManager> instance;

  // Created at strapping and, by the instance, handed to SaveSystem; kept (not released)
  // by the flush, which takes it back from SaveSystem.
  std::unique_ptr<SaveSystemEditor> Save;

  ~B_GM_GameManager() override;

  GameStates CurrentGameState() const { return _currentGameState; }
  // Raises OnGameStateChange when the value differs.
  void CurrentGameState(GameStates state);
  bool IsGamePlaying() const { return _currentGameState == GameStates::Playing; }

  engine::Task<> ManagerStrapping() override;
  engine::Task<> ManagerDataFlush() override;

  // The level flow: the three menu buttons and the end of a level.
  void StartGame();
  void EndLevel();
  void RestartLevel();
  // Ends the level (once; ignored before the start button and after an end), shows the
  // game-over menu `Delay` whole seconds later and saves.
  engine::Task<> ActivateEndgame(bool Success, float Delay);

  void OnStageStart(int stageNumber);
  void OnStageComplete(int stageNumber);
  void RecordLevelResult(const std::string& level);
  void OnInterstitialShown();

  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

 private:
  // The look the level just won gave, shown when the results panel comes in.
  std::string gift_;
  void BindFlowButtons();
  // The level's results, fixed at its successful end and handed to the game-over menu.
  void FinishLevelScore();
  GameStates _currentGameState = GameStates::Init;
  double stageStartedAt_ = 0.0;  // game time of the level's start
};

}  // namespace Base
