/*
 * Recolours a bee's named parts and trails from the worn look and builds its topper out of
 * primitive meshes. Each frame Update compares the wallet's change counter with the one last
 * dressed for, so an unchanged look costs one comparison. When they differ, Dress finds each part
 * by name and colours it, then has DressTopper replace the topper unless the bee is a follower.
 */
#include "game/player/bee_look_wearer.h"

#include <cmath>
#include <string_view>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/trail_renderer.h"
#include "game/looks/bee_looks.h"
#include "game/save/wallet.h"

namespace {
// The first object named `name` at or below `t`, depth first.
engine::Transform* FindBelow(engine::Transform& t, std::string_view name) {
  if (t.gameObject().name() == name) return &t;
  // A match deep inside an earlier child wins over a shallower one in a later child, so part names
  // should be unique below the bee.
  for (engine::Transform* child : t.children())
    if (engine::Transform* found = FindBelow(*child, name)) return found;
  return nullptr;
}

// A part that is absent or has no MeshRenderer is skipped silently, so a model may lack some of
// the names.
void Colour(engine::Transform& root, std::string_view part, const glm::vec4& colour) {
  if (engine::Transform* t = FindBelow(root, part))
    if (auto* r = t->gameObject().GetComponent<engine::MeshRenderer>()) r->material().SetColor(colour);
}

// One piece of a topper: a shape of one colour at a place on the model.
struct Piece {
  engine::MeshShape shape;
  glm::vec3 position;
  glm::vec3 scale;
  glm::vec4 colour;
};
}  // namespace

void BeeLookWearer::Start() { Update(); }

void BeeLookWearer::Update() {
  if (dressedFor_ == Base::Wallet::LookChanges()) return;
  Dress();
}

void BeeLookWearer::Dress() {
  // Recorded here rather than in Update, so a direct call to Dress also spares the next Update the
  // same work.
  dressedFor_ = Base::Wallet::LookChanges();
  const Base::BeeLook& look = Base::WornBeeLook();
  engine::Transform& root = transform();
  Colour(root, "Body", look.BodyColour());
  for (std::string_view stripe : {"StripeFront", "StripeMiddle", "StripeBack"}) Colour(root, stripe, look.StripeColour());
  for (std::string_view wing : {"WingLeft", "WingRight"}) Colour(root, wing, look.WingColour());
  for (auto* trail : gameObject().GetComponentsInChildren<engine::TrailRenderer>(true)) {
    trail->startColor = look.TrailColour();
    // Same colour at zero alpha: the tail fades out without shifting hue.
    trail->endColor = glm::vec4(glm::vec3(look.TrailColour()), 0.0f);
  }
  if (!follower) DressTopper(look.Topper);
}

void BeeLookWearer::DressTopper(const std::string& topper) {
  // The old topper goes before the name is looked at, so a name matching no branch leaves the bee
  // bareheaded.
  if (topper_) {
    world().Destroy(*topper_);
    topper_ = nullptr;
  }
  std::vector<Piece> pieces;
  if (topper == "hat") {
    pieces = {{engine::MeshShape::Cylinder, {0, 0.3, 0.5}, {0.42, 0.03, 0.42}, {0.16f, 0.16f, 0.2f, 1}},
              {engine::MeshShape::Cylinder, {0, 0.4, 0.5}, {0.26, 0.12, 0.26}, {0.16f, 0.16f, 0.2f, 1}}};
  } else if (topper == "flower") {
    for (int i = 0; i < 5; ++i) {
      // A fifth of a turn in radians; petal 1 lands at about x 0.142, z 0.567.
      const float a = static_cast<float>(i) * 1.2566371f;
      pieces.push_back({engine::MeshShape::Sphere, {0.12f + 0.07f * std::cos(a), 0.3f, 0.5f + 0.07f * std::sin(a)},
                        {0.09, 0.04, 0.09}, {1.0f, 0.55f, 0.75f, 1}});
    }
    pieces.push_back({engine::MeshShape::Sphere, {0.12, 0.32, 0.5}, {0.07, 0.05, 0.07}, {1.0f, 0.85f, 0.2f, 1}});
  } else if (topper == "crown") {
    pieces = {{engine::MeshShape::Cylinder, {0, 0.34, 0.5}, {0.26, 0.08, 0.26}, {1.0f, 0.78f, 0.1f, 1}}};
    for (int i = 0; i < 4; ++i) {
      // Quarter turns around the band's centre: point 1 sits at x 0, z 0.62.
      const float a = static_cast<float>(i) * 1.5707963f;
      pieces.push_back({engine::MeshShape::Sphere, {0.12f * std::cos(a), 0.44f, 0.5f + 0.12f * std::sin(a)},
                        {0.06, 0.06, 0.06}, {1.0f, 0.78f, 0.1f, 1}});
    }
  }
  if (pieces.empty()) return;
  engine::Transform* model = FindBelow(transform(), "Body");
  // Hung beside Body, not under it, so Body's own scale does not stretch the pieces; without a
  // Body or a parent for it, this object serves.
  engine::Transform* parent = model && model->parent() ? model->parent() : &transform();
  topper_ = &world().CreateObject("Topper", parent);
  for (const Piece& p : pieces) {
    auto& piece = world().CreateObject("Piece", &topper_->transform());
    piece.transform().SetLocalPosition(p.position);
    piece.transform().SetLocalScale(p.scale);
    auto& r = piece.AddComponent<engine::MeshRenderer>();
    r.SetMesh(p.shape);
    r.material().SetColor(p.colour);
  }
}

BEELINE_COMPONENT(BeeLookWearer, "BeeLookWearer");
