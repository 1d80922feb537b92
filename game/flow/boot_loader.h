#pragma once
#include <exception>
#include <vector>

#include "engine/core/task.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "engine/services/analytics.h"
#include "game/core/manager_base.h"

namespace Base {

class B_VFM_EffectsManager;

// A component with no behaviour of its own: the in-game editor a debug build could
// switch on. The boot loader enables or disables it.
class EditorInGame : public engine::Component {};

// Brings the game up when the scene is created: builds the event hub, straps the
// managers one after another in list order, runs the game start-up, switches the
// in-game editor and applies the target frame rate; then starts the social SDK and the
// analytics SDK, on iPhone once the tracking prompt is answered. Disabling it flushes
// every manager.
class B_BL_BootLoader : public engine::Component, public engine::ITrackingAuthorizationListener {
 public:
  int TargetFrameLimit = 60;
  bool HasTutorial = false;
  std::vector<engine::Ref<B_M_ManagerBase>> Managers;
  engine::Ref<B_VFM_EffectsManager> VfmEffectsManager;
  engine::Ref<EditorInGame> IngameEditor;
  bool RuntimeEditor = false;

  void Awake() override;
  void OnDisable() override;

  // Runs the boot sequence; returns as soon as it waits on an unfinished task.
  engine::Task<> InitiateBootLoading();
  // Why the boot sequence started on creation failed, if it did (broken game data is an
  // engine::DataError). Asking marks it seen; a failure nobody asks for is reported as an
  // unhandled error when the loader goes.
  std::exception_ptr TakeBootFailure() const { return boot_.TakeError(); }
  void InitCallback();

  void OnTrackingNotDetermined() override;
  void OnTrackingRestricted() override;
  void OnTrackingDenied() override;
  void OnTrackingAuthorized() override;

  static void Fields(engine::FieldList<B_BL_BootLoader>& f);

 private:
  engine::Task<> GameStartUp();
  void StartSocialSdk();
  void StartAnalyticsSdk();

  engine::Task<> boot_;
};

}  // namespace Base
