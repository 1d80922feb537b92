#pragma once
#include <glm/glm.hpp>

namespace engine {

class Transform;

// Where a mesh renderer is drawn when that is not what its transform says: a placement
// only the picture needs (a shadow kept flat under its owner) is worked out while a frame
// is planned, from the parent's world placement and for renderers in view only, instead
// of in every frame's game logic. The renderer's transform keeps its authored placement;
// children of it are drawn by their own transforms.
class DrawPlacement {
 public:
  // The local matrix `t` is drawn with under its parent (made by Transform::LocalMatrix).
  // Called while a frame is planned, only for a transform with a parent.
  virtual const glm::mat4& DrawnLocal(const Transform& t) const = 0;
  // How far from the parent's origin, in the parent's own units, the origin of that local
  // matrix can lie, at most; what lies beyond the view by more than that is not placed.
  virtual float Reach(const Transform& t) const = 0;

 protected:
  ~DrawPlacement() = default;
};

}  // namespace engine
