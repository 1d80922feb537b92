#pragma once
#include "engine/core/component.h"
#include "engine/core/registry.h"

// Gives the MeshRenderer on its object a prism of `sides` sides, the size of the built-in
// cylinder (1 wide, 2 tall along Y): hexagon coins and honeycomb panels have no built-in
// shape. Prisms of one side count are shared by every object that uses them.
//
// Authored: {"type": "PrismMesh", "sides": 6}
class PrismMesh : public engine::Component {
 public:
  int sides = 6;

  void Awake() override;

  static void Fields(engine::FieldList<PrismMesh>& f) { f.Add("sides", &PrismMesh::sides); }
};
