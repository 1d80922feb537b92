#include "app/session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/menu_driver.h"
#include "app/replay.h"
#include "engine/app/frame_clock.h"
#include "engine/app/open_backend.h"
#include "engine/audio/audio_device.h"
#include "engine/core/field_codec.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/application.h"
#include "engine/platform/log.h"
#include "engine/platform/quit_signals.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/resources.h"
#include "engine/services/analytics_upload.h"
#include "engine/services/event_store.h"
#include "game/ui/settings_switch.h"
#include "game/core/central_event_system.h"
#include "game/flow/boot_loader.h"
#include "game/flow/game_manager.h"
#include "game/levels/level_manager.h"
#include "game/player/autopilot.h"
#include "game/save/wallet.h"
#include "game/scoring/score_system.h"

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

// The same for a level the boot found broken while the menu was already showing: asked
// every frame, and waited for before the run ends, so a run of a few frames says it too.
void RethrowLevelCheckFailure(bool wait) {
  if (auto* levels = Base::B_LC_LevelManager::instance.get())
    if (auto failure = levels->TakeCheckFailure(wait)) std::rethrow_exception(failure);
}

// Sound on the machine's output in a window. A headless run is silent: its clock runs
// faster than real time, so what it played would be noise. The shared device is let go
// after the World, whose sound components hold voices on it.
struct SharedAudio {
  explicit SharedAudio(bool headless) {
    // Said with the run's other lines on stdout, so that stderr keeps to what went wrong.
    if (headless)
      std::printf("beeline: a headless run is silent\n");
    else
      engine::audio::AudioDevice::SetShared(engine::audio::AudioDevice::OpenOutput());
  }
  ~SharedAudio() { engine::audio::AudioDevice::SetShared(nullptr); }
};

// The collector address authored with the game (empty as shipped: nothing is sent).
std::string AuthoredCollectorUrl() {
  const auto file = engine::Resources::Find("Settings/Analytics", ".json");
  if (!file) return {};
  std::ifstream in(*file);
  const auto json = nlohmann::json::parse(in, nullptr, false);
  if (!json.is_object() || !json.contains("CollectorUrl") || !json["CollectorUrl"].is_string()) {
    std::fprintf(stderr, "beeline: %s: \"CollectorUrl\" is not a text; no analytics are sent\n", file->string().c_str());
    return {};
  }
  return json["CollectorUrl"].get<std::string>();
}

// The events' upload to the studio's collector, when one is configured: started with the
// run (what earlier runs left goes first) and given a last try when it ends. A replay
// (its events are a copy of a run's) and a run that cannot write its data folder send
// nothing.
void StartUpload(const AppOptions& options, bool replaying) {
  auto& store = engine::EventStore::Shared();
  if (replaying || !store.ok() || !engine::DataFolder::CanWrite()) return;
  const auto settings = engine::UploadSettingsForRun(AuthoredCollectorUrl(), options.analyticsUrl);
  if (settings.url.empty()) return;
  engine::AnalyticsUpload::SetPlayerAllowed(SettingsSwitch::AnalyticsOn());
  store.SetRecordedHook(&engine::AnalyticsUpload::OnRecorded, nullptr);
  engine::AnalyticsUpload::Start(store.file(), settings);
}

// One run of the main scene, one frame per call of Frame(), on whatever backend the
// platform gives.
class GameSession {
 public:
  GameSession(const AppOptions& options, std::unique_ptr<ReplayHooks> hooks, std::unique_ptr<engine::AppBackend> backend)
      : options_(options),
        hooks_(std::move(hooks)),
        backend_(std::move(backend)),
        headless_(options.headless || hooks_->replaying()),
        audio_(headless_),
        menus_(options.autopilot, options.levels) {}

  void Start();
  bool Frame();
  void Finish();
  int exitCode() const { return exitCode_; }
  engine::AppBackend& backend() { return *backend_; }

 private:
  bool PictureFrameNext() const;
  void LoadScene();

