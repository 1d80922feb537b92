#pragma once
#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/core/registry.h"
#include "engine/core/template.h"
#include "game/pool/object_queue.h"

namespace Base {

// Named pools of ready-made clones of object templates. Every pool is filled once, up
// front; a spawn takes the pool's oldest clone, places it, activates it and tells it, and
// puts it straight back at the end of the queue. Pools never grow and clones are never
// handed back: when more are wanted at once than a pool holds, the oldest is taken again
// wherever it is. A spawn creates nothing, so it allocates nothing.
//
// Pool names are compared exactly. A name that is no pool gives nothing, silently.
class B_OPS_Pooler_Base : public engine::Component {
 public:
  struct ObjectsToPool {
    std::string PoolName;
    std::shared_ptr<const engine::Template> ObjectPrefab;
    std::int32_t PrewarmCount = 0;
    static void Fields(engine::FieldList<ObjectsToPool>& f) {
      f.Add("PoolName", &ObjectsToPool::PoolName)
          .Add("ObjectPrefab", &ObjectsToPool::ObjectPrefab)
          .Add("PrewarmCount", &ObjectsToPool::PrewarmCount);
    }
  };

  ~B_OPS_Pooler_Base() override = 0;

  std::vector<ObjectsToPool> PoolsList;
  std::map<std::string, ObjectQueue, std::less<>> PoolsDictionary;

  // Builds every pool of PoolsList with free-standing clones, each pool renamed after its
  // template.
  void InitiatePooller();
  // Builds every pool of PoolsList with clones under `parent`; the authored names stay.
  void InitiatePooller(engine::Transform& parent);
  // Adds and fills a pool named after the template, unless one of that name exists.
  // `prefabName` is not used: the template's own name is the pool's.
  void AddPool(std::shared_ptr<const engine::Template> objPrefab, std::string_view prefabName, std::int32_t spawnCount);

  // The six spawn forms: a pool name as text or as any value's text form (an
  // enumeration member gives its name); a world position; optionally a world rotation as
  // a quaternion, or as Euler degrees together with a new parent (world placement kept).
  engine::SceneObject* SpawnObjFromPool(std::string_view objectPoolName, const glm::vec3& spawnPosition);
  engine::SceneObject* SpawnObjFromPool(std::string_view objectPoolName, const glm::vec3& spawnPosition,
                                        const glm::quat& spawnRotation);
  engine::SceneObject* SpawnObjFromPool(std::string_view objectPoolName, const glm::vec3& spawnPosition,
                                        const glm::vec3& spawnRotation, engine::Transform* spawnParent);
  template <class V>
    requires(!std::is_convertible_v<const V&, std::string_view>)
  engine::SceneObject* SpawnObjFromPool(const V& obj, const glm::vec3& spawnPosition) {
    return SpawnObjFromPool(std::string_view(TextOf(obj)), spawnPosition);
  }
  template <class V>
    requires(!std::is_convertible_v<const V&, std::string_view>)
  engine::SceneObject* SpawnObjFromPool(const V& objectPoolName, const glm::vec3& spawnPosition,
                                        const glm::quat& spawnRotation) {
    return SpawnObjFromPool(std::string_view(TextOf(objectPoolName)), spawnPosition, spawnRotation);
  }
  template <class V>
    requires(!std::is_convertible_v<const V&, std::string_view>)
  engine::SceneObject* SpawnObjFromPool(const V& objectPoolName, const glm::vec3& spawnPosition,
                                        const glm::vec3& spawnRotation, engine::Transform* spawnParent) {
    return SpawnObjFromPool(std::string_view(TextOf(objectPoolName)), spawnPosition, spawnRotation, spawnParent);
  }

  // The first entry of PoolsList with that name, or nothing.
  ObjectsToPool* GetObjectPool(std::string_view poolName);
  template <class V>
    requires(!std::is_convertible_v<const V&, std::string_view>)
  ObjectsToPool* GetObjectPool(const V& poolName) {
    return GetObjectPool(std::string_view(TextOf(poolName)));
  }

  // The name a pool built from `prefab` takes: its resource's file name.
  static std::string TemplateName(const engine::Template& prefab);

  // The editor field of every pooler type: f.Add("PoolsList", ...).
  template <class T>
  static void PoolerFields(engine::FieldList<T>& f) {
    f.Add("PoolsList", &B_OPS_Pooler_Base::PoolsList);
  }

 protected:
  B_OPS_Pooler_Base() = default;

  // The text form of a value: a member's name, a number's decimal text.
  template <class V>
  static auto TextOf(const V& v) {
    if constexpr (engine::NamedEnum<V>)
      return engine::EnumName(v);
    else if constexpr (std::is_arithmetic_v<V> || std::is_enum_v<V>)
      return std::to_string(static_cast<long long>(v));
    else
      return std::string(v);
  }

 private:
  void Build(engine::Transform* parent, bool renameAfterTemplate);
  engine::SceneObject* MakeClone(const engine::Template& prefab, engine::Transform* parent, int index);
  void ObjectSpawnHelper(engine::SceneObject& obj);
  // The next live clone of the pool, moved to the back of its queue; nothing when none.
  engine::SceneObject* TakeNext(std::string_view poolName);
  void Announce(engine::SceneObject& clone);

  float distanceFromSpawn = 0.0f;
  float spawnOffset = 0.0f;
  glm::vec3 firstSpawnPoint{8000.0f, 7000.0f, 9000.0f};
};

}  // namespace Base
