#pragma once
#include "engine/core/component.h"
#include "engine/core/registry.h"

// Gives the MeshRenderer on its object a hoop standing upright across its Z axis (a torus
// in the XY plane): `radius` from its centre to the middle of its tube, `tube` the
// tube's own radius. Hoops of one size are shared by every object that uses them.
//
// Authored: {"type": "HoopMesh", "radius": 1.27, "tube": 0.12}
class HoopMesh : public engine::Component {
 public:
  float radius = 1.0f;
  float tube = 0.1f;

  void Awake() override;

  static void Fields(engine::FieldList<HoopMesh>& f) { f.Add("radius", &HoopMesh::radius).Add("tube", &HoopMesh::tube); }
};
