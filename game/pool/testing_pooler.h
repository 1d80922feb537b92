#pragma once
#include "game/pool/pooler_base.h"

namespace Base {

BEELINE_ENUM(DemoPoolerTester, int, DemoCube, DemoSphere, DemoCapsule)

// A demo of the pooler: builds its pools before its first frame, then spawns ten clones
// at the origin from the pool named after DemoPoolerTester::DemoCapsule.
class TestingPooler : public B_OPS_Pooler_Base {
 public:
  static void Fields(engine::FieldList<TestingPooler>& f) { PoolerFields(f); }
  void Start() override;
};

}  // namespace Base
