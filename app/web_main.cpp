// The beeline page's program: the page's query (?autopilot&levels=2) is the command line;
// the game starts once the data folder's stored files have loaded from IndexedDB (saving
// nothing when another tab holds them or the browser has no store).
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/session.h"
#include "engine/app/web/web_storage.h"
#include "engine/core/field_codec.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/application.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/resources.h"
#include "engine/services/event_store.h"
#include "engine/ui/ui_system.h"
#include "game/levels/level_manager.h"
#include "game/player/player_main.h"
#include "game/save/wallet.h"
#include "game/ui/gui_manager.h"
#include "game/ui/settings_switch.h"

namespace {
AppOptions g_options;

// "?autopilot&levels=2" as {"--autopilot", "--levels", "2"}.
std::vector<std::string> QueryArguments() {
  char* text = reinterpret_cast<char*>(EM_ASM_INT({
    var out = [];
    new URLSearchParams(location.search).forEach(function(v, k) {
      out.push('--' + k);
      if (v !== '') out.push(v);
    });
    return allocateUTF8(out.join('\n'));
  }));
  std::vector<std::string> args;
  std::string all = text ? text : "";
  std::free(text);
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

void ShowError(const std::string& message) {
  std::fprintf(stderr, "beeline: %s\n", message.c_str());
  EM_ASM({ if (Module.showError) Module.showError(UTF8ToString($0)); }, message.c_str());
}

void StartGame(const std::string& storageProblem) {
  if (g_options.analyticsDump) {
    for (auto& e : engine::EventStore::ReadFile(engine::Application::PersistentDataPath() / "analytics.db"))
      std::printf("%s\n", engine::EventStore::ToJson(e).dump().c_str());
    std::printf("beeline: analytics dump done\n");
    std::fflush(stdout);
    return;
  }
  if (g_options.trace) EM_ASM({ console.log('beeline: stored files loaded at ' + performance.now().toFixed(0) + ' ms'); });
  // The page already shows the line; the run keeps its hands off the folder, as a desktop
  // run does when another copy holds it.
  if (!storageProblem.empty()) {
    engine::DataFolder::Decline();
    std::fprintf(stderr, "beeline: %s\n", storageProblem.c_str());
  }
  try {
    const int code = RunGame(g_options);
    if (code != 0) ShowError("the game stopped (" + std::to_string(code) + ")");
  } catch (const engine::DataError& e) {
    ShowError(std::string("broken game data: ") + e.what());
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
}
}  // namespace

// For the page's tests: where the bee is across the track (NaN before a level has one).
extern "C" EMSCRIPTEN_KEEPALIVE double beeline_player_x() {
  engine::World* world = engine::World::Current();
  PlayerMain* player = world ? world->FindObjectOfType<PlayerMain>() : nullptr;
  return player ? static_cast<double>(player->transform().position().x) : __builtin_nan("");
}

// For the page's tests: the game's clock in seconds (it stands still while the game is paused).
extern "C" EMSCRIPTEN_KEEPALIVE double beeline_game_time() { return engine::Time::timeAsDouble; }

// "x y": the centre of an object on screen in CSS pixels, empty when it is not on screen.
const char* ScreenCentre(const engine::SceneObject* object, double pixelRatio) {
  static std::string out;
  out.clear();
  engine::World* world = engine::World::Current();
  if (!world || !object || pixelRatio <= 0) return out.c_str();
  if (auto rect = world->System<engine::ui::UISystem>().ScreenRectOf(*object)) {
    const glm::vec2 c = rect->center() / static_cast<float>(pixelRatio);
    out = std::to_string(c.x) + " " + std::to_string(c.y);
  }
  return out.c_str();
}

// For the page's tests: the start button's centre, the centre of the main menu's switch
// of a setting ("Sound", "Vibration"), and the current level's name.
extern "C" EMSCRIPTEN_KEEPALIVE const char* beeline_start_button(double pixelRatio) {
  auto* button = GUIManager::GetButton(Enum_Menu_MainComponent::BTN_Start);
  return ScreenCentre(button ? &button->gameObject() : nullptr, pixelRatio);
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* beeline_settings_switch(const char* setting, double pixelRatio) {
  engine::World* world = engine::World::Current();
  const engine::SceneObject* found = nullptr;
  if (world && setting)
    for (SettingsSwitch* s : world->FindObjectsOfType<SettingsSwitch>())
      if (s->Setting == setting) found = &s->gameObject();
  return ScreenCentre(found, pixelRatio);
}

// For the page's tests: "left top right bottom" in CSS pixels of the start button ("start")
// or of the level's score panel, the HUD's top row ("score"); empty when it is not on screen.
extern "C" EMSCRIPTEN_KEEPALIVE const char* beeline_widget_rect(const char* which, double pixelRatio) {
  static std::string out;
  out.clear();
  engine::World* world = engine::World::Current();
  if (!world || !which || pixelRatio <= 0) return out.c_str();
  const engine::SceneObject* object = nullptr;
  if (std::strcmp(which, "start") == 0) {
    if (auto* b = GUIManager::GetButton(Enum_Menu_MainComponent::BTN_Start)) object = &b->gameObject();
  } else if (std::strcmp(which, "score") == 0) {
    if (auto* p = GUIManager::GetPanel(Enum_Menu_PlayerOverlayComponent::PlayerScorePanel)) object = &p->gameObject();
  }
  if (!object) return out.c_str();
  if (auto r = world->System<engine::ui::UISystem>().ScreenRectOf(*object)) {
    const auto k = static_cast<float>(pixelRatio);
    out = std::to_string(r->x / k) + " " + std::to_string(r->y / k) + " " + std::to_string((r->x + r->width) / k) + " " +
          std::to_string((r->y + r->height) / k);
  }
  return out.c_str();
}

// For the page's tests: the coins in the wallet.
extern "C" EMSCRIPTEN_KEEPALIVE int beeline_coins() { return static_cast<int>(Base::Wallet::Coins()); }

extern "C" EMSCRIPTEN_KEEPALIVE const char* beeline_level_name() {
  static std::string out;
  auto* lm = Base::B_LC_LevelManager::instance.get();
  out = lm ? Base::B_LC_LevelManager::NameOf(lm->currentLevel) : "";
  return out.c_str();
}

int main() {
  auto options = ParseOptions(QueryArguments());
  if (!options) {
    ShowError(options.error());
    return 2;
  }
  g_options = *options;
  engine::Resources::SetRoot("/assets");
  engine::Application::SetPersistentDataPath("/data");
  engine::Random::InitState(g_options.seed);
  engine::web::MountPersistentFolder("/data", &StartGame);
  return 0;
}
