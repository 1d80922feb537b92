#include "game/audio/sound_manager.h"

#include <algorithm>

#include "engine/audio/music_pattern.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_system.h"
#include "game/audio/audio_settings.h"
#include "game/audio/sound_bank.h"
#include "game/util/single_instance.h"

BEELINE_COMPONENT(SoundManager, "SoundManager");

namespace {
// The chime climbs a pentatonic step a bee over its first two octaves; from there it goes
// on climbing through its top octave again and again (a bee past the top step starts that
// octave anew), so every bee is heard higher than the one before it in the run, and none
// squeaks above the top step.
constexpr int kTopChimeStep = 9;
constexpr int kStepsAnOctave = 5;

int ChimeStep(int swarmSize) {
  const int step = std::max(swarmSize - 1, 0);
  if (step <= kTopChimeStep) return step;
  const int topOctave = kTopChimeStep - kStepsAnOctave + 1;
  return topOctave + (step - topOctave) % kStepsAnOctave;
}

// Where a point of the world is across the screen: -1 at the left edge, 1 at the right,
// 0 without a camera. Behind the camera, the side it is on.
float ScreenSide(const glm::vec3& where) {
  engine::Camera* camera = engine::Camera::main();
  if (!camera) return 0.0f;
  float aspect = 9.0f / 16.0f;
  if (auto* ui = camera->world().FindSystem<engine::ui::UISystem>()) {
    const glm::vec2 screen = ui->screenSize();
    if (screen.x > 0.0f && screen.y > 0.0f) aspect = screen.x / screen.y;
  }
  const glm::vec4 clip = camera->ProjectionMatrix(aspect) * camera->ViewMatrix() * glm::vec4(where, 1.0f);
  if (clip.w <= 1e-4f) return clip.x > 0.0f ? 1.0f : clip.x < 0.0f ? -1.0f : 0.0f;
  return std::clamp(clip.x / clip.w, -1.0f, 1.0f);
}

// The rendered bank of the device it was rendered into: a new World on the same device
// (the next level of a test run, a restarted scene) does not render it again.
std::shared_ptr<SoundBank> BankFor(engine::audio::AudioDevice& device) {
  static std::shared_ptr<SoundBank> bank;
  static std::uint64_t serial = 0;
  if (!bank || serial != device.serial()) {
    auto fresh = std::make_shared<SoundBank>(SoundBank::Shipped());
    fresh->RenderInto(device);
    bank = std::move(fresh);
    serial = device.serial();
  }
  return bank;
}

float Approach(float value, float target, float rate, float dt) {
  // The cap lands a long frame on the target instead of beyond it: at rate 8, a dt of 0.05 covers
  // 40% of the gap, and a dt of 0.2 would give 1.6 but is cut to 1.
  return value + (target - value) * std::min(1.0f, rate * dt);
}
}  // namespace

void SoundManager::Play(Sfx sound, float pitch, float gain) {
  if (SoundManager* m = instance.get()) m->PlayOne(sound, pitch, gain, 0.0f);
}

void SoundManager::PlayAt(Sfx sound, const glm::vec3& where, float pitch, float gain) {
  if (SoundManager* m = instance.get()) m->PlayOne(sound, pitch, gain, PanFor(where));
}

float SoundManager::PanFor(const glm::vec3& where) { return kPanWidth * ScreenSide(where); }

void SoundManager::FollowerJoined(int swarmSize, const glm::vec3& where) {
  PlayAt(Sfx::Follower, where, engine::audio::PentatonicRatio(ChimeStep(swarmSize)));
}

void SoundManager::FollowerJoined(int swarmSize) {
  Play(Sfx::Follower, engine::audio::PentatonicRatio(ChimeStep(swarmSize)));
}

float SoundManager::ComboPitch(int combo) {
  return engine::audio::PentatonicRatio(std::clamp(combo - 2, 0, kTopChimeStep));
}

void SoundManager::ComboClimbed(int combo) {
  if (combo < 2) return;
  Play(Sfx::Combo, ComboPitch(combo));
}

void SoundManager::WingSpeed(float speed, float cruiseSpeed) {
  SoundManager* m = instance.get();
  if (!m) return;
  // The floor of 0.01 avoids a division by zero, and a negative speed counts as standing still. At
  // cruising speed the ratio is 1, giving pitch 1 and exactly BuzzGain; at twice that, pitch is
  // 1.25 and the gain factor 1.6 is cut to 1.4.
  const float ratio = std::max(speed, 0.0f) / std::max(cruiseSpeed, 0.01f);
  m->buzzPitchTarget_ = std::clamp(0.75f + 0.25f * ratio, 0.6f, 1.6f);
  m->buzzTarget_ = m->BuzzGain * std::clamp(0.4f + 0.6f * ratio, 0.0f, 1.4f);
  m->wingFrame_ = m->world().frame();
}

