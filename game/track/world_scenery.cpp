/*
 * Gives a loaded level the look and music of its world. Each load event leads to OnLevelLoaded,
 * which finds the current world and passes it to Dress; that sets the sky and sun, recolours the
 * ground and ribbon, then builds the props and the drifting air as children of the level. Those
 * two children are found by name and replaced, so a level can be dressed again. The props need a
 * ribbon with a spline beside it, and their layout is seeded from the level, not from a shared
 * random source.
 */
#include "game/track/world_scenery.h"

#include <algorithm>
#include <map>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/render/glow.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/spline/spline_computer.h"
#include "game/audio/sound_manager.h"
#include "game/core/central_event_system.h"
#include "game/fx/visual_effects_controller.h"
#include "game/levels/level_manager.h"
#include "game/levels/level_origin.h"
#include "game/track/ambient_air.h"
#include "game/track/prop_meshes.h"
#include "game/track/set_dressing.h"
#include "game/track/track_ribbon.h"

namespace {
// Depends on the bytes of the name alone, so a level gets the same seed on every run. The product
// wraps at 32 bits, which FNV-1a relies on, and reading unsigned chars keeps bytes above 127 from
// being sign-extended.
std::uint32_t NameSeed(const std::string& name) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return h;
}

// Takes null so that the result of a Find can be passed straight in; an object without a renderer
// is left alone too.
void Recolour(engine::Transform* object, const glm::vec4& color) {
  if (!object) return;
  if (auto* r = object->gameObject().GetComponent<engine::MeshRenderer>()) r->material().SetColor(color);
}
}  // namespace

void WorldScenery::Start() {
  // Covers the loads still to come; a level that is already current is dressed by the direct call
  // below.
  Base::B_CES_CentralEventSystem::Get(Base::B_CES_CentralEventSystem::OnAfterLevelLoaded)
      .AddFunction(Base::EventFunction::Bind<&WorldScenery::OnLevelLoaded>(*this), true);
  // The boot puts the first level in place before anything starts.
  if (auto* levels = Base::B_LC_LevelManager::instance.get(); levels && levels->CurrentLevel) OnLevelLoaded();
}

// Without a world it returns before touching anything, so the sky, sun and music stay as they were
// last set.
void WorldScenery::OnLevelLoaded() {
  Base::B_LC_LevelManager* levels = Base::B_LC_LevelManager::instance.get();
  const Base::WorldData* world = levels ? levels->CurrentWorld() : nullptr;
  if (!world) return;
  Dress(*world, levels->CurrentLevel.get(), Sky.get(), Sun.get());
  // The end of a level brings the honey sky and, on the next load, the world's again.
  if (auto* effects = Base::VisualEffectsController::instance.get()) effects->MainSkybox = SkyOf(*world);
  SoundManager::UseMusic(world->file, world->music ? &*world->music : nullptr);
}

std::shared_ptr<const engine::Material> WorldScenery::SkyOf(const Base::WorldData& world) {
  static std::map<std::string, std::shared_ptr<const engine::Material>> skies;
  // A reference into the map, so the assignment below updates the cached entry itself. A file seen
  // for the first time gets a null entry here, which the check then fills.
  auto& sky = skies[world.file];
  // Made again should the file under that name hold other colours (another assets folder).
  if (!sky || sky->color() != world.skyTop || sky->horizonColor() != world.skyHorizon)
    sky = std::make_shared<const engine::Material>(engine::Material::SkyGradient(world.skyTop, world.skyHorizon));
  return sky;
}

void WorldScenery::Dress(const Base::WorldData& world, engine::SceneObject* level, engine::Sky* sky,
                         engine::DirectionalLight* sun) {
  if (sky) {
    sky->SetMaterial(SkyOf(world));
    sky->fogStart = world.fogStart;
    sky->fogEnd = world.fogEnd;
  }
  if (sun) {
    sun->color = world.lightColor;
    sun->intensity = world.lightIntensity;
    sun->ambient = world.lightAmbient;
  }
  if (!level) return;
  engine::Transform& root = level->transform();
  Recolour(root.Find("Ground"), world.ground);
  if (engine::Transform* meadow = root.Find("Meadow"))
    for (engine::Transform* child : meadow->children())
      if (child->gameObject().name() == "Patch") Recolour(child, world.groundPatch);
  // The colours must be set before Rebuild, which copies them into the mesh it makes.
  if (auto* ribbon = level->GetComponentInChildren<TrackRibbon>()) {
    ribbon->color = world.ribbon;
    ribbon->edgeColor = world.ribbonEdge;
    ribbon->Rebuild();
  }
  AddDressing(world, *level);
  AddAir(world, *level);
}

