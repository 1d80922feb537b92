/*
 * Builds a playable level without a window or renderer and takes it down again. The constructor
 * empties a scratch data folder, points the engine at it, fills a World with managers, scenery and
 * one main level, and ticks twice, leaving the caller to start the game and tick on. Paths, log
 * switch, random state and event store are process-wide, so the order of the steps matters and one
 * game should live at a time.
 */
#include "headless_game.h"

#include <cmath>
#include <string>
#include <system_error>
#include <utility>

#include <unistd.h>

#include "engine/core/random.h"
#include "engine/input/input_system.h"
#include "engine/platform/application.h"
#include "engine/platform/log.h"
#include "engine/platform/resources.h"
#include "engine/render/directional_light.h"
#include "engine/render/sky.h"
#include "engine/services/event_store.h"
#include "engine/services/local_sdks.h"
#include "game/core/central_event_system.h"
#include "game/flow/game_manager.h"
#include "game/fx/camera_functions.h"
#include "game/levels/level_manager.h"
#include "game/player/autopilot.h"
#include "game/player/player_main.h"
#include "game/save/save_enums.h"
#include "game/save/save_system.h"
#include "game/track/world_scenery.h"

#include "alloc_counter.h"

namespace bench {
namespace fs = std::filesystem;

HeadlessGame::HeadlessGame(int mainLevel, bool autopilot, std::shared_ptr<engine::Template> level) {
  // The process id keeps benchmarks running side by side apart, but two games in one process share
  // this folder, and building the second would wipe the first's.
  data = fs::temp_directory_path() / ("beeline_bench_" + std::to_string(::getpid()));
  fs::remove_all(data);
  engine::Resources::SetRoot(fs::path(BEELINE_SOURCE_DIR) / "assets");
  engine::Application::SetPersistentDataPath(data);
  engine::Log::SetEnabled(false);
  // Analytics on, as the boot loader starts it: a level's start and end are recorded in the
  // data folder's event store, as in the game.
  engine::Services::Analytics().Initialize();
  (void)engine::EventStore::Shared();  // opened at the boot, as in the game, not at the start
  // A fixed seed, set before the World exists, so that runs draw the same random numbers.
  engine::Random::InitState(20261223);
  world = std::make_unique<engine::World>();
  world->System<engine::InputSystem>().SetScreenSize(540, 960);
  if (autopilot) world->System<Autopilot>();
  (void)Base::B_CES_CentralEventSystem::CentralEventSystemStrapping();
  engine::SceneObject& holder = world->CreateObject("LevelHolder");
  game = &world->CreateObject("GameManager").AddComponent<Base::B_GM_GameManager>();
  (void)game->ManagerStrapping();
  if (engine::Resources::Find("Prefabs/CameraRig", ".json")) {
    engine::SceneObject& rig = world->Instantiate("Prefabs/CameraRig");
    if (auto* cameras = rig.GetComponentInChildren<Base::B_CF_Main_CameraFunctions>()) (void)cameras->ManagerStrapping();
  }
  if (engine::Resources::Find("Prefabs/Effects", ".json")) world->Instantiate("Prefabs/Effects");
  // Each level dressed in its world, as the scene's level holder does it.
  auto& scenery = holder.AddComponent<WorldScenery>();
  // Searches the world as it stands, hence after the prefabs above are in.
  scenery.Sky = world->FindObjectOfType<engine::Sky>();
  scenery.Sun = world->FindObjectOfType<engine::DirectionalLight>();
  Base::SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::TutorialPlayed, 1);
  Base::SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel, mainLevel);
  // Counted from here, so the camera rig, effects and managers above stay out of the figure.
  const long long allocationsBefore = g_allocations.load();
  auto& levels = world->CreateObject("LevelManager").AddComponent<Base::B_LC_LevelManager>();
  (void)levels.ManagerStrapping();
  // Must be in place before LoadInLevel asks for the same index.
  if (level) levels.MainLevels[static_cast<std::size_t>(mainLevel)] = std::move(level);
  levels.LoadInLevel(mainLevel);
  world->Tick(kDt);
  world->Tick(kDt);
  levelSetupAllocations = g_allocations.load() - allocationsBefore;
}

HeadlessGame::~HeadlessGame() {
  // The World goes first, while the store and the folder its objects may use still exist.
  world.reset();
  engine::EventStore::CloseShared();
  std::error_code ec;
  fs::remove_all(data, ec);
}

PlayerMain* HeadlessGame::player() const { return world->FindObjectOfType<PlayerMain>(); }

// Without a player it answers true, so loops that wait for the dance end instead of spinning. The
// model is the player's first child, kept after the first call to spare a search each frame.
bool HeadlessGame::Dancing() {
  if (!model_) {
    PlayerMain* p = player();
    if (!p) return true;
    model_ = p->transform().GetChild(0);
  }
  return !model_ || !model_->gameObject().activeSelf();
}

void Finger::Down(engine::World& w) { w.System<engine::InputSystem>().PointerDown(at); }

void Finger::Move(engine::World& w) {
  // Sweeps x between 120 and 420 on the 540 wide screen, one full swing in about 126 calls (2 pi /
  // 0.05), starting from the centre.
  at.x = 270.0f + 150.0f * std::sin(static_cast<float>(frame++) * 0.05f);
  w.System<engine::InputSystem>().PointerMove(at);
}

}  // namespace bench
