/*
 * Fills named queues with inactive clones and hands them out again in turn. Build() and AddPool()
 * share one path: MakeClone() instantiates, ObjectSpawnHelper() gives the clone its first call and
 * switches it off, and the queue takes it. The SpawnObjFromPool() forms get a clone from
 * TakeNext(), pose it and finish with Announce(). PoolsList describes the pools while
 * PoolsDictionary holds their clones, so a spawn finds nothing until one of the filling calls has
 * run.
 */
#include "game/pool/pooler_base.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "game/pool/pooled_object.h"

namespace Base {

// The destructor is pure virtual, which keeps the class abstract, yet it needs this body because
// every derived destructor calls it.
B_OPS_Pooler_Base::~B_OPS_Pooler_Base() = default;

std::string B_OPS_Pooler_Base::TemplateName(const engine::Template& prefab) {
  // The stem drops folders and the last extension: "models/bee.json" gives "bee". A template
  // without a file falls back to its root object's name.
  std::string stem = std::filesystem::path(prefab.file()).stem().string();
  return stem.empty() ? prefab.root().name : stem;
}

void B_OPS_Pooler_Base::InitiatePooller() { Build(nullptr, true); }

void B_OPS_Pooler_Base::InitiatePooller(engine::Transform& parent) { Build(&parent, false); }

void B_OPS_Pooler_Base::Build(engine::Transform* parent, bool renameAfterTemplate) {
  PoolsDictionary.clear();
  for (ObjectsToPool& entry : PoolsList) {
    if (!entry.ObjectPrefab) {
      // Would be a crash on the first clone; the other pools are still wanted.
      engine::Log::Warning(gameObject().Path() + ": pool \"" + entry.PoolName + "\" has no template; skipped");
      continue;
    }
    // Renaming comes before the duplicate test, so two entries with different authored names but
    // the same template name collide here, and only the first gets clones.
    if (renameAfterTemplate) entry.PoolName = TemplateName(*entry.ObjectPrefab);
    if (PoolsDictionary.contains(entry.PoolName)) {
      // Two pools cannot share a name; the first keeps it, and no clones are made for
      // the second, so nothing is left in the scene that no pool holds.
      engine::Log::Warning(gameObject().Path() + ": a second pool named \"" + entry.PoolName + "\"; skipped");
      continue;
    }
    ObjectQueue queue;
    // A negative count is treated as 0. The pool is then still registered, but it is empty and its
    // spawns return null.
    for (int i = 0; i < std::max<std::int32_t>(entry.PrewarmCount, 0); ++i) {
      engine::SceneObject* clone = MakeClone(*entry.ObjectPrefab, parent, i);
      ObjectSpawnHelper(*clone);
      queue.Enqueue(clone);
    }
    PoolsDictionary.emplace(entry.PoolName, std::move(queue));
  }
}

engine::SceneObject* B_OPS_Pooler_Base::MakeClone(const engine::Template& prefab, engine::Transform* parent, int index) {
  engine::SceneObject& clone = world().Instantiate(prefab, parent);
  if (!parent) {
    // Only clones without a parent are moved. The same value goes to all three axes: with
    // distanceFromSpawn at its default 0, indexes 0 and 5 both give 30, so both stand at (30, 30,
    // 30).
    float s = distanceFromSpawn * static_cast<float>(index) + 30.0f;
    spawnOffset = s;
    clone.transform().SetPosition(glm::vec3(s));
  }
  clone.transform().SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  return &clone;
}

void B_OPS_Pooler_Base::AddPool(std::shared_ptr<const engine::Template> objPrefab, std::string_view /*prefabName*/,
                                std::int32_t spawnCount) {
  if (!objPrefab) return;
  std::string name = TemplateName(*objPrefab);
  if (PoolsDictionary.contains(name)) return;
  // The name is copied here because it is moved into the dictionary at the end; the list entry
  // lets GetObjectPool() find the added pool too.
  PoolsList.push_back({name, objPrefab, spawnCount});
  ObjectQueue queue;
  for (int i = 0; i < std::max<std::int32_t>(spawnCount, 0); ++i) {
    engine::SceneObject* clone = MakeClone(*objPrefab, nullptr, i);
    ObjectSpawnHelper(*clone);
    queue.Enqueue(clone);
  }
  PoolsDictionary.emplace(std::move(name), std::move(queue));
}

void B_OPS_Pooler_Base::ObjectSpawnHelper(engine::SceneObject& obj) {
  // The clone is active only for the length of OnFirstSpawn(), then waits switched off until a
  // spawn.
  obj.SetActive(true);
  if (auto* pooled = obj.GetComponent<B_OPS_IPooledObject>()) pooled->OnFirstSpawn();
  obj.SetActive(false);
}

engine::SceneObject* B_OPS_Pooler_Base::TakeNext(std::string_view poolName) {
  auto it = PoolsDictionary.find(poolName);
  if (it == PoolsDictionary.end()) return nullptr;
  // The count is taken once, so each entry is tried at most once and a queue of dead clones ends
  // in null. With A destroyed in [A, B, C], A is dropped, B is returned and the queue becomes [C,
  // B].
  ObjectQueue& queue = it->second;
  // Clones destroyed by other code drop out here rather than being handed out dead.
  for (std::size_t tries = queue.Count(); tries > 0; --tries) {
    engine::Ref<engine::SceneObject> clone = queue.Dequeue();
    if (!clone || clone->isDestroyRequested()) continue;
    engine::SceneObject* out = clone.get();
    queue.Enqueue(std::move(clone));
    return out;
  }
  return nullptr;
}

void B_OPS_Pooler_Base::Announce(engine::SceneObject& clone) {
  // Callers set the pose first, so the clone is activated where it belongs. One retaken while
  // still active is told again all the same.
  clone.SetActive(true);
  if (auto* pooled = clone.GetComponent<B_OPS_IPooledObject>()) pooled->OnObjectSpawn();
}

engine::SceneObject* B_OPS_Pooler_Base::SpawnObjFromPool(std::string_view objectPoolName, const glm::vec3& spawnPosition) {
  engine::SceneObject* clone = TakeNext(objectPoolName);
  if (!clone) return nullptr;
  // Rotation and parent are left alone, so a reused clone keeps those of its earlier use.
  clone->transform().SetPosition(spawnPosition);
  Announce(*clone);
  return clone;
}

engine::SceneObject* B_OPS_Pooler_Base::SpawnObjFromPool(std::string_view objectPoolName, const glm::vec3& spawnPosition,
                                                         const glm::quat& spawnRotation) {
  engine::SceneObject* clone = TakeNext(objectPoolName);
  if (!clone) return nullptr;
  clone->transform().SetPosition(spawnPosition);
  clone->transform().SetRotation(spawnRotation);
  Announce(*clone);
  return clone;
}

engine::SceneObject* B_OPS_Pooler_Base::SpawnObjFromPool(std::string_view objectPoolName, const glm::vec3& spawnPosition,
                                                         const glm::vec3& spawnRotation, engine::Transform* spawnParent) {
  engine::SceneObject* clone = TakeNext(objectPoolName);
  if (!clone) return nullptr;
  clone->transform().SetPosition(spawnPosition);
  clone->transform().SetRotation(engine::Transform::Euler(spawnRotation));
  // Parenting follows the pose, since the flag makes the clone keep the world placement just set.
  clone->transform().SetParent(spawnParent, true);
  Announce(*clone);
  return clone;
}

B_OPS_Pooler_Base::ObjectsToPool* B_OPS_Pooler_Base::GetObjectPool(std::string_view poolName) {
  // The result points into PoolsList, so a later AddPool() may leave it dangling when the vector
  // grows.
  for (auto& entry : PoolsList)
    if (entry.PoolName == poolName) return &entry;
  return nullptr;
}

}  // namespace Base
