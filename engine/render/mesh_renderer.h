#pragma once
#include <memory>

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/render/draw_placement.h"
#include "engine/render/render_scene.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {

// Draws a mesh with this renderer's own material at its object's transform.
// Authored: {"type": "MeshRenderer", "mesh": "Box", "color": "#FF4D4D",
//            "material": "Materials/Track" or {...}, "doubleSided": false}
// ("color" applies after "material"; the material is copied into this renderer).
class MeshRenderer : public Component {
 public:
  // While active and enabled it is listed in its World's RenderScene.
  void OnEnable() override { RenderScene::Enter(*this); }
  void OnDisable() override { RenderScene::Leave(*this); }
  std::uint64_t renderOrder() const { return renderOrder_; }

  // This renderer's own material: a fade or colour change here touches no other object.
  Material& material() { return material_; }
  const Material& material() const { return material_; }
  // Replaces this renderer's material with a copy of `m`.
  void SetMaterial(const Material& m) { material_ = m; }

  const std::shared_ptr<const Mesh>& mesh() const { return mesh_; }
  void SetMesh(std::shared_ptr<const Mesh> mesh) { mesh_ = std::move(mesh); }
  void SetMesh(MeshShape shape) { mesh_ = Mesh::Builtin(shape); }
  // A mesh this renderer owns and may change later (a ribbon rebuilt as the track changes);
  // call Mesh::MarkChanged after editing it.
  Mesh& SetOwnedMesh(Mesh mesh);

  // Drawn where `placement` says instead of at its transform (null: at its transform). The
  // component that sets it clears it before it is disabled or destroyed.
  const DrawPlacement* drawPlacement() const { return placement_; }
  void SetDrawPlacement(const DrawPlacement* placement) { placement_ = placement; }

  static void Fields(FieldList<MeshRenderer>& f);

 private:
  std::shared_ptr<const Mesh> mesh_;
  const DrawPlacement* placement_ = nullptr;
  Material material_;
  std::uint64_t renderOrder_ = NextRenderOrder();
};

}  // namespace engine
