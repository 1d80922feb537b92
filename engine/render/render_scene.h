#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/world_system.h"

namespace engine {

class Camera;
class DirectionalLight;
class Glow;
class MeshRenderer;
class ParticleSystem;
class PostProcessVolume;
class Sky;
class TextMesh;
class TrailRenderer;
class World;

// A number taken by each render component when it is made, so the render lists keep the
// order in which the scene was built however the components are enabled later.
std::uint64_t NextRenderOrder();

// The enabled components of one kind, in the order they were made.
template <class T>
class RenderList {
 public:
  void Add(T& c) {
    auto at = std::lower_bound(items_.begin(), items_.end(), &c, Before);
    if (at == items_.end() || *at != &c) items_.insert(at, &c);
  }
  void Remove(T& c) {
    auto at = std::lower_bound(items_.begin(), items_.end(), &c, Before);
    if (at != items_.end() && *at == &c) items_.erase(at);
  }
  const std::vector<T*>& items() const { return items_; }
  // Room for `more` to join in the frames without allocating.
  void Reserve(std::size_t more) { items_.reserve(items_.size() + more); }

 private:
  static bool Before(const T* a, const T* b) { return a->renderOrder() < b->renderOrder(); }
  std::vector<T*> items_;
};

// What a World has to draw: its render components join while they are active and enabled
// (OnEnable) and leave when they stop (OnDisable), so a frame never searches the World.
// Components whose destruction is pending stay listed until the end of the frame; the
// planner passes over them.
class RenderScene final : public WorldSystem {
 public:
  // The World's scene, made on first use.
  static RenderScene& Of(World& world);

  template <class T>
  static void Enter(T& c) { Of(c.world()).template List<T>().Add(c); }
  // Safe at any time: also while the World is being torn down.
  template <class T>
  static void Leave(T& c);

  template <class T>
  RenderList<T>& List();
  template <class T>
  const RenderList<T>& List() const { return const_cast<RenderScene*>(this)->List<T>(); }

  // The camera drawn: the enabled one of highest depth, the first made among equals.
  Camera* MainCamera() const;
  Sky* CurrentSky() const;
  DirectionalLight* Light() const;

 private:
  RenderList<MeshRenderer> meshes_;
  RenderList<ParticleSystem> particles_;
  RenderList<TrailRenderer> trails_;
  RenderList<TextMesh> texts_;
  RenderList<Sky> skies_;
  RenderList<DirectionalLight> lights_;
  RenderList<Camera> cameras_;
  RenderList<PostProcessVolume> volumes_;
  RenderList<Glow> glows_;
};

template <> inline RenderList<MeshRenderer>& RenderScene::List<MeshRenderer>() { return meshes_; }
template <> inline RenderList<ParticleSystem>& RenderScene::List<ParticleSystem>() { return particles_; }
template <> inline RenderList<TrailRenderer>& RenderScene::List<TrailRenderer>() { return trails_; }
template <> inline RenderList<TextMesh>& RenderScene::List<TextMesh>() { return texts_; }
template <> inline RenderList<Sky>& RenderScene::List<Sky>() { return skies_; }
template <> inline RenderList<DirectionalLight>& RenderScene::List<DirectionalLight>() { return lights_; }
template <> inline RenderList<Camera>& RenderScene::List<Camera>() { return cameras_; }
template <> inline RenderList<PostProcessVolume>& RenderScene::List<PostProcessVolume>() { return volumes_; }
template <> inline RenderList<Glow>& RenderScene::List<Glow>() { return glows_; }

}  // namespace engine
