#include "game/flow/game_manager.h"


#include <algorithm>
#include <cstdio>
#include <cmath>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/core/time.h"
#include "engine/services/analytics_upload.h"
#include "engine/services/event_store.h"
#include "engine/services/local_sdks.h"
#include "game/scoring/level_score.h"
#include "game/audio/sound_manager.h"
#include "game/core/central_event_system.h"
#include "game/core/level_signals.h"
#include "game/levels/level_manager.h"
#include "game/looks/bee_looks.h"
#include "game/looks/look_gift.h"
#include "game/save/wallet.h"
#include "game/save/save_system.h"
#include "game/scoring/level_score.h"
#include "game/ui/gui_manager.h"
#include "game/looks/look_shop_menu.h"
#include "game/ui/ui_object_hint.h"
#include "game/ui/way_ahead.h"
#include "game/util/single_instance.h"

namespace Base {

namespace {
// Each save that failed was logged with its reason; this says what the failure means.
void SaveProgress(SaveSystemEditor& save, const char* when) {
  if (!save.SaveAllData())
    engine::Log::Warning(std::string("Progress was not fully saved ") + when + "; the next save writes it again");
}

int CurrentLevelIndex() {
  auto* levels = B_LC_LevelManager::instance.get();
  if (!levels) throw std::logic_error("The level flow needs the level manager, which was not strapped");
  return levels->CurrentLevelIndex;
}
// The stage number repeats between the tutorial and the main levels; the name does not.
std::string CurrentLevelName() {
  auto* levels = B_LC_LevelManager::instance.get();
  return levels ? B_LC_LevelManager::NameOf(levels->currentLevel) : std::string();
}
B_LC_LevelManager& Levels() {
  auto* levels = B_LC_LevelManager::instance.get();
  if (!levels) throw std::logic_error("The level flow needs the level manager, which was not strapped");
  return *levels;
}
// Where the player stands among the worlds, for the main menu's path: a tutorial stands
// before the first world's first level.
std::optional<WayAhead::Place> WayAheadNow() {
  auto* levels = B_LC_LevelManager::instance.get();
  const Base::WorldData* world = levels ? levels->CurrentWorld() : nullptr;
  if (!world || world->levels.empty()) return std::nullopt;
  const std::string name = B_LC_LevelManager::NameOf(levels->currentLevel);
  const auto at = std::find(world->levels.begin(), world->levels.end(), name);
  const int place = at == world->levels.end() ? -1 : static_cast<int>(at - world->levels.begin());
  return WayAhead::Place{world->name, world->ground, place, static_cast<int>(world->levels.size())};
}
}  // namespace

void B_GM_GameManager::CurrentGameState(GameStates state) {
  // Setting the current state again raises nothing. The new value is stored before the raise, so a
  // handler that asks for the state already sees it.
  if (state == _currentGameState) return;
  _currentGameState = state;
  B_CES_CentralEventSystem::Raise(B_CES_CentralEventSystem::OnGameStateChange);
}

engine::Task<> B_GM_GameManager::ManagerStrapping() {
  Base::ClaimInstance(instance, *this);  // a later one still finishes its strapping
  try {
    Save = std::make_unique<SaveSystemEditor>();
    if (instance.get() == this) {
      SaveSystem::UseRegistry(Save.get());
      LevelSignals::LevelEnded.Add(Action<bool, float>::Bind<&B_GM_GameManager::ActivateEndgame>(*this));
    }
    BindFlowButtons();
  } catch (...) {
    return engine::Task<>::FromException(std::current_exception());
  }
  return B_M_ManagerBase::ManagerStrapping();
}

// The body runs before the members are destroyed, so the registry still exists while SaveSystem is
// told to let go of it.
B_GM_GameManager::~B_GM_GameManager() { SaveSystem::ReleaseRegistry(Save.get()); }

engine::Task<> B_GM_GameManager::ManagerDataFlush() {
  instance.reset();
  LevelSignals::LevelEnded.Remove(Action<bool, float>::Bind<&B_GM_GameManager::ActivateEndgame>(*this));
  SaveSystem::UseRegistry(nullptr);
  return B_M_ManagerBase::ManagerDataFlush();
}

void B_GM_GameManager::BindFlowButtons() {
  // A button that is missing was already reported by the lookup; the saves this manager
  // owns must work all the same, so its absence does not end the strapping.
  auto bind = [](UI_CButtonTMProSubframe* button, std::function<void()> handler) {
    if (button) button->AddFunction(std::move(handler));
  };
  engine::Ref<B_GM_GameManager> self(this);
  bind(GUIManager::GetButton(Enum_Menu_MainComponent::BTN_Start), [self] {
    if (self) self->StartGame();
  });
  bind(GUIManager::GetButton(Enum_Menu_GameOverComponent::BTN_Sucess), [self] {
    if (self) self->EndLevel();
  });
  bind(GUIManager::GetButton(Enum_Menu_GameOverComponent::BTN_Fail), [self] {
    if (self) self->RestartLevel();
  });
  // The shop of bee looks hangs off the main menu, built here rather than in its layout.
  if (auto* main = GUIManager::Main.get()) {
    WayAhead::On(main->gameObject())->where = WayAheadNow;
    LookShopMenu::On(main->gameObject());  // after the path, so the open shop covers it
  }
  // The first-time hints of new track objects stand over the play, on the overlay.
  if (auto* overlay = GUIManager::PlayerOverlay.get()) UI_ObjectHint::On(overlay->gameObject());
}

void B_GM_GameManager::StartGame() {
  B_CES_CentralEventSystem::Raise(B_CES_CentralEventSystem::BTN_OnStartPressed);
  CurrentGameState(GameStates::Playing);
  GUIManager::ActivateOnePanel(Enum_MenuTypes::Menu_PlayerOverlay, 0.0f);
  OnStageStart(CurrentLevelIndex());
}

void B_GM_GameManager::EndLevel() {
  B_CES_CentralEventSystem::Raise(B_CES_CentralEventSystem::BTN_OnEndGamePressed);
  CurrentGameState(GameStates::Start);
  GUIManager::ActivateOnePanel(Enum_MenuTypes::Menu_Main, 0.0f);
  Levels().LoadInNextLevel();
}

void B_GM_GameManager::RestartLevel() {
  B_CES_CentralEventSystem::Raise(B_CES_CentralEventSystem::BTN_OnRestartPressed);
  Levels().ReloadCurrentLevel();
  GUIManager::ActivateOnePanel(Enum_MenuTypes::Menu_Main, 0.3f);
}

engine::Task<> B_GM_GameManager::ActivateEndgame(bool Success, float Delay) {
  if (_currentGameState == GameStates::Start || _currentGameState == GameStates::End) co_return;
  OnStageComplete(CurrentLevelIndex());
  CurrentGameState(GameStates::End);
  B_CES_CentralEventSystem::Raise(Success ? B_CES_CentralEventSystem::OnBeforeLevelDisablePositive
                                          : B_CES_CentralEventSystem::OnBeforeLevelDisableNegative);
  gift_.clear();
  if (Success) FinishLevelScore();
  // Whole seconds only: 2.9 waits 2000 ms.
  const long long ms = static_cast<long long>(std::trunc(Delay)) * 1000;
  engine::Ref<B_GM_GameManager> self(this);
  co_await engine::Delay(ms);
  if (!self) co_return;
  GUIManager::ActivateOnePanel(Enum_MenuTypes::Menu_GameOver, 0.0f);
  if (auto* over = GUIManager::GameOver.get()) {
    over->EnableOverUI(Success);
    // The moment of a look given starts as the panel comes in.
    if (engine::SceneObject* panel = over->SuccessUI.get()) {
      if (Success && !gift_.empty()) {
        LookGift::On(*panel).Show(gift_);
      } else if (auto* gift = panel->GetComponentInChildren<LookGift>(true)) {
        gift->Hide();
      }
    }
  }
  gift_.clear();
  SoundManager::Play(Sfx::GameOver);
  SaveProgress(*Save, "at the end of the level");
}

void B_GM_GameManager::FinishLevelScore() {
  LevelScore* score = LevelScore::instance.get();
  if (!score) return;
  auto* levels = B_LC_LevelManager::instance.get();
  const std::string level = levels && levels->currentLevel ? B_LC_LevelManager::NameOf(levels->currentLevel) : std::string();
  LevelResults results = score->FinishAs(level);
  // The last level of a world gives the next look not yet owned, saved with the coins.
  const Base::WorldData* world = levels ? levels->Worlds().ForLevel(level) : nullptr;
  if (world && !world->levels.empty() && world->levels.back() == level)
    if (auto look = Base::Wallet::GiveNextLook(Base::BeeLookCatalogue::Shipped().Names())) results.gift = *look;
  gift_ = results.gift;
  if (UI_Gameover* over = GUIManager::GameOver.get()) over->ShowResults(results);
}

void B_GM_GameManager::OnStageStart(int stageNumber) {
  stageStartedAt_ = engine::Time::timeAsDouble;
  engine::Services::Analytics().AddProgressionEvent(engine::ProgressionStatus::Start, "stage" + std::to_string(stageNumber),
                                                    CurrentLevelName());
}

void B_GM_GameManager::OnStageComplete(int stageNumber) {
  const std::string level = CurrentLevelName();
  engine::Services::Analytics().AddProgressionEvent(engine::ProgressionStatus::Complete,
                                                    "stage" + std::to_string(stageNumber), level);
  RecordLevelResult(level);
}

// What the studio's funnel reads of a finished level: the followers gathered, the
// knock-backs taken and the seconds played. Written into a buffer of its own, as it
// comes inside a level's frames; a level name that needs escaping is left to the
// JSON writer. Recording it asks for an upload.
void B_GM_GameManager::RecordLevelResult(const std::string& level) {
  if (!engine::Services::Analytics().IsInitialized()) return;
  const LevelScore* score = LevelScore::instance.get();
  const int followers = score ? score->followersGathered() : 0, knockBacks = score ? score->knockBacks() : 0;
  const double seconds = std::max(0.0, engine::Time::timeAsDouble - stageStartedAt_);
  const bool plain = std::all_of(level.begin(), level.end(), [](char c) { return c > 0x20 && c < 0x7f && c != '"' && c != '\\'; });
  char text[160];
  const int n = std::snprintf(text, sizeof text, "{\"followers\":%d,\"knock_backs\":%d,\"level\":\"%s\",\"seconds\":%.1f}",
                              followers, knockBacks, level.c_str(), seconds);
  if (plain && n > 0 && n < static_cast<int>(sizeof text)) {
    engine::EventStore::Shared().RecordText("level_result", std::string_view(text, static_cast<std::size_t>(n)));
    return;
  }
  engine::EventStore::Shared().Record(
      "level_result", {{"followers", followers}, {"knock_backs", knockBacks}, {"level", level}, {"seconds", seconds}});
}

void B_GM_GameManager::OnInterstitialShown() {
  engine::Services::Analytics().AddAdEvent(engine::AdAction::Show, engine::AdType::Interstitial, "AD_NETWORK_NAME",
                                           "Interstitial");
}

void B_GM_GameManager::OnApplicationPause(bool paused) {
  if (Save) SaveProgress(*Save, "when the app paused");
  if (paused) engine::AnalyticsUpload::Kick();
}

void B_GM_GameManager::OnApplicationQuit() {
  if (Save) SaveProgress(*Save, "when the app quit");
}

// Keyed on this object's address: a later game manager built there must be able to listen.
void B_GM_GameManager::OnDestroy() {
  LevelSignals::LevelEnded.Remove(Action<bool, float>::Bind<&B_GM_GameManager::ActivateEndgame>(*this));
}

}  // namespace Base

BEELINE_COMPONENT(Base::B_GM_GameManager, "B_GM_GameManager");
