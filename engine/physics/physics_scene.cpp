#include "engine/physics/physics_scene.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/bullet_pool.h"
#include "engine/physics/collider.h"

namespace engine::physics_detail {
// Collider objects are static to Bullet, which would never test two of them against
// each other; the broadphase filter has already let through only the pairs that report.
class PhysicsScene::Dispatcher final : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    if (a->getUserIndex() == kColliderObject && b->getUserIndex() == kColliderObject) return true;
    return btCollisionDispatcher::needsCollision(a, b);
  }
};

class PhysicsScene::PairFilter final : public btOverlapFilterCallback {
 public:
  explicit PairFilter(const PhysicsScene& scene) : scene_(scene) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    return scene_.WantsPair(*static_cast<const btCollisionObject*>(p0->m_clientObject),
                            *static_cast<const btCollisionObject*>(p1->m_clientObject));
  }

 private:
  const PhysicsScene& scene_;
};

// Counts each collider's broadphase pairs as Bullet makes and drops them.
class PhysicsScene::PairCounter final : public btOverlappingPairCallback {
 public:
  explicit PairCounter(PhysicsScene& scene) : scene_(scene) {}
  btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override {
    Count(*a, 1);
    Count(*b, 1);
    return nullptr;
  }
  void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher*) override {
    Count(*a, -1);
    Count(*b, -1);
    return nullptr;
  }
  void removeOverlappingPairsContainingProxy(btBroadphaseProxy*, btDispatcher*) override {}

 private:
  void Count(const btBroadphaseProxy& p, int by) {
    const auto* o = static_cast<const btCollisionObject*>(p.m_clientObject);
    if (o->getUserIndex() == kColliderObject) scene_.colliders_[static_cast<std::size_t>(o->getUserIndex2())].pairs += by;
  }
  PhysicsScene& scene_;
};

namespace {
// The store makes no pairs: nothing in it is near anything that could report.
class NoPairs final : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy*, btBroadphaseProxy*) const override { return false; }
};
}  // namespace