engine::SceneObject* WorldScenery::AddAir(const Base::WorldData& world, engine::SceneObject& level) {
  // Removed before the check for air, so dressing a level again in a world without any also clears
  // what the last one left.
  if (engine::Transform* old = level.transform().Find("Air")) level.world().Destroy(old->gameObject());
  if (!world.air) return nullptr;
  const Base::WorldData::Air& a = *world.air;
  engine::SceneObject& air = level.world().CreateObject("Air", &level.transform());
  air.SetActive(false);  // set up before it wakes and takes its storage
  air.AddComponent<AmbientAir>();
  auto& p = air.AddComponent<engine::ParticleSystem>();
  p.loop = true;
  p.duration = 5.0f;
  p.simulationSpace = engine::ParticleSimulationSpace::World;
  p.shape = engine::ParticleShape::Sphere;
  p.shapeRadius = 14.0f;
  p.rateOverTime = a.rate;
  p.startLifetime = glm::vec2(a.lifetime * 0.7f, a.lifetime);
  p.startSpeed = glm::vec2(a.speed * 0.5f, a.speed);
  p.startSize = glm::vec2(a.size * 0.7f, a.size);
  p.startColor = a.color;
  p.gravityModifier = a.gravity;
  // Rate times lifetime is about how many particles live at once; half as many again and 4 more
  // leave headroom. A rate of 10 and a lifetime of 6 give 94, while 100 and 4 would give 604 and
  // are held at 256.
  p.maxParticles = std::clamp(static_cast<int>(a.rate * a.lifetime * 1.5f) + 4, 8, 256);
  p.sizeOverLifetime = {0.0f, 1.0f, 1.0f, 0.0f};  // nothing pops in or out
  // Setting the lowest bit keeps the seed from ever being 0.
  p.randomSeed = NameSeed(level.name()) | 1u;
  air.SetActive(true);
  return &air;
}

engine::SceneObject* WorldScenery::AddDressing(const Base::WorldData& world, engine::SceneObject& level) {
  auto* ribbon = level.GetComponentInChildren<TrackRibbon>();
  auto* track = ribbon ? ribbon->GetComponent<engine::SplineComputer>() : nullptr;
  if (!track) return nullptr;
  if (engine::Transform* old = level.transform().Find("SetDressing")) level.world().Destroy(old->gameObject());
  const LevelOrigin* origin = level.GetComponent<LevelOrigin>();
  // A generator seed of 0 counts as none, and the level's name stands in for it.
  const std::uint32_t seed = origin && origin->seed != 0 ? static_cast<std::uint32_t>(origin->seed) : NameSeed(level.name());
  // The centre line in world space, where the props are placed.
  std::vector<engine::SplineSample> centre;
  const double length = track->CalculateLength();
  // Travel turns a distance into a percent, so the samples lie 2 units apart along the track. The
  // loop stops short of the end, which is added after it: a length of 5 samples 0, 2, 4 and then
  // the end, and a length of 0 still leaves one sample.
  for (double at = 0.0; at < length; at += 2.0) centre.push_back(track->Evaluate(track->Travel(0.0, at)));
  centre.push_back(track->Evaluate(1.0));
  DressingRules rules;
  rules.ribbonHalfWidth = ribbon->width * 0.5f;
  const std::vector<PropPlacement> props = PlaceDressing(centre, length, world, seed, rules);
  engine::SceneObject& holder = level.world().CreateObject("SetDressing", &level.transform());
  // Counts only the props, since the light and halo objects hang below their prop and not below
  // the holder.
  holder.transform().ReserveChildren(props.size());
  for (const PropPlacement& p : props) {
    engine::SceneObject& prop = level.world().CreateObject(std::string(engine::EnumName(p.kind)), &holder.transform());
    prop.transform().SetPosition(p.position);
    prop.transform().SetEulerAngles(glm::vec3(0.0f, p.yaw, 0.0f));
    prop.transform().SetLocalScale(glm::vec3(p.scale));
    const glm::vec4& accent = world.dressingColors[static_cast<std::size_t>(p.accent)];
    auto& renderer = prop.AddComponent<engine::MeshRenderer>();
    renderer.SetMesh(PropMeshes::Get(p.kind, accent));
    // Null for a kind that has no light, which then gets neither pane nor halo.
    if (const PropMeshes::LightPart* light = PropMeshes::LightOf(p.kind)) {
      // Its own colour whatever the sun does, and a soft halo: it reads as lit at dusk.
      engine::SceneObject& part = level.world().CreateObject("Light", &prop.transform());
      // Local to the prop, so its yaw and scale carry the pane along.
      part.transform().SetLocalPosition(light->centre);
      part.transform().SetLocalScale(light->size);
      auto& pane = part.AddComponent<engine::MeshRenderer>();
      pane.SetMesh(engine::MeshShape::Box);
      pane.material().SetShader(engine::ShaderKind::Unlit);
      // Lifts the accent 35% of the way to white and makes it opaque: a channel of 0.2 becomes 0.2
      // * 0.65 + 0.35 = 0.48.
      pane.material().SetColor(glm::vec4(glm::mix(glm::vec3(accent), glm::vec3(1.0f), 0.35f), 1.0f));
      engine::SceneObject& halo = level.world().CreateObject("Halo", &prop.transform());
      halo.transform().SetLocalPosition(light->centre);
      auto& glow = halo.AddComponent<engine::Glow>();
      glow.color = accent;
      glow.size = light->haloSize;
      glow.strength = 0.55f;
    }
  }
  return &holder;
}

BEELINE_COMPONENT(WorldScenery, "WorldScenery");
