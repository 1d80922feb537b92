#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/core/registry.h"
#include "engine/render/render_scene.h"

namespace engine {

BEELINE_ENUM(ParticleShape, int, Point, Sphere, Hemisphere, Cone)
BEELINE_ENUM(ParticleSimulationSpace, int, Local, World)

struct ParticleBurst {
  float time = 0.0f;  // seconds into each cycle
  int count = 10;
  static void Fields(FieldList<ParticleBurst>& f) { f.Add("time", &ParticleBurst::time).Add("count", &ParticleBurst::count); }
};

// One live particle as the renderer draws it: a camera-facing quad of `size` at
// `position` (world space) in `color`. The rest is simulation state.
struct Particle {
  glm::vec3 position{0.0f};
  float size = 1.0f;
  glm::vec4 color{1.0f};
  glm::vec3 velocity{0.0f};
  glm::vec3 simPosition{0.0f};  // in the simulation space
  float age = 0.0f;
  float lifetime = 1.0f;
  float startSize = 1.0f;
  glm::vec4 startColor{1.0f};
};

// A burst-and-stream particle emitter, simulated without the GPU so it runs headless.
// A cycle lasts `duration` seconds: bursts fire at their times and `rateOverTime`
// particles stream out each second; a looping system starts the next cycle, another stops
// emitting and stops playing once its last particle has died. Particles leave the shape
// at a random start speed, fall with `gravityModifier` x 9.81, and change size and colour
// over their life along the evenly spaced keys of `sizeOverLifetime` (multipliers of the
// start size) and `colorOverLifetime` (multiplied with the start colour).
//
// With `playOnAwake` the system plays whenever its object becomes active; deactivating
// it stops it and clears its particles. Storage for `maxParticles` is taken when the
// component wakes, so playing and emitting allocate nothing.
// Authored: {"type": "ParticleSystem", "duration": 1, "loop": false, "playOnAwake": true,
//   "startLifetime": [0.6, 1], "startSpeed": [3, 6], "startSize": [0.2, 0.4],
//   "startColor": "#FFC928", "gravityModifier": 1, "maxParticles": 64,
//   "simulationSpace": "World", "rateOverTime": 0, "bursts": [{"time": 0, "count": 24}],
//   "shape": "Sphere", "shapeRadius": 0.2, "shapeAngle": 25,
//   "sizeOverLifetime": [1, 0], "colorOverLifetime": ["#FFFFFFFF", "#FFFFFF00"], "randomSeed": 0}
class ParticleSystem : public Component {
 public:
  float duration = 5.0f;
  bool loop = true;
  bool playOnAwake = true;
  glm::vec2 startLifetime{5.0f, 5.0f};  // seconds, min and max
  glm::vec2 startSpeed{5.0f, 5.0f};
  glm::vec2 startSize{1.0f, 1.0f};
  glm::vec4 startColor{1.0f};
  float gravityModifier = 0.0f;
  int maxParticles = 1000;
  ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
  float rateOverTime = 10.0f;
  std::vector<ParticleBurst> bursts;
  ParticleShape shape = ParticleShape::Cone;
  float shapeRadius = 1.0f;
  float shapeAngle = 25.0f;  // cone half-angle, degrees
  std::vector<float> sizeOverLifetime;
  std::vector<glm::vec4> colorOverLifetime;
  std::uint32_t randomSeed = 0;  // 0: a fixed seed of its own per system

  static void Fields(FieldList<ParticleSystem>& f);

  // Starts a new cycle from its beginning; particles already out live on. Does nothing
  // while the system is playing.
  void Play();
  // Stops emitting; the particles out fly to the end of their lives unless `clear`.
  void Stop(bool clear = false);
  void Clear() { particles_.clear(); }
  // Emits `count` particles now (up to maxParticles), playing or not.
  void Emit(int count);

  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return playing_ && emitting_; }
  // Playing, or particles still out.
  bool IsAlive() const { return playing_ || !particles_.empty(); }
  // Seconds into the current cycle.
  float time() const { return time_; }

  const std::vector<Particle>& particles() const { return particles_; }
  std::size_t particleCount() const { return particles_.size(); }

  // Advances the system by dt seconds (Update does it with the frame time).
  void Simulate(float dt);

  std::uint64_t renderOrder() const { return renderOrder_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  float RandomRange(glm::vec2 range);
  float Random01();
  void EmitOne();
  void EmitOver(float from, float to);
  static float SampleKeys(const std::vector<float>& keys, float t);
  static glm::vec4 SampleKeys(const std::vector<glm::vec4>& keys, float t);

  std::vector<Particle> particles_;
  float time_ = 0.0f;
  float rateCarry_ = 0.0f;
  bool playing_ = false;
  bool emitting_ = false;
  std::uint32_t rng_ = 0;
  std::uint64_t renderOrder_ = NextRenderOrder();
};

}  // namespace engine
