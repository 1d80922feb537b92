/*
 * Fills its pools, then spawns by enumeration member; InitiatePooller() renames pools, so the
 * template itself must be named DemoCapsule.
 */
#include "game/pool/testing_pooler.h"

namespace Base {

void TestingPooler::Start() {
  InitiatePooller();
  for (int i = 0; i < 10; ++i) SpawnObjFromPool(DemoPoolerTester::DemoCapsule, glm::vec3(0.0f));
}

}  // namespace Base

BEELINE_COMPONENT(Base::TestingPooler, "TestingPooler");
