// The window of PhysicsScene: only standing colliders within reach of a body take part
// in the simulation; the rest wait in a store that costs a step nothing.
//
// A collider without a body can pair only with a collider that has one, or with a solid
// dynamic body (see WantsPair). Each of those holds a claim: a box around it, wider than
// its Bullet box by kClaimMargin. Every collider whose box meets a claim is in the
// simulation; a claim is widened (and the store searched) before its owner's Bullet box
// could leave it, so a pair is found by the same move that would have found it with every
// collider in. A standing collider goes back to the store once no claim meets it and
// Bullet has dropped its last pair, so the simulation's pairs are those it would have had.
#include <algorithm>

#include "engine/physics/physics_scene.h"

namespace engine::physics_detail {
namespace {

// How far a claim reaches past its owner: the owner moves this far before the store is
// searched again. Far more than a body travels in a step.
constexpr btScalar kClaimMargin = 4.0f;
// Bullet widens a moved box by a contact margin (0.02) and its tree's boxes by 0.05 more.
constexpr btScalar kBulletReach = 0.1f;
// Standing colliders looked at per step for going back to the store.
constexpr std::size_t kStandingScan = 16;
// Steps a collider stands still before it may go back to the store.
constexpr std::uint64_t kRestSteps = 30;

bool Inside(const btVector3& lo, const btVector3& hi, const Claim& c) {
  return c.held && lo.x() >= c.lo.x() && lo.y() >= c.lo.y() && lo.z() >= c.lo.z() && hi.x() <= c.hi.x() &&
         hi.y() <= c.hi.y() && hi.z() <= c.hi.z();
}

bool Meets(const btVector3& lo, const btVector3& hi, const Claim& c) {
  return c.held && lo.x() <= c.hi.x() && lo.y() <= c.hi.y() && lo.z() <= c.hi.z() && hi.x() >= c.lo.x() &&
         hi.y() >= c.lo.y() && hi.z() >= c.lo.z();
}

}  // namespace

class PhysicsScene::StoreQuery final : public btBroadphaseAabbCallback {
 public:
  explicit StoreQuery(std::vector<std::uint32_t>& found) : found_(found) {}
  bool process(const btBroadphaseProxy* proxy) override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    found_.push_back(static_cast<std::uint32_t>(o->getUserIndex2()));
    return true;
  }

 private:
  std::vector<std::uint32_t>& found_;
};

void PhysicsScene::InsertPending() {
  // Into the simulation in the order they were added, as Bullet would have numbered them.
  deferred_.clear();
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    const auto [slot, generation] = pending_[i];
    ColliderSlot& c = colliders_[slot];
    if (!c.collider || c.generation != generation || c.home != Home::kPending) continue;
    // A collider moved since it was added enters where it now is, with the margin
    // Bullet gives a moved box (which matters only in the simulation).
    if (c.shapeDirty || ChainStamp(*c.transform) > c.syncedStamp) {
      PlaceCollider(c);
      c.grown = true;
    }
    if (c.home != Home::kPending) continue;  // placing it re-entered it already
    if (c.body != kNoBody || Claimed(*c.object))
      ToScene(c);
    else
      deferred_.push_back(slot);
  }
  pending_.clear();
  // The rest into the store, scattered: a track's objects in track order would grow
  // Bullet's tree into a chain, each insertion walking all of it. A claim made by a body's
  // collider later in the batch may have reached some of them meanwhile.
  const std::size_t n = deferred_.size();
  const std::size_t stride = n % 7919 == 0 ? 7907 : 7919;  // primes: every index once
  for (std::size_t i = 0; i < n; ++i) {
    ColliderSlot& c = colliders_[deferred_[(i * stride) % n]];
    if (Claimed(*c.object))
      ToScene(c);
    else
      ToStore(c);
  }
  if (storedSinceOptimize_ >= kRebalanceBatch) BalanceStore();
}

void PhysicsScene::ToScene(ColliderSlot& c) {
  if (c.body != kNoBody) ClaimAround(c);
  // The id it would have had with every collider in: the same id orders its pairs.
  broadphase_->m_gid = c.uid - 1;
  world_->addCollisionObject(c.object.get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter);
  if (c.grown) world_->updateSingleAabb(c.object.get());
  c.home = Home::kScene;
  ++addedSinceStep_;
  Relist(static_cast<std::uint32_t>(c.object->getUserIndex2()));
}

void PhysicsScene::ToStore(ColliderSlot& c) {
  store_->addCollisionObject(c.object.get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter);
  c.home = Home::kStore;
  // A track's objects come in one after another along it, which grows Bullet's tree
  // deep and every insertion dearer: it is rebuilt balanced each time it has doubled.
  if (++storedSinceOptimize_ >= std::max<std::size_t>(kRebalanceBatch, storeBalancedAt_)) BalanceStore();
  Relist(static_cast<std::uint32_t>(c.object->getUserIndex2()));
}

// Bullet's own rebuild finishes groups of up to 128 boxes by pairing the closest two of
// the group again and again (cubic in the group); groups of 8 keep it a sort.
void PhysicsScene::BalanceStore() {
  for (btDbvt& set : storeBroadphase_->m_sets) set.optimizeTopDown(8);
  storeBalancedAt_ = static_cast<std::size_t>(storeBroadphase_->m_sets[0].m_leaves + storeBroadphase_->m_sets[1].m_leaves);
  storedSinceOptimize_ = 0;
}

