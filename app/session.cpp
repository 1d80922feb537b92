#include "app/session.h"

#include <exception>

#include <algorithm>
#include <chrono>
#include <limits>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/core/field_codec.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/platform/application.h"
#include "engine/platform/log.h"
#include "engine/platform/quit_signals.h"
#include "engine/render/app_window.h"
#include "engine/render/render_system.h"
#include "engine/services/event_store.h"
#include "engine/ui/ui_system.h"
#include "app/replay.h"
#include "game/flow/boot_loader.h"
#include "game/core/central_event_system.h"
#include "game/flow/game_manager.h"
#include "game/levels/level_manager.h"
#include "game/player/autopilot.h"
#include "game/ui/gui_manager.h"

namespace {
constexpr const char* kMainScene = "Scenes/Main";
constexpr float kFixedDt = 1.0f / 60.0f;

void PrintState(void*) {
  if (auto* gm = Base::B_GM_GameManager::instance.get())
    std::printf("state: %s\n", std::string(engine::EnumName(gm->CurrentGameState())).c_str());
  std::fflush(stdout);
}

// What the level-end hash needs when the game state changes.
struct LevelEndWatch {
  engine::World* world;
  ReplayHooks* hooks;
  static void OnStateChange(void* self) {
    auto* w = static_cast<LevelEndWatch*>(self);
    auto* gm = Base::B_GM_GameManager::instance.get();
    if (!gm || gm->CurrentGameState() != Base::GameStates::End) return;
    auto* lm = Base::B_LC_LevelManager::instance.get();
    w->hooks->LevelEnded(*w->world, lm ? Base::B_LC_LevelManager::NameOf(lm->currentLevel) : "?");
  }
};

// Broken game data found while booting ends the run (main reports it, exit 3); the
// boot loader keeps the failure of its sequence for this.
void RethrowBootFailure(engine::World& world) {
  for (auto& o : world.objects())
    if (auto* boot = o->GetComponent<Base::B_BL_BootLoader>())
      if (auto failure = boot->TakeBootFailure()) std::rethrow_exception(failure);
}

void PrintEvent(const engine::EventStore::Event& e) {
  std::printf("analytics: %s %s\n", e.kind.c_str(), e.data.dump().c_str());
  std::fflush(stdout);
}

// Without a window the pointer still reaches the UI, in the same screen space.
void ConnectHeadlessInput(engine::World& world, int width, int height) {
  world.System<engine::InputSystem>().SetScreenSize(width, height);
  world.System<engine::ui::UISystem>().SetScreenSize(static_cast<float>(width), static_cast<float>(height));
  engine::ConnectPointerToUi(world);
}

// Where a menu button is on screen, when its menu is in place.
std::optional<glm::vec2> ButtonCentre(engine::World& world, UI_CButtonTMProSubframe* button) {
  if (!button) return std::nullopt;
  auto& ui = world.System<engine::ui::UISystem>();
  auto rect = ui.ScreenRectOf(button->gameObject());
  if (!rect) return std::nullopt;
  glm::vec2 c = rect->center();
  glm::vec2 screen = ui.screenSize();
  if (c.x < 0 || c.y < 0 || c.x >= screen.x || c.y >= screen.y) return std::nullopt;
  if (ui.SelectableAt(c) == nullptr) return std::nullopt;
  return c;
}

bool MenuAtRest(engine::SceneObject* menu) {
  return menu && glm::length(menu->transform().localPosition()) < 0.5f;
}

// Presses the menu buttons for the autopilot (and --press-start): the start button
// when the main menu stands, "next level" when the game-over menu stands.
class MenuDriver {
 public:
  MenuDriver(bool playLevels, int levels) : playLevels_(playLevels), levels_(levels) {}
  bool done() const { return done_; }
  int levelsFinished() const { return finished_; }

