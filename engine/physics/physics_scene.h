#pragma once
// The Bullet side of a PhysicsSystem; not included outside engine/physics.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <glm/glm.hpp>

#include "engine/core/transform.h"
#include "engine/physics/bullet_shapes.h"
#include "engine/physics/raycast.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/trigger_pairs.h"

namespace engine {
class Collider;
class Rigidbody;
}  // namespace engine

namespace engine::physics_detail {

// Latest change of the transform or of any ancestor: its world placement is unchanged
// since stamp S when this is not above S.
inline std::uint64_t ChainStamp(const Transform& t) {
  std::uint64_t stamp = 0;
  for (const Transform* p = &t; p; p = p->parent()) stamp = std::max(stamp, p->changeStamp());
  return stamp;
}

inline btTransform Pose(const Transform& t) { return btTransform(ToBt(t.rotation()), ToBt(t.position())); }

// What a Bullet object stands for (its user index; the slot is its second user index).
enum ObjectKind : int { kColliderObject = 1, kBodyObject = 2 };
inline constexpr std::int32_t kNoBody = -1;

// Where a collider's Bullet object is: waiting for its first sync (so that a level's objects
// go in where they stand, not where they were made), in the simulation, or in the store of
// standing colliders no body is near, which only ray casts look into.
enum class Home : std::uint8_t { kPending, kScene, kStore };

// A box of space a moving collider or body holds: every collider that it could touch
// before it moves out of the box is in the simulation.
struct Claim {
  btVector3 lo{0, 0, 0}, hi{0, 0, 0};
  bool held = false;
};

struct ColliderSlot {
  Collider* collider = nullptr;  // null while the slot is free
  Transform* transform = nullptr;
  const Transform* parent = nullptr;  // the parent when the attachment was resolved
  std::unique_ptr<btCollisionObject> object;
  std::unique_ptr<btConvexInternalShape> shape;
  ScaledShape scaled;
  glm::vec3 appliedScale{1.0f};
  std::uint64_t syncedStamp = 0;
  std::int32_t body = kNoBody;  // the attached body's slot
  std::uint32_t generation = 0;
  // The id Bullet's broadphase gives it, kept across moves between the simulation and the
  // store: the id orders each pair's two objects, as if every collider had stayed in.
  int uid = 0;
  int pairs = 0;  // broadphase pairs it is in (it goes to the store only with none)
  std::uint64_t movedInStep = 0;  // the step that last placed it after a move
  Claim claim;    // held while it has a body
  Home home = Home::kPending;
  bool grown = false;  // its box was last set by a move (Bullet widens those by a margin)
  bool listedMover = false, listedStanding = false;
  bool trigger = false;
  bool inCompound = false;  // a solid collider on its body's own object: part of the body's shape
  bool shapeDirty = false;
  bool watched = false;  // this slot watches its transform (another slot may already)
};

struct BodySlot {
  Rigidbody* rigidbody = nullptr;  // null while the slot is free
  Transform* transform = nullptr;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  // Pushes gathered since the last step, in world axes.
  glm::vec3 force{0.0f}, acceleration{0.0f}, torque{0.0f}, angularAcceleration{0.0f};
  std::uint64_t syncedStamp = 0;
  float startHeight = 0.0f;
  float maxAngularVelocity = 7.0f;
  std::uint32_t generation = 0;
  Claim claim;  // held while it is dynamic, solid and in the simulation
  bool kinematic = false;
  bool useGravity = true;
  bool hasSolid = false;
  bool frozen = false;  // fell out of the scene: not in the Bullet world
};

// Every collider and body of one World in a Bullet world. Colliders are static Bullet
// objects placed from their transforms (never from Bullet); a Rigidbody is a Bullet
// rigid body whose shape is made of the solid colliders on its own object. Trigger
// contacts are found between collider objects only, and only for pairs that can report
// (a trigger and a body on at least one side), which a broadphase filter decides.
class PhysicsScene final : public Transform::Watcher {
 public:
  PhysicsScene();
  ~PhysicsScene();
  PhysicsScene(const PhysicsScene&) = delete;
  PhysicsScene& operator=(const PhysicsScene&) = delete;

  std::uint32_t AddCollider(Collider& collider);
  void RemoveCollider(std::uint32_t slot);
  void ColliderShapeChanged(std::uint32_t slot);
  void ColliderTriggerChanged(std::uint32_t slot);
  Collider* ColliderAt(std::uint32_t slot, std::uint32_t generation) const;
  std::uint32_t ColliderGeneration(std::uint32_t slot) const { return colliders_[slot].generation; }
  Rigidbody* AttachedBody(std::uint32_t colliderSlot) const;

  std::uint32_t AddBody(Rigidbody& rigidbody, const glm::vec3& velocity, const glm::vec3& angularVelocity);
  void RemoveBody(std::uint32_t slot);
  void BodySettingsChanged(std::uint32_t slot);
  glm::vec3 Velocity(std::uint32_t slot) const;
  void SetVelocity(std::uint32_t slot, const glm::vec3& v);
  glm::vec3 AngularVelocity(std::uint32_t slot) const;
  void SetAngularVelocity(std::uint32_t slot, const glm::vec3& w);
  glm::vec3 BodyPosition(std::uint32_t slot) const;
  void AddForce(std::uint32_t slot, const glm::vec3& f, ForceMode mode);
  void AddTorque(std::uint32_t slot, const glm::vec3& t, ForceMode mode);
  bool IsSleeping(std::uint32_t slot) const;
  void WakeUp(std::uint32_t slot);
  void Sleep(std::uint32_t slot);