  AppOptions options_;
  std::unique_ptr<ReplayHooks> hooks_;
  std::unique_ptr<engine::AppBackend> backend_;
  bool headless_;
  SharedAudio audio_;  // declared before the World, so it is let go after it
  engine::World world_;
  MenuDriver menus_;
  LevelEndWatch levelEnds_{&world_, hooks_.get()};
  long long frame_ = 0;
  long long limit_ = -1;
  int levelsDancing_ = 0;  // levels whose end dance has begun
  int dancingFrames_ = 0;  // frames since the last level's dance began
  bool screenshotTaken_ = false;
  int exitCode_ = 0;
  std::vector<float> tickMs_;  // --trace: how long each frame's tick (update and draw) took
};

void GameSession::Start() {
  engine::Time::UseRealClock(!headless_);
  backend_->Attach(world_);
  hooks_->Attach(world_);
  if (options_.autopilot && !hooks_->replaying()) {
    if (options_.skill < 1.0f) world_.System<Autopilot>().SetSkill(options_.skill, options_.seed);
    world_.System<Autopilot>().onLevelFinished = [this](const Autopilot::LevelReport& r) {
      ++levelsDancing_;
      auto* lm = Base::B_LC_LevelManager::instance.get();
      std::string name = lm ? Base::B_LC_LevelManager::NameOf(lm->currentLevel) : "?";
      const int score = ScoreSystem::instance ? ScoreSystem::instance->Score() : 0;
      std::printf("level %s: followers %d, knock-backs %d, %.1f s, score %d\n", name.c_str(), r.followersGathered,
                  r.knockBacks, r.seconds, score);
      // The wallet as the level's success left it.
      std::printf("coins %d\n", static_cast<int>(Base::Wallet::Coins()));
      std::fflush(stdout);
    };
  }
  const bool trace = options_.headless || options_.trace;
  if (trace) engine::EventStore::Shared().SetObserver(PrintEvent);

  LoadScene();
  StartUpload(options_, hooks_->replaying());
  if (auto* e = Base::B_CES_CentralEventSystem::OnGameStateChange) {
    if (trace) {
      e->AddFunction(Base::EventFunction::Raw(nullptr, &PrintState), true);
      PrintState(nullptr);
    }
    e->AddFunction(Base::EventFunction::Raw(&levelEnds_, &LevelEndWatch::OnStateChange), true);
  }
  std::printf("beeline: loaded %s (%zu objects)%s\n", kMainScene, world_.objectCount(), backend_->description().c_str());
  std::fflush(stdout);
  if (options_.trace) tickMs_.reserve(1 << 16);
  // A replay lasts as long as its recorded run, or less with --frames.
  limit_ = options_.frames >= 0    ? options_.frames
           : hooks_->replaying()   ? hooks_->recordedFrames()
           : options_.autopilot    ? static_cast<long long>(options_.levels) * 60 * 120
           : options_.headless     ? 600
                                   : -1;
}

void GameSession::LoadScene() {
  // What goes wrong while the scene is built is held back until the boot is known to
  // have worked: after broken game data it is only the consequence, and the one line
  // naming the data is what the user needs.
  std::vector<std::string> held;
  engine::UnhandledErrors::SetHandler([&held](std::string_view what) { held.emplace_back(what); });
  try {
    world_.LoadScene(kMainScene);
  } catch (...) {
    engine::UnhandledErrors::SetHandler(nullptr);
    throw;
  }
  engine::UnhandledErrors::SetHandler(nullptr);
  RethrowBootFailure(world_);
  RethrowLevelCheckFailure(false);
  for (auto& what : held) std::fprintf(stderr, "[unhandled error] %s\n", what.c_str());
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
  RethrowLevelCheckFailure(false);
  if (limit_ >= 0 && frame_ >= limit_) return false;
  if (!backend_->PumpEvents(world_)) return false;
  if (!engine::Application::IsPlaying() || engine::QuitSignals::Requested()) return false;
  if (hooks_->replayFinished(frame_)) return false;
  float dt = backend_->NextFrameDelta();
  // A replay's input all comes from its recording.
  if (!hooks_->replaying() && (options_.autopilot || options_.pressStart)) menus_.Step(world_);
  if (hooks_->recordingFull()) {
    std::printf("beeline: the recording holds as much as a recording may (%lld frames); the run ends here\n", frame_);
    return false;
  }
  dt = hooks_->BeforeTick(world_, frame_, dt);
  const bool picture = PictureFrameNext();
  backend_->RequestDraw(world_, picture);
  const auto tickStart = std::chrono::steady_clock::now();
  world_.Tick(dt);
  if (options_.trace && tickMs_.size() < tickMs_.capacity())
    tickMs_.push_back(std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - tickStart).count());
  ++frame_;
  if (options_.trace && frame_ == 1) {
    // Launch to the first frame, for bench_launch: the boot and the first tick are done.
    std::printf("beeline: first frame done\n");
    std::fflush(stdout);
  }
  if (options_.autopilot && levelsDancing_ >= options_.levels) ++dancingFrames_;
  if (picture) screenshotTaken_ = backend_->SaveScreenshot(options_.screenshot);
  backend_->Present();
  return !(options_.autopilot && !hooks_->replaying() && menus_.done() && dancingFrames_ > kDanceShotFrame);
}

