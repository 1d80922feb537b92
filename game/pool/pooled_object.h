#pragma once

namespace Base {

// What a pooled clone may hear from its pooler. Implemented by components on the clone
// (directly, or through B_OPS_PooledObjectBase).
class B_OPS_IPooledObject {
 public:
  virtual ~B_OPS_IPooledObject() = default;
  // Once, while the clone's pool is built; the clone is active during the call.
  virtual void OnFirstSpawn() = 0;
  // On every spawn, after the clone has been placed and activated.
  virtual void OnObjectSpawn() = 0;
  // Part of the contract; the pooler does not call it.
  virtual void OnRespawn() = 0;
};

}  // namespace Base
