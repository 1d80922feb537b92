/*
 * Records a run and plays it back, using a hash of the game state at each level end to tell
 * whether the two went alike. Prepare sets up either a recorder or a scratch data folder with a
 * player, and at most one of the two exists. The main loop then passes each frame through
 * BeforeTick, and LevelEnded collects the hash lines that Finish saves or compares. In a plain run
 * neither exists, and the hooks change nothing.
 */
#include "app/replay.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/platform/application.h"
#include "engine/platform/files.h"
#include "game/player/player_follower_manager.h"
#include "game/player/player_main.h"
#include "game/save/save_object.h"
#include "game/save/save_system.h"
#include "game/save/save_system_editor.h"
#include "game/scoring/score_system.h"

namespace {
// FNV-1a over the exact bits: the same binary gives the same hash for the same state.
struct Fnv {
  std::uint64_t h = 1469598103934665603ull;
  void Bytes(const void* data, std::size_t n) {
    auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  }
  // The extra byte closes each text, so that "ab" then "c" does not feed the same bytes as "a"
  // then "bc".
  void Text(const std::string& s) {
    Bytes(s.data(), s.size());
    Bytes("", 1);
  }
  template <class T>
  void Value(const T& v) {
    // Hashes the memory of the value as it stands, so pass only types without padding, whose bytes
    // are not set reliably.
    Bytes(&v, sizeof v);
  }
};

// The files of the data folder a run's progress lives in (not the analytics store).
std::vector<std::string> ProgressFiles(const std::filesystem::path& dir) {
  // Names are relative to the data folder, because Prepare joins them to the scratch folder on
  // replay. prefs.json goes first, so the limit on the number of files cannot push it out. A
  // missing Saves folder sets ec and the loop ends at once.
  std::vector<std::string> out;
  std::error_code ec;
  if (std::filesystem::is_regular_file(dir / "prefs.json", ec)) out.push_back("prefs.json");
  for (auto it = std::filesystem::directory_iterator(dir / "Saves", ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec))
    if (it->is_regular_file(ec) && it->path().extension() == ".save") out.push_back("Saves/" + it->path().filename().string());
  return out;
}
}  // namespace

std::string StateHash(engine::World& world) {
  Fnv f;
  if (auto* player = world.FindObjectOfType<PlayerMain>()) {
    const engine::Transform& t = player->transform();
    f.Value(t.position());
    f.Value(t.rotation());
    if (auto* swarm = player->GetComponent<PlayerFollowerManager>()) {
      // The count goes in even for followers without a transform, whose positions are skipped.
      f.Value(swarm->Followers.size());
      for (auto& follower : swarm->Followers)
        if (follower._transform) f.Value(follower._transform->position());
    }
  }
  const std::int32_t score = ScoreSystem::instance ? ScoreSystem::instance->Score() : 0;
  f.Value(score);
  for (Base::SaveObject* save : Base::SaveSystem::Registry().SaveObjects()) {
    f.Text(save->SaveName);
    for (const std::string& entry : save->CreateEnums()) {
      f.Text(entry);
      f.Text(Base::SaveSystem::GetDataStringByName(save->SaveName, entry).value_or(""));
    }
  }
  // Sixteen hex digits, padded with zeros, and the terminator.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(f.h));
  return text;
}

