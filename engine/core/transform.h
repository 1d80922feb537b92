#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/object.h"

namespace engine {

class SceneObject;

// Placement of a scene object in its parent's space, and the hierarchy.
// Axes: +X right, +Y up, +Z forward (left-handed, as the game was authored).
// Rotations are unit quaternions; Euler angles are degrees, applied Z, then X, then Y.
class Transform final : public Object {
 public:
  SceneObject& gameObject() const { return *owner_; }

  // Hierarchy. Children keep the order in which they were attached.
  Transform* parent() const { return parent_; }
  // Reparents; with keepWorld the world placement is kept, otherwise the local one.
  // A parent inside this transform's own subtree is refused (returns false).
  bool SetParent(Transform* newParent, bool keepWorld = true);
  std::size_t childCount() const { return children_.size(); }
  Transform* GetChild(std::size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
  const std::vector<Transform*>& children() const { return children_; }
  // Room for `more` children, for a parent that will take them in a frame.
  void ReserveChildren(std::size_t more) { children_.reserve(children_.size() + more); }
  std::size_t GetSiblingIndex() const;
  Transform* Find(std::string_view childName) const;  // direct children only
  bool IsChildOf(const Transform& other) const;       // true for itself too
  Transform& root();

  // Local placement.
  const glm::vec3& localPosition() const { return localPosition_; }
  const glm::quat& localRotation() const { return localRotation_; }
  const glm::vec3& localScale() const { return localScale_; }
  void SetLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    Touch(kMovedStale);
  }
  void SetLocalRotation(const glm::quat& r) {
    localRotation_ = glm::normalize(r);
    Touch(kTurnedStale);
  }
  // Both at once: the subtree is marked once instead of twice.
  void SetLocalPositionAndRotation(const glm::vec3& p, const glm::quat& r) {
    localPosition_ = p;
    localRotation_ = glm::normalize(r);
    Touch(kMovedStale | kTurnedStale);
  }
  // A turn that glm::normalize has already made unit length, kept as it is: code that
  // gives many transforms the same turn normalises it once (SetLocalRotation of the turn
  // before normalising stores the very same bits).
  void SetNormalizedLocalRotation(const glm::quat& unit) {
    localRotation_ = unit;
    Touch(kTurnedStale);
  }
  void SetLocalScale(const glm::vec3& s) {
    localScale_ = s;
    Touch(kScaledStale);
  }
  glm::vec3 localEulerAngles() const;
  void SetLocalEulerAngles(const glm::vec3& degrees);

  // World placement.
  // Kept parts are read inline; a stale one is worked out on the first read.
  glm::vec3 position() const { return stale_ & kPositionStale ? WorkOutPosition() : worldPosition_; }
  glm::quat rotation() const { return stale_ & kRotationStale ? WorkOutRotation() : worldRotation_; }
  glm::vec3 lossyScale() const;
  void SetPosition(const glm::vec3& world);
  void SetRotation(const glm::quat& world);
  glm::vec3 eulerAngles() const;
  void SetEulerAngles(const glm::vec3& degrees);
  // Places each of `count` transforms at a world position and turn, to the bit where
  // SetPosition and SetRotation would (the products by the parent's inverse matrix and
  // inverse turn, the turn normalised), in one change each so a subtree is marked once.
  // A run of transforms under one parent is worked out in one packed pass, and each keeps
  // its new world position as a read would work it out, so the first read costs nothing
  // (a swarm places all of its members every frame). Null entries are skipped.
  static void SetWorldPlacements(Transform* const* transforms, const glm::vec3* positions, const glm::quat* rotations,
                                 std::size_t count);
  // The same with each transform turned to look at `target` with world up: to the bit what
  // SetWorldPlacements does with the turns LookRotationsUp gives for `target - position`,
  // worked out in the same lanes as the placement (a swarm turns every member toward the bee).
  static void SetWorldPlacementsFacing(Transform* const* transforms, const glm::vec3* positions, const glm::vec3& target,
                                       std::size_t count);
  const glm::mat4& localToWorldMatrix() const { return stale_ & kMatrixStale ? WorkOutMatrix() : worldMatrix_; }
  // The matrix of a local placement (translate, then turn, then scale), as every world
  // matrix is made of them: code that draws a placement of its own builds it with this
  // and gets the very bits a transform would.
  static glm::mat4 LocalMatrix(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale);
  glm::mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

  glm::vec3 TransformPoint(const glm::vec3& local) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
  glm::vec3 TransformDirection(const glm::vec3& local) const { return rotation() * local; }
  glm::vec3 InverseTransformDirection(const glm::vec3& world) const;

