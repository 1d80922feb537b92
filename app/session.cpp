#include "app/session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/menu_driver.h"
#include "engine/app/frame_clock.h"
#include "engine/app/open_backend.h"
#include "engine/core/field_codec.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/application.h"
#include "engine/services/event_store.h"
#include "game/core/central_event_system.h"
#include "game/flow/game_manager.h"
#include "game/levels/level_manager.h"
#include "game/player/autopilot.h"

namespace {
constexpr const char* kMainScene = "Scenes/Main";
// The autopilot's picture: the last level's dance this many frames in (1.5 s, before the
// game-over menu covers it).
constexpr int kDanceShotFrame = 90;

void PrintState(void*) {
  if (auto* gm = Base::B_GM_GameManager::instance.get())
    std::printf("state: %s\n", std::string(engine::EnumName(gm->CurrentGameState())).c_str());
  std::fflush(stdout);
}

void PrintEvent(const engine::EventStore::Event& e) {
  std::printf("analytics: %s %s\n", e.kind.c_str(), e.data.dump().c_str());
  std::fflush(stdout);
}

// One run of the main scene, one frame per call of Frame(), on whatever backend the
// platform gives.
class GameSession {
 public:
  GameSession(const AppOptions& options, std::unique_ptr<engine::AppBackend> backend)
      : options_(options), backend_(std::move(backend)), menus_(options.autopilot, options.levels) {}

  void Start();
  bool Frame();
  void Finish();
  int exitCode() const { return exitCode_; }
  engine::AppBackend& backend() { return *backend_; }

 private:
  bool PictureFrameNext() const;

  AppOptions options_;
  std::unique_ptr<engine::AppBackend> backend_;
  engine::World world_;
  MenuDriver menus_;
  long long frame_ = 0;
  long long limit_ = -1;
  int levelsDancing_ = 0;  // levels whose end dance has begun
  int dancingFrames_ = 0;  // frames since the last level's dance began
  bool screenshotTaken_ = false;
  int exitCode_ = 0;
  std::vector<float> tickMs_;  // --trace: how long each frame's tick (update and draw) took
};

void GameSession::Start() {
  engine::Time::UseRealClock(!options_.headless);
  backend_->Attach(world_);
  if (options_.autopilot) {
    world_.System<Autopilot>().onLevelFinished = [this](const Autopilot::LevelReport& r) {
      ++levelsDancing_;
      auto* lm = Base::B_LC_LevelManager::instance.get();
      std::string name = lm ? Base::B_LC_LevelManager::NameOf(lm->currentLevel) : "?";
      std::printf("level %s: followers %d, knock-backs %d, %.1f s\n", name.c_str(), r.followersGathered, r.knockBacks,
                  r.seconds);
      std::fflush(stdout);
    };
  }
  const bool trace = options_.headless || options_.trace;
  if (trace) engine::EventStore::Shared().SetObserver(PrintEvent);

  world_.LoadScene(kMainScene);
  if (auto* e = Base::B_CES_CentralEventSystem::OnGameStateChange; e && trace) {
    e->AddFunction(Base::EventFunction::Raw(nullptr, &PrintState), true);
    PrintState(nullptr);
  }
  std::printf("beeline: loaded %s (%zu objects)%s\n", kMainScene, world_.objectCount(), backend_->description().c_str());
  std::fflush(stdout);
  if (options_.trace) tickMs_.reserve(1 << 16);
  limit_ = options_.frames >= 0 ? options_.frames
           : options_.autopilot ? static_cast<long long>(options_.levels) * 60 * 120
           : options_.headless  ? 600
                                : -1;
}

// Whether the frame about to be ticked is the one the picture is taken of: the last
// level's dance kDanceShotFrame frames in, or the last frame of a run of --frames.
bool GameSession::PictureFrameNext() const {
  if (options_.screenshot.empty() || screenshotTaken_) return false;
  const bool danceShot = options_.autopilot && levelsDancing_ >= options_.levels && dancingFrames_ + 1 == kDanceShotFrame;
  const bool lastFrame = !options_.autopilot && options_.frames >= 0 && frame_ + 1 == limit_;
  return danceShot || lastFrame;
}

bool GameSession::Frame() {
  if (limit_ >= 0 && frame_ >= limit_) return false;
  if (!backend_->PumpEvents(world_)) return false;
  if (!engine::Application::IsPlaying()) return false;
  const float dt = backend_->NextFrameDelta();
  if (options_.autopilot || options_.pressStart) menus_.Step(world_);
  const bool picture = PictureFrameNext();
  backend_->RequestDraw(world_, picture);
  const auto tickStart = std::chrono::steady_clock::now();
  world_.Tick(dt);
  if (options_.trace && tickMs_.size() < tickMs_.capacity())
    tickMs_.push_back(std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - tickStart).count());
  ++frame_;
  if (options_.autopilot && levelsDancing_ >= options_.levels) ++dancingFrames_;
  if (picture) screenshotTaken_ = backend_->SaveScreenshot(options_.screenshot);
  backend_->Present();
  return !(options_.autopilot && menus_.done() && dancingFrames_ > kDanceShotFrame);
}

void GameSession::Finish() {
  if (!options_.screenshot.empty() && !screenshotTaken_) {
    backend_->RequestDraw(world_, true);
    world_.Tick(engine::FrameClock::kFixedStep);
    screenshotTaken_ = backend_->SaveScreenshot(options_.screenshot);
  }
  if (!options_.screenshot.empty())
    std::printf(screenshotTaken_ ? "beeline: wrote %s\n" : "beeline: could not write %s\n", options_.screenshot.c_str());
  if (options_.autopilot)
    std::printf("beeline: the autopilot finished %d of %d levels in %lld frames\n", menus_.levelsFinished(),
                options_.levels, frame_);
  if (!tickMs_.empty()) {
    std::sort(tickMs_.begin(), tickMs_.end());
    std::printf("beeline: frame time median %.2f ms over %zu frames\n", tickMs_[tickMs_.size() / 2], tickMs_.size());
  }
  world_.NotifyApplicationQuit();
  std::printf("beeline: ran %lld frames (%.2f s of game time)\n", frame_, engine::Time::timeAsDouble);
  std::fflush(stdout);
  exitCode_ = options_.autopilot && menus_.levelsFinished() < options_.levels ? 5 : 0;
}
}  // namespace

int RunGame(const AppOptions& options) {
  engine::BackendOptions b;
  b.width = options.windowWidth;
  b.height = options.windowHeight;
  b.headless = options.headless;
  b.pictures = !options.screenshot.empty();
  std::string error;
  auto backend = engine::OpenBackend(b, error);
  if (!backend) {
    std::fprintf(stderr, "beeline: cannot open a window: %s\n", error.c_str());
    if (!options.headless) std::fprintf(stderr, "beeline: try --headless\n");
    return 4;
  }
  // Shared with the frame callbacks: a browser calls them after this function has returned.
  auto session = std::make_shared<GameSession>(options, std::move(backend));
  session->Start();
  session->backend().Run([session] { return session->Frame(); }, [session] { session->Finish(); });
  return session->exitCode();
}