  // One physics step: placements from the transforms, the simulation, the transforms
  // of dynamic bodies, and the pairs that began to touch (pairs().entered()).
  void Step(float dt);
  const TriggerPairs& pairs() const { return pairs_; }
  // Brings colliders that moved since the last step to their transforms (ray casts
  // see the scene as it stands).
  void SyncColliders();
  void TransformMoved(std::uint32_t slot) override { movedColliders_.push_back(slot); }

  std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance, LayerMask mask, bool hitTriggers) const;

  glm::vec3 gravity() const { return gravity_; }
  void SetGravity(const glm::vec3& g);
  float fallLimit = 50.0f;
  float worldFloor = -std::numeric_limits<float>::infinity();
  std::size_t colliderCount() const { return colliders_.size() - freeColliders_.size(); }
  std::size_t bodyCount() const { return bodies_.size() - freeBodies_.size(); }
  // Whether the last step ran the simulation (a scene where nothing moves skips it).
  bool lastStepSimulated() const { return lastStepSimulated_; }

  // The broadphase filter's question: may these two Bullet objects form a pair?
  bool WantsPair(const btCollisionObject& a, const btCollisionObject& b) const;

 private:
  class Dispatcher;
  class PairFilter;
  class PairCounter;
  class RayCallback;
  class StoreQuery;

  // The lists a step fills or a collider's moves reach have room for every collider slot
  // (grown with the slots, so at a level's load), so that no step allocates.
  void RoomForColliders();
  std::int32_t FindAttachedBody(const Transform& t) const;
  void PlaceCollider(ColliderSlot& c);
  void SyncCollider(ColliderSlot& c);
  void ResolveAttachment(std::uint32_t slot);
  void ReattachBelow(const Transform& root);
  void RebuildBodyShape(std::uint32_t slot);
  void ReinsertCollider(ColliderSlot& c);
  // The window of standing colliders (physics_scene_window.cpp).
  void InsertPending();
  void ToScene(ColliderSlot& c);
  void ToStore(ColliderSlot& c);
  void BalanceStore();
  void SetBody(ColliderSlot& c, std::int32_t body);
  void Relist(std::uint32_t slot);
  void ClaimAround(ColliderSlot& c);
  void ClaimAround(BodySlot& b, float dt);
  void Hold(Claim& claim, btVector3 lo, btVector3 hi, const btCollisionObject& object);
  [[nodiscard]] bool Claimed(const btVector3& lo, const btVector3& hi) const;
  [[nodiscard]] bool Claimed(const btCollisionObject& object) const;
  void SendFarToStore();
  void ForgetWindow(std::uint32_t slot);
  void AddBodyToWorld(BodySlot& b);
  void ApplyBodySettings(BodySlot& b);
  void Freeze(BodySlot& b);
  void Wake(BodySlot& b);
  void SyncBodies();
  void ApplyPushes(float dt);
  void WriteBackBodies();
  bool AnyBodyAwake() const;

  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<Dispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<PairFilter> filter_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::unique_ptr<PairCounter> pairCounter_;
  // The store: standing colliders far from every body, in a broadphase that never pairs.
  std::unique_ptr<btDbvtBroadphase> storeBroadphase_;
  std::unique_ptr<btOverlapFilterCallback> storeFilter_;
  std::unique_ptr<btCollisionWorld> store_;
  btEmptyShape emptyShape_;

  std::vector<ColliderSlot> colliders_;
  std::vector<std::uint32_t> freeColliders_;
  std::vector<BodySlot> bodies_;
  std::vector<std::uint32_t> freeBodies_;
  TriggerPairs pairs_;
  glm::vec3 gravity_{0.0f, -9.81f, 0.0f};
  // The latest transform stamps the colliders and the bodies were brought up to.
  std::uint64_t collidersStamp_ = 0, bodiesStamp_ = 0;
  // Colliders whose transforms told of a move since the last sync. A collider sharing its
  // transform with another cannot watch it; while there is one, every collider is checked.
  std::vector<std::uint32_t> movedColliders_;
  std::size_t unwatchedColliders_ = 0;
  // Colliders added since the last step. Bullet's box trees grow deep when a level's
  // objects go in one after another along the track (into its tree of moving boxes, then
  // one by one over two simulated steps into its tree of standing ones), and every move
  // then walks them: after a large batch both trees are rebuilt balanced, once the boxes
  // have settled where they stay.
  std::size_t addedSinceStep_ = 0, storedSinceOptimize_ = 0, storeBalancedAt_ = 0;
  int lastUid_ = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pending_;  // slot, generation
  std::vector<std::uint32_t> movers_;    // colliders with a body
  std::vector<std::uint32_t> standing_;  // colliders in the simulation without a body
  std::vector<std::uint32_t> found_;     // scratch for store queries
  std::vector<std::uint32_t> deferred_;  // scratch: new colliders bound for the store
  static constexpr std::size_t kPairRoom = 256;
  static constexpr int kTreeStackRoom = 512;
  static constexpr std::size_t kTreeNodeRoom = 64;
  std::size_t standingScan_ = 0;
  std::uint64_t steps_ = 0;
  int rebalanceInSteps_ = 0;
  static constexpr std::size_t kRebalanceBatch = 64;
  bool shapesDirty_ = false;
  bool structureChanged_ = true;  // something entered, left or changed since the last simulated step
  bool moved_ = false;            // a collider or a kinematic body moved since then
  bool lastStepSimulated_ = false;
};

}  // namespace engine::physics_detail