  void Step(engine::World& world) {
    using Base::GameStates;
    auto* gm = Base::B_GM_GameManager::instance.get();
    if (!gm || done_) return;
    if (cooldown_ > 0) {
      --cooldown_;
      return;
    }
    const GameStates state = gm->CurrentGameState();
    if (state == GameStates::Start && GUIManager::Main && MenuAtRest(&GUIManager::Main->gameObject())) {
      if (!playLevels_ && pressedStart_) return;
      if (auto at = ButtonCentre(world, GUIManager::GetButton(Enum_Menu_MainComponent::BTN_Start))) {
        Autopilot::Click(world, *at);
        pressedStart_ = true;
        cooldown_ = 30;
      }
    } else if (state == GameStates::End && GUIManager::GameOver && MenuAtRest(&GUIManager::GameOver->gameObject())) {
      if (!playLevels_) return;
      ++finished_;
      if (finished_ >= levels_) {
        done_ = true;
        return;
      }
      if (auto at = ButtonCentre(world, GUIManager::GetButton(Enum_Menu_GameOverComponent::BTN_Sucess))) {
        Autopilot::Click(world, *at);
        cooldown_ = 30;
      }
    }
  }

 private:
  bool playLevels_;
  int levels_;
  int finished_ = 0;
  int cooldown_ = 30;
  bool pressedStart_ = false;
  bool done_ = false;
};
}  // namespace