void PhysicsScene::SetBody(ColliderSlot& c, std::int32_t body) {
  c.body = body;
  if (body == kNoBody) c.claim.held = false;
  if (c.object) Relist(static_cast<std::uint32_t>(c.object->getUserIndex2()));
}

// Keeps the lists of movers and standing colliders in step with the slot.
void PhysicsScene::Relist(std::uint32_t slot) {
  ColliderSlot& c = colliders_[slot];
  const bool mover = c.collider && c.body != kNoBody;
  const bool standing = c.collider && c.body == kNoBody && c.home == Home::kScene;
  auto keep = [slot](std::vector<std::uint32_t>& list, bool& listed, bool want) {
    if (want == listed) return;
    listed = want;
    if (want)
      list.push_back(slot);
    else
      list.erase(std::find(list.begin(), list.end(), slot));
  };
  keep(movers_, c.listedMover, mover);
  keep(standing_, c.listedStanding, standing);
}

void PhysicsScene::ForgetWindow(std::uint32_t slot) {
  ColliderSlot& c = colliders_[slot];
  c.home = Home::kPending;
  Relist(slot);
  c.pairs = 0;
}

void PhysicsScene::ClaimAround(ColliderSlot& c) {
  btVector3 lo, hi;
  c.object->getCollisionShape()->getAabb(c.object->getWorldTransform(), lo, hi);
  Hold(c.claim, lo, hi, *c.object);
}

void PhysicsScene::ClaimAround(BodySlot& b, float dt) {
  if (!b.hasSolid || b.kinematic || b.frozen) {
    b.claim.held = false;
    return;
  }
  // A ball around the shape holds however the body turns; the step ahead moves it by
  // its velocity, gravity included.
  btVector3 centre;
  btScalar radius;
  b.body->getCollisionShape()->getBoundingSphere(centre, radius);
  centre = b.body->getWorldTransform() * centre;
  const btScalar travel = (b.body->getLinearVelocity().length() + ToBt(gravity_).length() * dt) * dt;
  const btVector3 reach(radius + travel, radius + travel, radius + travel);
  Hold(b.claim, centre - reach, centre + reach, *b.body);
}

// Widens `claim` to the box [lo, hi] and the object's Bullet box, unless it holds them.
void PhysicsScene::Hold(Claim& claim, btVector3 lo, btVector3 hi, const btCollisionObject& object) {
  const btVector3 reach(kBulletReach, kBulletReach, kBulletReach);
  lo -= reach;
  hi += reach;
  if (const auto* proxy = static_cast<const btDbvtProxy*>(object.getBroadphaseHandle()); proxy && proxy->leaf) {
    lo.setMin(proxy->leaf->volume.Mins());
    hi.setMax(proxy->leaf->volume.Maxs());
  }
  if (Inside(lo, hi, claim)) return;
  const btVector3 margin(kClaimMargin, kClaimMargin, kClaimMargin);
  claim.lo = lo - margin;
  claim.hi = hi + margin;
  claim.held = true;
  found_.clear();
  StoreQuery query(found_);
  storeBroadphase_->aabbTest(claim.lo, claim.hi, query);
  std::sort(found_.begin(), found_.end());
  for (std::uint32_t slot : found_) {
    ColliderSlot& s = colliders_[slot];
    if (s.home != Home::kStore) continue;
    store_->removeCollisionObject(s.object.get());
    s.home = Home::kPending;
    ToScene(s);
  }
}

bool PhysicsScene::Claimed(const btCollisionObject& object) const {
  btVector3 lo, hi;
  object.getCollisionShape()->getAabb(object.getWorldTransform(), lo, hi);
  return Claimed(lo, hi);
}

bool PhysicsScene::Claimed(const btVector3& lo, const btVector3& hi) const {
  for (std::uint32_t slot : movers_)
    if (Meets(lo, hi, colliders_[slot].claim)) return true;
  for (const auto& b : bodies_)
    if (b.rigidbody && Meets(lo, hi, b.claim)) return true;
  return false;
}

// A few standing colliders a step: those at rest, out of every claim and in no pair, leave.
void PhysicsScene::SendFarToStore() {
  for (std::size_t n = 0; n < kStandingScan && !standing_.empty(); ++n) {
    if (standingScan_ >= standing_.size()) standingScan_ = 0;
    const std::uint32_t slot = standing_[standingScan_];
    ColliderSlot& c = colliders_[slot];
    const btBroadphaseProxy* proxy = c.object->getBroadphaseHandle();
    const btVector3 reach(kBulletReach, kBulletReach, kBulletReach);
    if (c.pairs > 0 || steps_ - c.movedInStep < kRestSteps || Claimed(proxy->m_aabbMin - reach, proxy->m_aabbMax + reach)) {
      ++standingScan_;
      continue;
    }
    world_->removeCollisionObject(c.object.get());
    c.home = Home::kPending;
    ToStore(c);  // takes it off the standing list: the next one moves into its place
  }
}

}  // namespace engine::physics_detail