  // Turns so that forward points at `target` (world space), keeping `worldUp` up as far
  // as possible. Does nothing when the target is at the transform's own position.
  void LookAt(const glm::vec3& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));
  void LookAt(const Transform& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0)) {
    LookAt(target.position(), worldUp);
  }
  void Translate(const glm::vec3& worldDelta) { SetPosition(position() + worldDelta); }
  void Rotate(const glm::vec3& eulerDegrees);  // about the local axes

  // Change tracking for systems that mirror placements (physics). Every change of the
  // local placement or of the parent takes a new stamp from one counter shared by all
  // transforms, so a world placement is unchanged since stamp S exactly when neither
  // this transform nor any ancestor carries a stamp above S.
  std::uint64_t changeStamp() const { return changeStamp_; }
  static std::uint64_t LatestChangeStamp() { return latestChangeStamp_; }

  // A mirroring system can also be told of moves instead of checking every transform it
  // mirrors: the first change of a watched transform's world placement after MarkSynced
  // calls the watcher once with the tag it gave. One watcher a transform.
  class Watcher {
   public:
    virtual void TransformMoved(std::uint32_t tag) = 0;

   protected:
    ~Watcher() = default;
  };
  Watcher* watcher() const { return watcher_; }
  void SetWatcher(Watcher* watcher, std::uint32_t tag) {
    watcher_ = watcher;
    watchTag_ = tag;
  }
  // The watcher has taken the placement as it stands; the next change is told again.
  void MarkSynced() const;
  // A second watcher with a flag of its own, for an index of standing objects (what a
  // camera can see), which watches transforms the physics may watch too. Same contract.
  Watcher* indexWatcher() const { return indexWatcher_; }
  std::uint32_t indexTag() const { return indexTag_; }
  void SetIndexWatcher(Watcher* watcher, std::uint32_t tag) {
    indexWatcher_ = watcher;
    indexTag_ = tag;
  }
  void MarkIndexSynced() const;

  static glm::quat Euler(const glm::vec3& degrees);
  static glm::vec3 ToEuler(const glm::quat& q);  // degrees, each in [0, 360)
  static glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0, 1, 0));
  // The same turn as LookRotation(direction) with world up, built from a yaw and a pitch
  // by half-angle identities (square roots, no matrix), for code that turns many objects
  // every frame (a swarm turns each member toward the bee).
  static glm::quat LookRotationUp(const glm::vec3& direction);
  // LookRotationUp of each of `count` directions into `turns`, four at a time where the
  // processor has lanes for it: the same turns to the bit (square roots and quotients are
  // exact to the last bit in a lane as on their own).
  static void LookRotationsUp(const glm::vec3* directions, glm::quat* turns, std::size_t count);

 private:
  friend class SceneObject;
  friend class World;
  explicit Transform(SceneObject& owner);
  void DetachFromParent();
  // The world placement is kept per part and worked out again on the first read after
  // this transform or an ancestor changed the inputs of that part. A part is fresh only
  // when the parent's part it is made from is fresh (matrix and position from the parent's
  // matrix, rotation from its rotation, scale from its scale), so a part stale here has
  // its dependent parts stale in the whole subtree and marking can stop there.
  enum : std::uint8_t { kMatrixStale = 1, kPositionStale = 2, kRotationStale = 4, kScaleStale = 8, kAllStale = 15 };
  // What a change of the local position, turn or size makes stale in the transform itself;
  // below it the position goes stale too (the transform's matrix moved it).
  static constexpr std::uint8_t kMovedStale = kMatrixStale | kPositionStale;
  static constexpr std::uint8_t kTurnedStale = kMatrixStale | kRotationStale;
  static constexpr std::uint8_t kScaledStale = kMatrixStale | kScaleStale;
  void Touch(std::uint8_t own = kAllStale) {
    changeStamp_ = ++latestChangeStamp_;
    if ((stale_ & own) != own) MarkStale(own);
  }
  void MarkStale(std::uint8_t parts);
  static void PlaceInRuns(Transform* const* transforms, const glm::vec3* positions, const glm::quat* rotations,
                          const glm::vec3* facing, std::size_t count);
  // The packed pass of SetWorldPlacements for `count` transforms (or nulls) under `parent`,
  // with the given turns or, without them, the turns facing `facing`.
  static void PlaceUnder(const Transform& parent, Transform* const* transforms, const glm::vec3* positions,
                         const glm::quat* rotations, const glm::vec3* facing, std::size_t count);
  // A part was worked out: it is fresh here, so no longer stale in every child of the parent.
  void Freshened(std::uint8_t part) const {
    stale_ &= ~part;
    if (parent_) parent_->childrenStale_ &= ~part;
  }
  const glm::mat4& WorkOutMatrix() const;
  glm::vec3 WorkOutPosition() const;
  glm::quat WorkOutRotation() const;

  static inline std::uint64_t latestChangeStamp_ = 0;

  // What a read of the world position and a change touch first lies together, so that a
  // pass over many transforms (a swarm placed, then tested against the view) meets one or
  // two cache lines of each.
  SceneObject* owner_;
  Transform* parent_ = nullptr;
  std::uint64_t changeStamp_ = ++latestChangeStamp_;
  mutable glm::vec3 worldPosition_{0.0f};
  mutable std::uint8_t stale_ = kAllStale;
  // The parts stale in every child, as the last marking left them: a swarm marks each
  // member every frame, and the member's parts below are mostly still stale from the
  // frame before (nothing reads a body part's kept placement), so the marking stops here
  // without visiting each of them.
  mutable std::uint8_t childrenStale_ = 0;
  // Told to the watcher since its last MarkSynced. Never clear while the matrix is stale,
  // so a move stopped at a stale subtree has reached every watcher in it already.
  mutable bool moveTold_ = true;
  mutable bool indexMoveTold_ = true;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  std::uint32_t watchTag_ = 0;
  Watcher* watcher_ = nullptr;
  std::uint32_t indexTag_ = 0;
  Watcher* indexWatcher_ = nullptr;
  std::vector<Transform*> children_;
  glm::vec3 localScale_{1.0f};
  mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable glm::vec3 worldScale_{1.0f};
  mutable glm::mat4 worldMatrix_{1.0f};
};

}  // namespace engine