void GameSession::Finish() {
  RethrowLevelCheckFailure(true);
  if (!options_.screenshot.empty() && !screenshotTaken_) {
    backend_->RequestDraw(world_, true);
    world_.Tick(engine::FrameClock::kFixedStep);
    screenshotTaken_ = backend_->SaveScreenshot(options_.screenshot);
  }
  if (!options_.screenshot.empty())
    std::printf(screenshotTaken_ ? "beeline: wrote %s\n" : "beeline: could not write %s\n", options_.screenshot.c_str());
  if (options_.autopilot && !hooks_->replaying())
    std::printf("beeline: the autopilot finished %d of %d levels in %lld frames\n", menus_.levelsFinished(),
                options_.levels, frame_);
  if (!tickMs_.empty()) {
    std::sort(tickMs_.begin(), tickMs_.end());
    std::printf("beeline: frame time median %.2f ms over %zu frames\n", tickMs_[tickMs_.size() / 2], tickMs_.size());
  }
  world_.NotifyApplicationQuit();
  if (engine::AnalyticsUpload::Running()) {
    // The session ends before the last try, so its end goes with it.
    engine::EventStore::Shared().EndSession();
    engine::AnalyticsUpload::Stop();
  }
  std::printf("beeline: ran %lld frames (%.2f s of game time)\n", frame_, engine::Time::timeAsDouble);
  std::fflush(stdout);
  const bool cutShort = (options_.frames >= 0 && frame_ >= options_.frames) || engine::QuitSignals::Requested();
  if (int status = hooks_->Finish(frame_, cutShort); status != 0)
    exitCode_ = status;
  else
    exitCode_ = options_.autopilot && !hooks_->replaying() && menus_.levelsFinished() < options_.levels ? 5 : 0;
}
}  // namespace

int RunGame(const AppOptions& options) {
  if (options.verbose) engine::Log::SetVerbose(true);
  auto hooks = std::make_unique<ReplayHooks>();
  if (auto problem = hooks->Prepare(options)) {
    std::fprintf(stderr, "beeline: %s\n", problem->c_str());
    return 1;
  }
  engine::BackendOptions b;
  b.width = hooks->replaying() ? hooks->screen().x : options.windowWidth;
  b.height = hooks->replaying() ? hooks->screen().y : options.windowHeight;
  // A replay runs headless: its input and frame times all come from the recording.
  b.headless = options.headless || hooks->replaying();
  b.pictures = !hooks->replaying() && !options.screenshot.empty();
  auto backend = engine::OpenBackend(b);
  if (!backend) {
    std::fprintf(stderr, "beeline: cannot open a window: %s\n", backend.error().c_str());
    if (!options.headless) std::fprintf(stderr, "beeline: try --headless\n");
    return 4;
  }
  // Again after the window, whose library may set handlers of its own, so these are the
  // ones kept; not when a signal came already (its handler is spent by design).
  if (!engine::QuitSignals::Requested()) engine::QuitSignals::Install();
  // Shared with the frame callbacks: a browser calls them after this function has returned.
  auto session = std::make_shared<GameSession>(options, std::move(hooks), std::move(*backend));
  session->Start();
  session->backend().Run([session] { return session->Frame(); }, [session] { session->Finish(); });
  return session->exitCode();
}
