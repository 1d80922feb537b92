#pragma once
#include "engine/core/component.h"
#include "game/pool/pooled_object.h"

namespace Base {

// A component that takes part in pooling and overrides only the calls it cares about.
class B_OPS_PooledObjectBase : public engine::Component, public B_OPS_IPooledObject {
 public:
  void OnFirstSpawn() override {}
  void OnObjectSpawn() override {}
  void OnRespawn() override {}

 protected:
  B_OPS_PooledObjectBase() = default;
};

}  // namespace Base
