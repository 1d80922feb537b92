#pragma once

namespace Base {

// A collectable contract kept beside the interactables; nothing picks one up yet.
class ICollectable {
 public:
  virtual ~ICollectable() = default;
  virtual void OnPickup(float value) = 0;
};

}  // namespace Base