ReplayHooks::~ReplayHooks() {
  // Only a replay that got as far as making its folder has anything to undo. GameSession declares
  // its hooks before its World, so the World is already gone when the folder is removed.
  if (scratch_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(scratch_, ec);
  engine::Application::SetPersistentDataPath({});
}

std::optional<std::string> ReplayHooks::Prepare(const AppOptions& options) {
  if (!options.record.empty()) {
    recorder_ = std::make_unique<engine::InputRecorder>();
    recordFile_ = options.record;
    auto& r = recorder_->recording();
    // main has already seeded Random with this same number; a replay seeds it again from the
    // recording.
    r.seed = options.seed;
    const auto dir = engine::Application::PersistentDataPath();
    for (const std::string& name : ProgressFiles(dir)) {
      if (r.files.size() == engine::InputRecording::kMaxFiles) break;
      if (auto bytes = engine::ReadFileBounded(dir / name, engine::InputRecording::kMaxFileBytes))
        r.files.emplace_back(name, *bytes);
    }
    return std::nullopt;
  }
  if (options.replay.empty()) return std::nullopt;
  auto loaded = engine::InputRecording::Load(options.replay);
  if (!loaded) return std::move(loaded).error();
  recorded_ = std::move(*loaded);
  std::string pattern = (std::filesystem::temp_directory_path() / "beeline-replay-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, hence the writable buffer.
  if (!::mkdtemp(pattern.data())) return "cannot make a scratch data folder: " + std::string(std::strerror(errno));
  // Noted before any file is copied, so the destructor also clears up when a copy below fails.
  scratch_ = pattern;
  for (auto& [name, bytes] : recorded_->files) {
    std::error_code ec;
    std::filesystem::create_directories((scratch_ / name).parent_path(), ec);
    std::ofstream out(scratch_ / name, std::ios::binary | std::ios::trunc);
    // The flush makes a failed write, such as on a full disk, show here instead of going unnoticed
    // when the stream closes.
    if (ec || !(out << bytes) || !out.flush())
      return "cannot put the recorded " + name + " into the scratch data folder " + scratch_.string();
  }
  engine::Application::SetPersistentDataPath(scratch_);
  engine::Random::InitState(recorded_->seed);
  player_ = std::make_unique<engine::InputPlayer>(*recorded_);
  return std::nullopt;
}

void ReplayHooks::Attach(engine::World& world) {
  if (!recorder_) return;
  recorder_->Attach(world);
  // The space the events come in: the window's drawable size, or the headless screen.
  // (A window resized during the run replays in its first size.)
  const glm::ivec2 screen = world.System<engine::InputSystem>().screenSize();
  recorder_->recording().width = screen.x;
  recorder_->recording().height = screen.y;
}

float ReplayHooks::BeforeTick(engine::World& world, long long frame, float dt) {
  if (recorder_) recorder_->Frame(frame, dt);
  if (!player_) return dt;
  player_->InjectFrame(world);
  // The recorded frame time replaces the measured one, since the same input over different time
  // steps would not give the same state.
  return player_->FrameTime(frame, dt);
}

void ReplayHooks::LevelEnded(engine::World& world, const std::string& level) {
  if (!recorder_ && !player_) return;
  // The level's name is part of the line, so reaching another level counts as a difference too.
  std::string line = level + " " + StateHash(world);
  std::printf("level-end hash: %s\n", line.c_str());
  std::fflush(stdout);
  hashes_.push_back(std::move(line));
}

int ReplayHooks::Finish(long long frames, bool cutShort) {
  if (recorder_) {
    recorder_->recording().hashes = hashes_;
    if (auto problem = recorder_->recording().Save(recordFile_)) {
      std::fprintf(stderr, "beeline: %s\n", problem->c_str());
      return 1;
    }
    std::printf("beeline: recorded %lld frames and %zu input events to %s\n", recorder_->recording().frames,
                recorder_->recording().events.size(), recordFile_.c_str());
    return 0;
  }
  if (!recorded_) return 0;
  // A replay stopped early is held only to the hashes it reached: 2 equal ones out of 5 recorded
  // pass. The size test comes before std::equal, which would otherwise read past the recorded
  // list. A mismatch falls through to the report below.
  if (cutShort && frames < recorded_->frames && hashes_.size() <= recorded_->hashes.size() &&
      std::equal(hashes_.begin(), hashes_.end(), recorded_->hashes.begin())) {
    std::printf("beeline: the replay stopped at frame %lld of %lld and matches its recording so far (%zu of %zu level hashes)\n",
                frames, recorded_->frames, hashes_.size(), recorded_->hashes.size());
    return 0;
  }
  if (hashes_ == recorded_->hashes) {
    std::printf("beeline: the replay matches its recording (%zu level hashes)\n", hashes_.size());
    return 0;
  }
  // Finds the first difference. With 3 recorded and 2 equal replayed hashes, i stops at 2 and
  // level end 3 is reported.
  std::size_t i = 0;
  while (i < hashes_.size() && i < recorded_->hashes.size() && hashes_[i] == recorded_->hashes[i]) ++i;
  std::fprintf(stderr, "beeline: the replay differs from its recording at level end %zu (recorded %zu hashes, replayed %zu)\n",
               i + 1, recorded_->hashes.size(), hashes_.size());
  return 6;
}
