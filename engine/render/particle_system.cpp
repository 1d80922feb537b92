/*
 * Simulates particles on the CPU for an effect that plays once or loops. Play starts the clock;
 * Update calls Simulate, which first ages and moves the living particles and then lets EmitOver
 * add new ones for the stretch of time just passed, through Emit and EmitOne. Movement happens in
 * simPosition, in world or object space, and position holds the world-space result. Once nothing
 * plays and no particle is left, updates sleep until Play or Emit wakes them.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace engine {
namespace {
constexpr float kGravity = 9.81f;
std::uint32_t gNextSeed = 0x1234567u;
}  // namespace

void ParticleSystem::Fields(FieldList<ParticleSystem>& f) {
  f.Add("duration", &ParticleSystem::duration)
      .Add("loop", &ParticleSystem::loop)
      .Add("playOnAwake", &ParticleSystem::playOnAwake)
      .Add("startLifetime", &ParticleSystem::startLifetime)
      .Add("startSpeed", &ParticleSystem::startSpeed)
      .Add("startSize", &ParticleSystem::startSize)
      .Add("startColor", &ParticleSystem::startColor)
      .Add("gravityModifier", &ParticleSystem::gravityModifier)
      .Add("maxParticles", &ParticleSystem::maxParticles)
      .Add("simulationSpace", &ParticleSystem::simulationSpace)
      .Add("rateOverTime", &ParticleSystem::rateOverTime)
      .Add("bursts", &ParticleSystem::bursts)
      .Add("shape", &ParticleSystem::shape)
      .Add("shapeRadius", &ParticleSystem::shapeRadius)
      .Add("shapeAngle", &ParticleSystem::shapeAngle)
      .Add("sizeOverLifetime", &ParticleSystem::sizeOverLifetime)
      .Add("colorOverLifetime", &ParticleSystem::colorOverLifetime)
      .Add("randomSeed", &ParticleSystem::randomSeed);
}

void ParticleSystem::Awake() {
  // Must come before the casts to size_t, which would turn a negative limit into a huge one.
  maxParticles = std::max(maxParticles, 0);
  particles_.reserve(static_cast<std::size_t>(maxParticles));
  // A seed of our own, not the game's random stream: effects must not change which level
  // comes next in a seeded run.
  rng_ = randomSeed != 0 ? randomSeed : (gNextSeed = gNextSeed * 1664525u + 1013904223u) | 1u;
}

void ParticleSystem::OnEnable() {
  RenderScene::Enter(*this);
  if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
  RenderScene::Leave(*this);
  Stop(true);
}

void ParticleSystem::Update() {
  Simulate(Time::deltaTime);
  // Neither playing nor showing anything, it has nothing to do until Play or Emit: a
  // level's many bursts that wait for the bee cost its frames nothing.
  if (!playing_ && particles_.empty()) SleepUpdate();
}

void ParticleSystem::Play() {
  // A one-shot effect still counts as playing while its last particles live, so calling Play then
  // does not restart it.
  if (playing_) return;
  if (rng_ == 0) Awake();
  playing_ = true;
  emitting_ = true;
  time_ = 0.0f;
  rateCarry_ = 0.0f;
  WakeUpdate();
}

void ParticleSystem::Stop(bool clear) {
  playing_ = false;
  emitting_ = false;
  if (clear) particles_.clear();
}

// Zero would stay zero here, which is why Awake never picks it for itself and callers treat it as
// not yet seeded. The top 24 bits divided by 2^24 give a value from 0 up to but not including 1.
float ParticleSystem::Random01() {
  // xorshift32
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return static_cast<float>(rng_ >> 8) / 16777216.0f;
}

float ParticleSystem::RandomRange(glm::vec2 range) { return range.x + (range.y - range.x) * Random01(); }

void ParticleSystem::Emit(int count) {
  if (rng_ == 0) Awake();
  for (int i = 0; i < count; ++i) EmitOne();
  // Emit also works without Play, so it must end any sleep itself or the particles would stand
  // still.
  if (!particles_.empty()) WakeUpdate();
}

void ParticleSystem::EmitOne() {
  if (particles_.size() >= static_cast<std::size_t>(maxParticles)) return;
  glm::vec3 pos(0.0f), dir(0.0f, 0.0f, 1.0f);
  auto randomUnit = [&] {
    float z = Random01() * 2.0f - 1.0f;
    float a = Random01() * glm::two_pi<float>();
    float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return glm::vec3(r * std::cos(a), r * std::sin(a), z);
  };
  switch (shape) {
    case ParticleShape::Point:
      dir = randomUnit();
      break;
    case ParticleShape::Sphere:
    case ParticleShape::Hemisphere:
      dir = randomUnit();
      if (shape == ParticleShape::Hemisphere) dir.z = std::abs(dir.z);
      // The cube root spreads points evenly through the volume: a draw of 0.125 lands at half the
      // radius, which holds an eighth of the ball.
      pos = dir * (shapeRadius * std::cbrt(Random01()));
      break;
    case ParticleShape::Cone: {
      float a = Random01() * glm::two_pi<float>();
      float r = std::sqrt(Random01());
      glm::vec2 disc(std::cos(a) * r, std::sin(a) * r);
      pos = glm::vec3(disc * shapeRadius, 0.0f);
      // The tilt grows from none at the centre to shapeAngle at the rim; the clamp stays clear of
      // 90 degrees, where the tangent has no bound.
      float spread = std::tan(glm::radians(std::clamp(shapeAngle, 0.0f, 89.0f)));
      dir = glm::normalize(glm::vec3(disc * spread, 1.0f));
      break;
    }
  }
  Particle p;
  p.lifetime = std::max(RandomRange(startLifetime), 1e-3f);
  p.startSize = RandomRange(startSize);
  p.startColor = startColor;
  float speed = RandomRange(startSpeed);
  if (simulationSpace == ParticleSimulationSpace::World) {
    // World particles take the object's pose once, at birth, and do not follow it afterwards.
    const Transform& t = transform();
    p.simPosition = t.TransformPoint(pos);
    p.velocity = t.rotation() * dir * speed;
  } else {
    p.simPosition = pos;
    p.velocity = dir * speed;
  }
  p.size = p.startSize * SampleKeys(sizeOverLifetime, 0.0f);
  p.color = p.startColor * SampleKeys(colorOverLifetime, 0.0f);
  p.position = simulationSpace == ParticleSimulationSpace::World ? p.simPosition : transform().TransformPoint(p.simPosition);
  particles_.push_back(p);
}

void ParticleSystem::EmitOver(float from, float to) {
  // The range includes from but not to, so a burst on the border of two steps fires in just one of
  // them.
  for (const ParticleBurst& b : bursts)
    if (b.time >= from && b.time < to && b.time < duration) Emit(b.count);
  // The fraction is kept for later steps: at 10 per second and steps of 0.016, 0.16 adds up until
  // the seventh step reaches 1.12, emits one and keeps 0.12.
  rateCarry_ += std::max(rateOverTime, 0.0f) * (to - from);
  int n = static_cast<int>(rateCarry_);
  rateCarry_ -= static_cast<float>(n);
  Emit(n);
}

float ParticleSystem::SampleKeys(const std::vector<float>& keys, float t) {
  if (keys.empty()) return 1.0f;
  if (keys.size() == 1) return keys[0];
  // Keys are spread evenly over the life. With three keys, t = 0.75 gives x = 1.5, halfway between
  // keys 1 and 2; at t = 1 the limit on i keeps i + 1 inside the list.
  float x = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(keys.size() - 1);
  auto i = std::min(static_cast<std::size_t>(x), keys.size() - 2);
  return glm::mix(keys[i], keys[i + 1], x - static_cast<float>(i));
}

glm::vec4 ParticleSystem::SampleKeys(const std::vector<glm::vec4>& keys, float t) {
  if (keys.empty()) return glm::vec4(1.0f);
  if (keys.size() == 1) return keys[0];
  float x = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(keys.size() - 1);
  auto i = std::min(static_cast<std::size_t>(x), keys.size() - 2);
  return glm::mix(keys[i], keys[i + 1], x - static_cast<float>(i));
}

void ParticleSystem::Simulate(float dt) {
  if (dt < 0.0f) dt = 0.0f;
  // Age and move what is out first, so a particle born this step starts at its shape.
  glm::vec3 gravity(0.0f, -kGravity * gravityModifier, 0.0f);
  // Local velocities are in the object's frame, so world-down has to be turned into it.
  if (simulationSpace == ParticleSimulationSpace::Local)
    gravity = glm::inverse(transform().rotation()) * gravity;
  for (std::size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      // The last particle fills the gap, so i stays put to handle it next; order is not kept.
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    p.velocity += gravity * dt;
    p.simPosition += p.velocity * dt;
    float life = p.age / p.lifetime;
    p.size = p.startSize * SampleKeys(sizeOverLifetime, life);
    p.color = p.startColor * SampleKeys(colorOverLifetime, life);
    ++i;
  }
  if (playing_ && emitting_) {
    float cycle = std::max(duration, 1e-3f);
    float left = dt;
    // A long step may cross the end of a cycle, more than once for a short looping one.
    for (int guard = 0; left > 0.0f && emitting_ && guard < 1000; ++guard) {
      // In a looping cycle of 1, with time_ at 0.8 and 0.5 left, this covers 0.8 to 1, wraps, then
      // covers 0 to 0.3.
      float step = std::min(left, cycle - time_);
      EmitOver(time_, time_ + step);
      time_ += step;
      left -= step;
      if (time_ >= cycle) {
        if (loop) {
          time_ = 0.0f;
        } else {
          time_ = cycle;
          emitting_ = false;
        }
      }
    }
  }
  if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
  if (simulationSpace == ParticleSimulationSpace::Local) {
    glm::mat4 m = transform().localToWorldMatrix();
    for (Particle& p : particles_) p.position = glm::vec3(m * glm::vec4(p.simPosition, 1.0f));
  } else {
    for (Particle& p : particles_) p.position = p.simPosition;
  }
}

}  // namespace engine

BEELINE_COMPONENT(engine::ParticleSystem, "ParticleSystem");