int RunGame(const AppOptions& options) {
  if (options.verbose) engine::Log::SetVerbose(true);
  ReplayHooks hooks;
  {
    std::string error;
    if (!hooks.Prepare(options, error)) {
      std::fprintf(stderr, "beeline: %s\n", error.c_str());
      return 1;
    }
  }
  // A window unless told otherwise; headless runs render offscreen only for a screenshot.
  const bool render = !hooks.replaying() && (!options.headless || !options.screenshot.empty());
  std::unique_ptr<engine::AppWindow> window;
  if (render) {
    engine::WindowOptions w;
    w.width = options.windowWidth;
    w.height = options.windowHeight;
    w.headless = options.headless;
    std::string error;
    window = engine::AppWindow::Create(w, error);
    if (!window) {
      std::fprintf(stderr, "beeline: cannot open a window: %s\n", error.c_str());
      if (!options.headless) std::fprintf(stderr, "beeline: try --headless\n");
      return 4;
    }
  }
  // After the window, whose library sets handlers of its own, so these are the ones kept.
  engine::QuitSignals::Install();
  const bool simulated = options.headless;
  engine::Time::UseRealClock(!simulated);

  // Sound on the machine's output in a window. A headless run is silent: its clock runs
  // faster than real time, so what it played would be noise.
  struct SharedAudio {
    ~SharedAudio() { engine::audio::AudioDevice::SetShared(nullptr); }  // after the World
  } sharedAudio;
  if (options.headless)
    engine::Log::System(engine::LogLevel::Info, "audio: a headless run is silent");
  else
    engine::audio::AudioDevice::SetShared(engine::audio::AudioDevice::OpenOutput());

  engine::World world;
  int levelsDancing = 0;  // levels whose end dance has begun
  if (window)
    window->Attach(world);
  else if (hooks.replaying())
    ConnectHeadlessInput(world, hooks.screen().x, hooks.screen().y);
  else
    ConnectHeadlessInput(world, options.windowWidth, options.windowHeight);
  hooks.Attach(world);

  Autopilot* autopilot = nullptr;
  if (options.autopilot && !hooks.replaying()) {
    autopilot = &world.System<Autopilot>();
    autopilot->onLevelFinished = [&levelsDancing](const Autopilot::LevelReport& r) {
      ++levelsDancing;
      auto* lm = Base::B_LC_LevelManager::instance.get();
      std::string name = lm ? Base::B_LC_LevelManager::NameOf(lm->currentLevel) : "?";
      std::printf("level %s: followers %d, knock-backs %d, %.1f s\n", name.c_str(), r.followersGathered, r.knockBacks,
                  r.seconds);
      std::fflush(stdout);
    };
  }
  if (options.headless) engine::EventStore::Shared().SetObserver(PrintEvent);

  {
    // What goes wrong while the scene is built is held back until the boot is known to
    // have worked: after broken game data it is only the consequence, and the one line
    // naming the data is what the user needs.
    std::vector<std::string> held;
    engine::UnhandledErrors::SetHandler([&held](std::string_view what) { held.emplace_back(what); });
    try {
      world.LoadScene(kMainScene);
    } catch (...) {
      engine::UnhandledErrors::SetHandler(nullptr);
      throw;
    }
    engine::UnhandledErrors::SetHandler(nullptr);
    RethrowBootFailure(world);
    for (auto& what : held) std::fprintf(stderr, "[unhandled error] %s\n", what.c_str());
  }
  LevelEndWatch levelEnds{&world, &hooks};
  if (auto* e = Base::B_CES_CentralEventSystem::OnGameStateChange) {
    if (options.headless) {
      e->AddFunction(Base::EventFunction::Raw(nullptr, &PrintState), true);
      PrintState(nullptr);
    }
    e->AddFunction(Base::EventFunction::Raw(&levelEnds, &LevelEndWatch::OnStateChange), true);
  }
  std::printf("beeline: loaded %s (%zu objects)%s\n", kMainScene, world.objectCount(),
              window ? (" on " + window->rendererName()).c_str() : " headless");
  std::fflush(stdout);

  MenuDriver menus(options.autopilot, options.levels);
  // A replay's input all comes from its recording.
  const bool drive = !hooks.replaying() && (options.autopilot || options.pressStart);
  long long frame = 0;
  const long long limit = hooks.replaying()    ? std::numeric_limits<long long>::max()
                          : options.frames >= 0 ? options.frames
                          : options.autopilot ? static_cast<long long>(options.levels) * 60 * 120
                          : options.headless  ? 600
                                              : -1;
  int dancingFrames = 0;  // frames since the last level's dance began
  auto last = std::chrono::steady_clock::now();
  bool screenshotTaken = false;
  while (limit < 0 || frame < limit) {
    if (window && !window->PumpEvents(world)) break;
    if (!engine::Application::IsPlaying() || engine::QuitSignals::Requested()) break;
    float dt = kFixedDt;
    if (!simulated) {
      auto now = std::chrono::steady_clock::now();
      dt = std::clamp(std::chrono::duration<float>(now - last).count(), 0.0f, 0.1f);
      last = now;
    }
    if (hooks.replayFinished(frame)) break;
    if (drive) menus.Step(world);
    dt = hooks.BeforeTick(world, frame, dt);
    world.Tick(dt);
    ++frame;
    if (options.autopilot && levelsDancing >= options.levels) ++dancingFrames;
    if (window) {
      // The picture: of the last level's dance, 1.5 s in (before the game-over menu
      // covers it), or of the last frame of a run of --frames.
      const bool danceShot = options.autopilot && dancingFrames == 90;
      const bool lastFrame = !options.autopilot && options.frames >= 0 && frame == limit;
      if (!options.screenshot.empty() && !screenshotTaken && (danceShot || lastFrame))
        screenshotTaken = window->SaveScreenshot(options.screenshot);
      window->Present();
    }
    if (options.autopilot && !hooks.replaying() && menus.done() && dancingFrames > 90) break;
  }
  if (window && !options.screenshot.empty() && !screenshotTaken) {
    world.Tick(kFixedDt);
    screenshotTaken = window->SaveScreenshot(options.screenshot);
  }
  if (!options.screenshot.empty())
    std::printf(screenshotTaken ? "beeline: wrote %s\n" : "beeline: could not write %s\n", options.screenshot.c_str());
  if (options.autopilot && !hooks.replaying())
    std::printf("beeline: the autopilot finished %d of %d levels in %lld frames\n", menus.levelsFinished(), options.levels,
                frame);
  world.NotifyApplicationQuit();
  std::printf("beeline: ran %lld frames (%.2f s of game time)\n", frame, engine::Time::timeAsDouble);
  if (int status = hooks.Finish(); status != 0) return status;
  return options.autopilot && !hooks.replaying() && menus.levelsFinished() < options.levels ? 5 : 0;
}