PhysicsScene::PhysicsScene()
    // Bullet's allocator is set before its first object exists: a block must go back to the
    // allocator that made it.
    : config_((BulletPool::Install(), std::make_unique<btDefaultCollisionConfiguration>())),
      dispatcher_(std::make_unique<Dispatcher>(config_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      filter_(std::make_unique<PairFilter>(*this)),
      world_(std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get())),
      pairCounter_(std::make_unique<PairCounter>(*this)),
      storeBroadphase_(std::make_unique<btDbvtBroadphase>()),
      storeFilter_(std::make_unique<NoPairs>()),
      store_(std::make_unique<btCollisionWorld>(dispatcher_.get(), storeBroadphase_.get(), config_.get())) {
  world_->getPairCache()->setOverlapFilterCallback(filter_.get());
  world_->getPairCache()->setInternalGhostPairCallback(pairCounter_.get());
  // Inserting or moving a stored box looks for no partners.
  storeBroadphase_->m_deferedcollide = true;
  store_->getPairCache()->setOverlapFilterCallback(storeFilter_.get());
  // Colliders are re-boxed when they move; only bodies need Bullet's own pass.
  world_->setForceUpdateAllAabbs(false);
  world_->setGravity(ToBt(gravity_));
  // A move walks the trees with a stack that grows as deep as they are: room for it now
  // (in the first level of a process the pool's lists would otherwise fill in the frames).
  for (btDbvtBroadphase* broadphase : {broadphase_.get(), storeBroadphase_.get()})
    for (btDbvt& tree : broadphase->m_sets) tree.m_stkStack.reserve(kTreeStackRoom);
}

PhysicsScene::~PhysicsScene() {
  // A collider still in the scene has its object still alive: stop its transform telling.
  for (auto& c : colliders_)
    if (c.collider && c.watched) c.transform->SetWatcher(nullptr, 0);
  // The Bullet world reads its objects while it goes, so it goes first.
  for (auto& b : bodies_)
    if (b.body && b.body->isInWorld()) world_->removeRigidBody(b.body.get());
  for (auto& c : colliders_) {
    if (!c.object || !c.object->getBroadphaseHandle()) continue;
    if (c.home == Home::kStore)
      store_->removeCollisionObject(c.object.get());
    else
      world_->removeCollisionObject(c.object.get());
  }
  world_.reset();
  store_.reset();
}

bool PhysicsScene::WantsPair(const btCollisionObject& a, const btCollisionObject& b) const {
  const int ka = a.getUserIndex(), kb = b.getUserIndex();
  if (ka == kColliderObject && kb == kColliderObject) {
    const ColliderSlot& ca = colliders_[static_cast<std::size_t>(a.getUserIndex2())];
    const ColliderSlot& cb = colliders_[static_cast<std::size_t>(b.getUserIndex2())];
    // Two colliders of one body never report each other; two without a body never report.
    return (ca.trigger || cb.trigger) && ca.body != cb.body;
  }
  if (ka == kBodyObject && kb == kBodyObject) {
    const BodySlot& ba = bodies_[static_cast<std::size_t>(a.getUserIndex2())];
    const BodySlot& bb = bodies_[static_cast<std::size_t>(b.getUserIndex2())];
    return ba.hasSolid && bb.hasSolid && !(ba.kinematic && bb.kinematic);
  }
  const btCollisionObject& bodyObject = ka == kBodyObject ? a : b;
  const btCollisionObject& colliderObject = ka == kBodyObject ? b : a;
  const auto bodySlot = bodyObject.getUserIndex2();
  const BodySlot& body = bodies_[static_cast<std::size_t>(bodySlot)];
  const ColliderSlot& c = colliders_[static_cast<std::size_t>(colliderObject.getUserIndex2())];
  // A solid collider that is no body's shape stops dynamic bodies.
  return body.hasSolid && !body.kinematic && !c.trigger && !c.inCompound && c.body != bodySlot;
}

// ---- colliders ----

std::int32_t PhysicsScene::FindAttachedBody(const Transform& t) const {
  for (const Transform* p = &t; p; p = p->parent())
    for (std::size_t i = 0; i < bodies_.size(); ++i)
      if (bodies_[i].rigidbody && bodies_[i].transform == p) return static_cast<std::int32_t>(i);
  return kNoBody;
}

std::uint32_t PhysicsScene::AddCollider(Collider& collider) {
  std::uint32_t slot;
  if (!freeColliders_.empty()) {
    slot = freeColliders_.back();
    freeColliders_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(colliders_.size());
    colliders_.emplace_back();
    if (freeColliders_.capacity() < colliders_.capacity()) RoomForColliders();
  }
  ColliderSlot& c = colliders_[slot];
  ++c.generation;
  c.collider = &collider;
  c.transform = &collider.transform();
  c.trigger = collider.isTrigger();
  c.appliedScale = c.transform->lossyScale();
  c.scaled = Scale(collider.Shape(), collider.center(), c.appliedScale);
  c.shape = MakeShape(c.scaled);
  c.shapeDirty = false;
  c.object = std::make_unique<btCollisionObject>();
  c.object->setCollisionShape(c.shape.get());
  c.object->setUserIndex(kColliderObject);
  c.object->setUserIndex2(static_cast<int>(slot));
  c.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                              (c.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
  // Asleep to Bullet so that its per-step box refresh passes it by.
  c.object->forceActivationState(ISLAND_SLEEPING);
  c.watched = c.transform->watcher() == nullptr;
  if (c.watched)
    c.transform->SetWatcher(this, slot);
  else
    ++unwatchedColliders_;
  c.parent = c.transform->parent();
  SetBody(c, FindAttachedBody(*c.transform));
  c.inCompound = c.body != kNoBody && !c.trigger && bodies_[static_cast<std::size_t>(c.body)].transform == c.transform;
  PlaceCollider(c);
  // Into Bullet at the next sync, where it stands by then.
  c.home = Home::kPending;
  c.uid = ++lastUid_;
  c.grown = false;
  c.pairs = 0;
  pending_.emplace_back(slot, c.generation);
  if (c.inCompound) RebuildBodyShape(static_cast<std::uint32_t>(c.body));
  structureChanged_ = true;
  return slot;
}

void PhysicsScene::RoomForColliders() {
  const std::size_t n = colliders_.capacity();
  for (auto* list : {&freeColliders_, &movedColliders_, &movers_, &standing_, &found_, &deferred_}) list->reserve(n);
  pending_.reserve(n);
  pairs_.Reserve(std::max(kPairRoom, n));
  // The window moves colliders between the store and the scene in the frames, each move a
  // box-tree node given back and another taken, and the trees grow and shrink with the
  // window: Bullet's pool keeps nodes for a tree over every slot and some over.
  BulletPool::Reserve(sizeof(btDbvtNode), 2 * n + kTreeNodeRoom);
}

void PhysicsScene::RemoveCollider(std::uint32_t slot) {
  ColliderSlot& c = colliders_[slot];
  if (!c.collider) return;
  if (c.home == Home::kScene) world_->removeCollisionObject(c.object.get());
  if (c.home == Home::kStore) store_->removeCollisionObject(c.object.get());
  pairs_.Forget(slot);
  const std::int32_t body = c.inCompound ? c.body : kNoBody;
  if (c.watched)
    c.transform->SetWatcher(nullptr, 0);
  else
    --unwatchedColliders_;
  c.watched = false;
  c.collider = nullptr;
  c.transform = nullptr;
  c.parent = nullptr;
  SetBody(c, kNoBody);
  ForgetWindow(slot);
  c.inCompound = false;
  // The body's shape points at this collider's shape: rebuild it before the shape goes.
  if (body != kNoBody) RebuildBodyShape(static_cast<std::uint32_t>(body));
  c.object.reset();
  c.shape.reset();
  freeColliders_.push_back(slot);
  structureChanged_ = true;
}

void PhysicsScene::ColliderShapeChanged(std::uint32_t slot) {
  colliders_[slot].shapeDirty = true;
  shapesDirty_ = true;
}

void PhysicsScene::ColliderTriggerChanged(std::uint32_t slot) {
  ColliderSlot& c = colliders_[slot];
  const bool trigger = c.collider->isTrigger();
  if (trigger == c.trigger) return;
  const bool wasInCompound = c.inCompound;
  c.trigger = trigger;
  c.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
  c.inCompound = c.body != kNoBody && !trigger && bodies_[static_cast<std::size_t>(c.body)].transform == c.transform;
  pairs_.Forget(slot);
  ReinsertCollider(c);
  if (wasInCompound != c.inCompound) RebuildBodyShape(static_cast<std::uint32_t>(c.body));
  structureChanged_ = true;
}

Collider* PhysicsScene::ColliderAt(std::uint32_t slot, std::uint32_t generation) const {
  if (slot >= colliders_.size()) return nullptr;
  const ColliderSlot& c = colliders_[slot];
  return c.generation == generation ? c.collider : nullptr;
}

Rigidbody* PhysicsScene::AttachedBody(std::uint32_t colliderSlot) const {
  const ColliderSlot& c = colliders_[colliderSlot];
  return c.body == kNoBody ? nullptr : bodies_[static_cast<std::size_t>(c.body)].rigidbody;
}

// Bullet keeps the pairs it made under the filter's earlier answer; going out and back
// in asks again (under a new id, as a new Bullet object would get).
void PhysicsScene::ReinsertCollider(ColliderSlot& c) {
  c.uid = ++lastUid_;
  c.grown = false;
  if (c.home == Home::kPending) return;
  const Home was = c.home;
  if (was == Home::kScene)
    world_->removeCollisionObject(c.object.get());
  else
    store_->removeCollisionObject(c.object.get());
  c.home = Home::kPending;
  if (was == Home::kScene || c.body != kNoBody)
    ToScene(c);
  else
    ToStore(c);
}

void PhysicsScene::ResolveAttachment(std::uint32_t slot) {
  ColliderSlot& c = colliders_[slot];
  c.parent = c.transform->parent();
  const std::int32_t body = FindAttachedBody(*c.transform);
  const bool inCompound = body != kNoBody && !c.trigger && bodies_[static_cast<std::size_t>(body)].transform == c.transform;
  if (body == c.body && inCompound == c.inCompound) return;
  const std::int32_t old = c.inCompound ? c.body : kNoBody;
  SetBody(c, body);
  c.inCompound = inCompound;
  ReinsertCollider(c);
  if (old != kNoBody) RebuildBodyShape(static_cast<std::uint32_t>(old));
  if (inCompound) RebuildBodyShape(static_cast<std::uint32_t>(body));
  structureChanged_ = true;
}

void PhysicsScene::PlaceCollider(ColliderSlot& c) {
  const Transform& t = *c.transform;
  if (t.parent() != c.parent) ResolveAttachment(static_cast<std::uint32_t>(c.object->getUserIndex2()));
  const glm::vec3 scale = t.lossyScale();
  if (c.shapeDirty || scale != c.appliedScale) {
    c.appliedScale = scale;
    c.scaled = Scale(c.collider->Shape(), c.collider->center(), scale);
    c.shapeDirty = false;
    if (!ResizeShape(*c.shape, c.scaled)) {
      auto old = std::move(c.shape);
      c.shape = MakeShape(c.scaled);
      c.object->setCollisionShape(c.shape.get());
      // Bullet's pair algorithms are chosen by shape type.
      ReinsertCollider(c);
    }
    if (c.inCompound) RebuildBodyShape(static_cast<std::uint32_t>(c.body));
  }
  c.object->setWorldTransform(btTransform(ToBt(t.rotation()), ToBt(t.TransformPoint(c.collider->center()))));
  c.syncedStamp = ChainStamp(t);
  if (c.watched) t.MarkSynced();
}

void PhysicsScene::SyncCollider(ColliderSlot& c) {
  if (!c.collider || c.home == Home::kPending) return;
  if (!c.shapeDirty && ChainStamp(*c.transform) <= c.syncedStamp) {
    if (c.watched) c.transform->MarkSynced();
    return;
  }
  PlaceCollider(c);
  c.grown = true;
  c.movedInStep = steps_;
  moved_ = true;
  if (c.home == Home::kStore) {
    // A stored collider that moves joins the simulation while it keeps moving (Bullet's
    // tree of standing boxes is no place for it), and enters where it now stands, finding
    // its pairs as the move would have.
    store_->removeCollisionObject(c.object.get());
    c.home = Home::kPending;
    ToScene(c);
    return;
  }
  // Whatever a moving body's collider could touch is brought in before it moves.
  if (c.body != kNoBody) ClaimAround(c);
  world_->updateSingleAabb(c.object.get());
}

void PhysicsScene::SyncColliders() {
  const std::uint64_t latest = Transform::LatestChangeStamp();
  if (latest == collidersStamp_ && !shapesDirty_ && pending_.empty()) return;
  InsertPending();
  if (shapesDirty_ || unwatchedColliders_ > 0) {
    for (auto& c : colliders_) SyncCollider(c);
  } else {
    // Only what told of a move: a track's standing objects cost nothing. In slot order,
    // as a walk over every collider would place them.
    std::sort(movedColliders_.begin(), movedColliders_.end());
    movedColliders_.erase(std::unique(movedColliders_.begin(), movedColliders_.end()), movedColliders_.end());
    for (std::uint32_t slot : movedColliders_)
      if (slot < colliders_.size()) SyncCollider(colliders_[slot]);
  }
  movedColliders_.clear();
  collidersStamp_ = latest;
  shapesDirty_ = false;
}

void PhysicsScene::Step(float dt) {
  ++steps_;
  SyncColliders();
  if (addedSinceStep_ >= kRebalanceBatch) {
    broadphase_->optimize();
    rebalanceInSteps_ = 3;
  }
  addedSinceStep_ = 0;
  SyncBodies();
  ApplyPushes(dt);
  for (auto& b : bodies_)
    if (b.rigidbody) ClaimAround(b, dt);
  lastStepSimulated_ = structureChanged_ || moved_ || AnyBodyAwake();
  if (!lastStepSimulated_) {
    pairs_.RepeatStep();
    return;
  }
  structureChanged_ = false;
  moved_ = false;
  world_->stepSimulation(dt, 0, dt);
  if (rebalanceInSteps_ > 0 && --rebalanceInSteps_ == 0) broadphase_->optimize();
  WriteBackBodies();

  pairs_.BeginStep();
  const int manifolds = dispatcher_->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const btCollisionObject* a = m->getBody0();
    const btCollisionObject* b = m->getBody1();
    if (a->getUserIndex() != kColliderObject || b->getUserIndex() != kColliderObject) continue;
    for (int j = 0; j < m->getNumContacts(); ++j)
      if (m->getContactPoint(j).getDistance() < 0) {
        pairs_.Add(static_cast<std::uint32_t>(a->getUserIndex2()), static_cast<std::uint32_t>(b->getUserIndex2()));
        break;
      }
  }
  pairs_.EndStep([this](std::uint32_t slot) { return colliders_[slot].generation; });
  SendFarToStore();
}

}  // namespace engine::physics_detail
