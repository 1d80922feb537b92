/*
 * Gives a MeshRenderer a mesh it can edit, and maps authored fields to setters that work on its
 * own material.
 */
#include "engine/render/mesh_renderer.h"

namespace engine {

Mesh& MeshRenderer::SetOwnedMesh(Mesh mesh) {
  auto owned = std::make_shared<Mesh>(std::move(mesh));
  // mesh_ points to a const Mesh, so this reference, taken before the pointer moves, is what lets
  // the caller edit it.
  Mesh& ref = *owned;
  mesh_ = std::move(owned);
  return ref;
}

void MeshRenderer::Fields(FieldList<MeshRenderer>& f) {
  f.AddSetter<MeshShape>("mesh", [](MeshRenderer& r, MeshShape s) { r.SetMesh(s); });
  f.AddSetter<std::shared_ptr<const Material>>("material", [](MeshRenderer& r, std::shared_ptr<const Material> m) {
    // A null material leaves the current one in place.
    if (m) r.SetMaterial(*m);
  });
  f.AddSetter<glm::vec4>("color", [](MeshRenderer& r, glm::vec4 c) { r.material().SetColor(c); });
  f.AddSetter<bool>("doubleSided", [](MeshRenderer& r, bool v) { r.material().SetDoubleSided(v); });
  f.AddSetter<int>("underlay", [](MeshRenderer& r, int layer) { r.material().SetUnderlay(layer); });
  f.AddSetter<ShaderKind>("shader", [](MeshRenderer& r, ShaderKind s) { r.material().SetShader(s); });
}

}  // namespace engine

BEELINE_COMPONENT(engine::MeshRenderer, "MeshRenderer");