void SoundManager::UseMusic(std::string_view key, const engine::audio::MusicPattern* pattern) {
  SoundManager* m = instance.get();
  if (!m || !m->owner_ || !m->bank_) return;
  const std::string name = pattern ? std::string(key) : std::string();
  if (name == m->musicKey_) return;
  const engine::audio::SoundId sound = pattern ? m->bank_->MusicFor(name, *pattern, m->device()) : m->bank_->musicSound();
  m->musicKey_ = name;
  if (sound == m->musicSound_) return;
  m->device().Stop(m->music_);
  m->musicSound_ = sound;
  engine::audio::PlayOptions loop;
  loop.loop = true;
  loop.stealable = false;
  loop.gain = m->musicLevel_;
  m->music_ = m->device().Play(sound, loop);
}

void SoundManager::PlayOne(Sfx sound, float pitch, float gain, float pan) {
  if (sound == Sfx::Buzz) return;
  ++played_[static_cast<std::size_t>(sound)];
  if (!bank_) return;
  engine::audio::PlayOptions o;
  o.pitch = pitch;
  o.gain = gain;
  o.pan = pan;
  lastPan_ = pan;
  (void)device().Play(bank_->sound(sound), o);
}

void SoundManager::Awake() {
  if (!Base::ClaimInstance(instance, *this)) return;  // a second manager goes
  owner_ = true;
  engine::audio::AudioDevice& d = device();
  d.SetMuted(!AudioSettings::SoundOn());
  bank_ = BankFor(d);
  if (MusicGain < 0.0f) MusicGain = bank_->mix().music;
  if (MusicDucked < 0.0f) MusicDucked = bank_->mix().musicDucked;
  if (BuzzGain < 0.0f) BuzzGain = bank_->mix().buzz;
  if (OutputLevel < 0.0f) OutputLevel = bank_->mix().output;
  d.SetOutputLevel(OutputLevel);
  world().System<engine::ui::UISystem>().SetClickObserver([] { Play(Sfx::Button); });
  StartLoops();
}

void SoundManager::StartLoops() {
  engine::audio::PlayOptions loop;
  loop.loop = true;
  loop.stealable = false;
  musicLevel_ = MusicGain;
  loop.gain = musicLevel_;
  musicSound_ = bank_->musicSound();
  musicKey_.clear();
  music_ = device().Play(musicSound_, loop);
  loop.gain = 0.0f;
  buzz_ = device().Play(bank_->sound(Sfx::Buzz), loop);
}

void SoundManager::StopLoops() {
  device().Stop(music_);
  device().Stop(buzz_);
  music_ = buzz_ = {};
}

void SoundManager::LateUpdate() {
  if (!owner_) return;
  engine::audio::AudioDevice& d = device();
  const float dt = engine::Time::deltaTime;
  // One frame of slack: after a last WingSpeed call in frame 100 the target holds through 101 and
  // drops in 102. Only the target is zeroed, so the level fades.
  if (world().frame() - wingFrame_ > 1) buzzTarget_ = 0.0f;  // the bee stopped flying
  buzzLevel_ = Approach(buzzLevel_, buzzTarget_, 8.0f, dt);
  buzzPitch_ = Approach(buzzPitch_, buzzPitchTarget_, 8.0f, dt);
  d.SetGain(buzz_, buzzLevel_);
  d.SetPitch(buzz_, buzzPitch_);
  // The music dips quickly under an effect and comes back slowly after it.
  const bool effectSounding = d.busyStealableVoices() > 0;
  const float target = effectSounding ? std::min(MusicDucked, MusicGain) : MusicGain;
  musicLevel_ = Approach(musicLevel_, target, effectSounding ? 20.0f : 3.0f, dt);
  d.SetGain(music_, musicLevel_);
  d.Update();
}

void SoundManager::OnDestroy() {
  // A rejected duplicate must leave here, or it would remove the click observer of the manager
  // still in charge.
  if (!owner_) return;
  StopLoops();
  if (auto* ui = world().FindSystem<engine::ui::UISystem>()) ui->SetClickObserver(nullptr);
  Base::ReleaseInstance(instance, *this);
}

void SoundManager::OnApplicationPause(bool paused) {
  if (owner_) device().SetPaused(paused);
}
