#include "game/flow/boot_loader.h"

#include <stdexcept>
#include <string>

#include "engine/core/scene_object.h"
#include "engine/platform/application.h"
#include "engine/platform/log.h"
#include "engine/services/analytics_upload.h"
#include "engine/services/local_sdks.h"
#include "engine/tween/tweens.h"
#include "game/audio/sound_bank.h"
#include "game/core/central_event_system.h"
#include "game/flow/game_manager.h"
#include "game/fx/effects_manager.h"
#include "game/fx/vfx_manager.h"
#include "game/levels/level_manager.h"
#include "game/save/save_enums.h"
#include "game/save/save_system.h"
#include "game/ui/gui_manager.h"

namespace Base {

void B_BL_BootLoader::Fields(engine::FieldList<B_BL_BootLoader>& f) {
  f.Add("TargetFrameLimit", &B_BL_BootLoader::TargetFrameLimit)
      .Add("HasTutorial", &B_BL_BootLoader::HasTutorial)
      .Add("Managers", &B_BL_BootLoader::Managers)
      .Add("VfmEffectsManager", &B_BL_BootLoader::VfmEffectsManager)
      .Add("RuntimeEditor", &B_BL_BootLoader::RuntimeEditor);
}

void B_BL_BootLoader::Awake() {
  // Every step it waits for is already complete, so the sequence runs to its end here;
  // a failure ends the sequence and is kept for the program to ask (TakeBootFailure).
  boot_ = InitiateBootLoading();
  StartSocialSdk();
  StartAnalyticsSdk();
}

engine::Task<> B_BL_BootLoader::InitiateBootLoading() {
  engine::Log::SetEnabled(false);
  co_await B_CES_CentralEventSystem::CentralEventSystemStrapping();
  for (std::size_t i = 0; i < Managers.size(); ++i) {
    B_M_ManagerBase* manager = Managers[i].get();
    if (!manager) throw std::runtime_error("Boot loader: manager " + std::to_string(i) + " of the list is missing");
    co_await manager->ManagerStrapping();
  }
  co_await GameStartUp();

  IngameEditor = gameObject().GetComponent<EditorInGame>();
  if (!IngameEditor) throw std::runtime_error("Boot loader: its scene object has no EditorInGame component");
  IngameEditor->SetEnabled(RuntimeEditor);

  engine::Application::SetTargetFrameRate(TargetFrameLimit < 1 ? -1 : TargetFrameLimit);
}

engine::Task<> B_BL_BootLoader::GameStartUp() {
  // The sounds are read whole here, in every kind of run (a silent one too): broken sound
  // data is broken game data, not a game that plays on without its sounds.
  (void)SoundBank::Shipped();
  if (!HasTutorial) SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::TutorialPlayed, 1);
  if (!VfmEffectsManager) throw std::runtime_error("Boot loader: VfmEffectsManager is not set");
  co_await VfmEffectsManager->VFXManagerStrapping();
  co_await EffectsManager::EffectsManagerStrapping();
  auto* game = B_GM_GameManager::instance.get();
  if (!game) throw std::runtime_error("Boot loader: the game manager was not strapped");
  game->CurrentGameState(GameStates::Start);

  // Only damaged storage holds a flag other than 0 or 1; the level lists would then
  // never put a level in place. Such a flag counts as 0.
  for (Enum_MainSave flag : {Enum_MainSave::TutorialPlayed, Enum_MainSave::GameFinished}) {
    const int value = SaveSystem::GetDataInt(Enum_Saves::MainSave, flag);
    if (value != 0 && value != 1) {
      engine::Log::System(engine::LogLevel::Warning, "Stored " + std::string(engine::EnumName(flag)) + " was " +
                                                         std::to_string(value) + ", which is neither 0 nor 1; using 0");
      SaveSystem::SetData(Enum_Saves::MainSave, flag, 0);
    }
  }

  auto* levels = B_LC_LevelManager::instance.get();
  if (!levels) throw std::runtime_error("Boot loader: the level manager was not strapped");
  levels->LoadInLevel(SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel));
  // The other levels are read while the menu shows; one found broken still ends the run
  // (the program asks the level manager each frame and before it exits).
  levels->CheckEveryLevel();
  if (!game->Save->SaveAllData())
    engine::Log::Warning("Progress was not fully saved after the boot; the next save writes it again");
  GUIManager::ActivateOnePanel(Enum_MenuTypes::Menu_Main, 0.2f);
}

void B_BL_BootLoader::StartSocialSdk() {
  auto& social = engine::Services::Social();
  if (social.IsInitialized())
    social.ActivateApp();
  else
    social.Init([ref = engine::Ref<B_BL_BootLoader>(this)] {
      if (ref) ref->InitCallback();
    });
}

void B_BL_BootLoader::InitCallback() {
  auto& social = engine::Services::Social();
  if (social.IsInitialized())
    social.ActivateApp();
  else
    engine::Log::Info("Failed to Initialize the Social SDK");
}

// On iPhone the SDK may start only once the player has answered the tracking prompt;
// whatever the answer, it starts then (the four listener hooks below). The boot loader
// lives as long as the main scene, so it can stand as the listener of a late answer.
void B_BL_BootLoader::StartAnalyticsSdk() {
  auto& analytics = engine::Services::Analytics();
  if (engine::Application::Platform() == engine::RuntimePlatform::IPhonePlayer) {
    // Nothing leaves the device before the player has allowed tracking.
    engine::AnalyticsUpload::SetTrackingAllowed(false);
    analytics.RequestTrackingAuthorization(*this);
  }
  else
    analytics.Initialize();
}

void B_BL_BootLoader::OnTrackingNotDetermined() { engine::Services::Analytics().Initialize(); }
void B_BL_BootLoader::OnTrackingRestricted() { engine::Services::Analytics().Initialize(); }
void B_BL_BootLoader::OnTrackingDenied() { engine::Services::Analytics().Initialize(); }
void B_BL_BootLoader::OnTrackingAuthorized() {
  engine::AnalyticsUpload::SetTrackingAllowed(true);
  engine::Services::Analytics().Initialize();
}

void B_BL_BootLoader::OnDisable() {
  for (auto& manager : Managers)
    if (manager) (void)manager->ManagerDataFlush();
  engine::Tweens::KillAll(false);
}

}  // namespace Base

BEELINE_COMPONENT(Base::B_BL_BootLoader, "B_BL_BootLoader");
BEELINE_COMPONENT(Base::EditorInGame, "EditorInGame");
