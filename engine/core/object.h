#pragma once
#include <memory>

namespace engine {

template <class T>
class Ref;

namespace detail {
// Shared between an object and every Ref to it; outlives the object so a Ref can
// tell that its target is gone.
struct Life {
  bool alive = true;
};
}  // namespace detail

// Base of everything that lives in a World: scene objects, their transforms and their
// components. Not copyable; identity is the address.
class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { life_->alive = false; }

 protected:
  Object() : life_(std::make_shared<detail::Life>()) {}
  explicit Object(std::shared_ptr<detail::Life> shared) : life_(std::move(shared)) {}
  const std::shared_ptr<detail::Life>& life() const { return life_; }

 private:
  template <class T>
  friend class Ref;
  friend class SceneObject;
  std::shared_ptr<detail::Life> life_;
};

}  // namespace engine
