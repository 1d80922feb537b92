#include "game/player/player_main.h"

#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/render/animator.h"
#include "engine/render/animator_system.h"
#include "engine/tween/tweens.h"
#include "game/core/central_event_system.h"
#include "game/fx/camera_functions.h"
#include "game/fx/camera_near_fade.h"
#include "game/levels/level_manager.h"
#include "game/player/bee_look_wearer.h"
#include "game/player/wing_flap_system.h"
#include "game/track/dancer_stock.h"
#include "game/track/level_room.h"

void PlayerMain::Start() {
  Mods.clear();
  for (ModularBase* module : gameObject().GetComponents<ModularBase>()) Mods.emplace_back(module);
  for (auto& module : Mods)
    if (module) module->Setup(*this);

  using Events = Base::B_CES_CentralEventSystem;
  Events::Get(Events::BTN_OnStartPressed)
      .AddFunction(Base::EventFunction::Bind<&PlayerMain::ActivatePlayer>(*this), false);

  // A scene without the camera rig (a test, a tool) still plays; it just has no camera.
  if (Base::B_CF_Main_CameraFunctions* cameras = Base::B_CF_Main_CameraFunctions::instance.get())
    cameras->VirtualCameraSetAll(Base::ActiveVirtualCameras::VirCam1, &transform());

  OnEndReachedAction.Add(ModuleAction::Bind<&PlayerMain::DeactivatePlayer>(*this));
}

void PlayerMain::Update() {
  if (CanPlay && UpdateAction.HasSubscribers()) UpdateAction.Invoke();
}

void PlayerMain::FixedUpdate() {
  if (CanPlay && FixedUpdateAction.HasSubscribers()) FixedUpdateAction.Invoke();
}

// The start subscription is keyed on this object's address; one left behind by a player
// destroyed outside a level change would refuse the next player built at that address.
void PlayerMain::OnDestroy() {
  if (auto* start = Base::B_CES_CentralEventSystem::BTN_OnStartPressed)
    start->DeleteFunction(Base::EventFunction::Bind<&PlayerMain::ActivatePlayer>(*this));
}

void PlayerMain::ActivatePlayer() {
  // The dancers of the end are made now, while the level waits for its first frame, so
  // that the dance makes nothing.
  DancerStock::PrepareForLevel(world(), HiveWaltzer);
  // Dressed and with their renderers found now, so that their start in the dance finds
  // nothing left to build.
  for (engine::SceneObject* dancer : DancerStock::Waiting(world())) {
    for (auto* wearer : dancer->GetComponentsInChildren<BeeLookWearer>(true)) wearer->Dress();
    for (auto* fade : dancer->GetComponentsInChildren<CameraNearFade>(true)) fade->Prepare();
  }
  LevelRoom::PrepareForLevel(world());
  // The grid has room for the dancers now; so have the passes that look them up by it.
  const std::size_t spots = world().standing().room();
  if (auto* animators = world().FindSystem<engine::AnimatorSystem>()) animators->ReserveSpots(spots);
  if (auto* wings = world().FindSystem<WingFlapSystem>()) wings->ReserveSpots(spots);
  for (auto& module : Mods)
    if (module) module->Go();
  CanPlay = true;
}

engine::Task<> PlayerMain::DeactivatePlayer() {
  CanPlay = false;
  engine::Transform& self = transform();
  if (engine::Transform* model = self.GetChild(0)) model->gameObject().SetActive(false);
  if (!HiveWaltzer) {
    engine::Log::Error("PlayerMain: no HiveWaltzer template, the player cannot turn into a dancer");
    co_return;
  }

  engine::SceneObject& dancer = DancerStock::Take(world(), *HiveWaltzer);
  engine::Transform& dt = dancer.transform();
  dt.SetPosition(self.position());
  dt.SetRotation(glm::quat(1, 0, 0, 0));
  // The dancer goes with the level; with no level in place it stays beside the player
  // rather than outliving everything at the scene root.
  engine::Transform* spawnParent = Base::B_LC_LevelManager::ObjectSpawnParent.get();
  if (!spawnParent) spawnParent = self.parent();
  if (spawnParent) dt.SetParent(spawnParent, true);
  dt.SetLocalScale(self.localScale());
  const float yaw = self.eulerAngles().y;
  engine::Tweens::Rotate(dt, glm::vec3(0.0f, yaw + 180.0f, 0.0f), 0.3f);
  dancer_ = &dancer;

  // From here on only the dancer is touched: the player may be gone with its level.
  engine::Ref<engine::SceneObject> spawned = &dancer;
  const float wait = engine::Random::Range(0.2f, 0.4f);
  co_await engine::Delay(static_cast<long long>(wait * 1000.0f));
  if (!spawned) co_return;
  if (engine::Animator* animator = spawned->GetComponentInChildren<engine::Animator>()) {
    animator->Play("HiveWaltz");
    animator->speed = 0.7f;
  }
}

BEELINE_COMPONENT(PlayerMain, "PlayerMain");
