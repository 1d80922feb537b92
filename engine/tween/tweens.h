#pragma once
#include <stdexcept>
#include <type_traits>
#include <utility>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_system.h"
#include "engine/tween/tween_values.h"

namespace engine {

namespace detail {
// Value tween through a getter and a setter.
template <class T, class G, class S>
struct ValueTween {
  static constexpr bool kNeverLosesTarget = true;
  G get;
  S set;
  T from{};
  T to{};
  bool Capture() {
    from = static_cast<T>(get());
    return true;
  }
  bool Apply(float k, bool snap) {
    T v = TweenValue<T>::Lerp(from, to, k);
    if (snap) v = TweenValue<T>::Snap(v);
    set(v);
    return true;
  }
};

// The same, split so that the getter (needed once) stays out of the record walked every frame.
template <class T, class S>
struct ValueApply {
  static constexpr bool kNeverLosesTarget = true;
  S set;
  T from{};
  T to{};
  bool Apply(float k, bool snap) {
    T v = TweenValue<T>::Lerp(from, to, k);
    if (snap) v = TweenValue<T>::Snap(v);
    set(v);
    return true;
  }
};
template <class T, class G, class S>
struct SplitValueTween {
  using Hot = ValueApply<T, S>;
  using Cold = G;
  Hot hot;
  Cold cold;
  static bool Capture(Hot& h, Cold& get) {
    h.from = static_cast<T>(get());
    return true;
  }
};

// A transform channel: what it reads and writes.
struct LocalPositionChannel {
  using Value = glm::vec3;
  static glm::vec3 Get(Transform& t) { return t.localPosition(); }
  static void Set(Transform& t, const glm::vec3& v) { t.SetLocalPosition(v); }
};
struct PositionChannel {
  using Value = glm::vec3;
  static glm::vec3 Get(Transform& t) { return t.position(); }
  static void Set(Transform& t, const glm::vec3& v) { t.SetPosition(v); }
};
struct ScaleChannel {
  using Value = glm::vec3;
  static glm::vec3 Get(Transform& t) { return t.localScale(); }
  static void Set(Transform& t, const glm::vec3& v) { t.SetLocalScale(v); }
};
struct RotationChannel {
  using Value = glm::quat;
  static glm::quat Get(Transform& t) { return t.rotation(); }
  static void Set(Transform& t, const glm::quat& v) { t.SetRotation(v); }
};
struct LocalRotationChannel {
  using Value = glm::quat;
  static glm::quat Get(Transform& t) { return t.localRotation(); }
  static void Set(Transform& t, const glm::quat& v) { t.SetLocalRotation(v); }
};

// Every call tests the target first, so a destroyed target is never touched.
template <class Channel>
struct TransformTween {
  using V = typename Channel::Value;
  Ref<Transform> target;
  V from{};
  V to{};
  bool Capture() {
    Transform* t = target.get();
    if (!t) return false;
    from = Channel::Get(*t);
    return true;
  }
  bool Apply(float k, bool snap) {
    Transform* t = target.get();
    if (!t) return false;
    V v = TweenValue<V>::Lerp(from, to, k);
    if (snap) v = TweenValue<V>::Snap(v);
    Channel::Set(*t, v);
    return true;
  }
};

// Turns to face a point; the end rotation is taken when the tween starts.
struct LookAtTween {
  Ref<Transform> target;
  glm::vec3 point{};
  glm::vec3 up{0, 1, 0};
  glm::quat from{1, 0, 0, 0};
  glm::quat to{1, 0, 0, 0};
  bool Capture() {
    Transform* t = target.get();
    if (!t) return false;
    from = t->rotation();
    glm::vec3 dir = point - t->position();
    to = glm::dot(dir, dir) > 1e-12f ? Transform::LookRotation(dir, up) : from;
    return true;
  }
  bool Apply(float k, bool) {
    Transform* t = target.get();
    if (!t) return false;
    t->SetRotation(TweenValue<glm::quat>::Lerp(from, to, k));
    return true;
  }
};

// Something whose colour is reachable: the object itself (color()/SetColor()), or its
// material (material().color()/SetColor()).
template <class R>
concept HasColor = requires(R& r, const glm::vec4& c) {
  { r.color() } -> std::convertible_to<glm::vec4>;
  r.SetColor(c);
};
template <class R>
concept HasMaterialColor = requires(R& r, const glm::vec4& c) {
  { r.material().color() } -> std::convertible_to<glm::vec4>;
  r.material().SetColor(c);
};

template <class R>
struct FadeTween {
  Ref<R> target;
  float from = 0;
  float to = 0;
  static glm::vec4 Read(R& r) {
    if constexpr (HasColor<R>) return r.color();
    else return r.material().color();
  }
  static void Write(R& r, const glm::vec4& c) {
    if constexpr (HasColor<R>) r.SetColor(c);
    else r.material().SetColor(c);
  }
  bool Capture() {
    R* r = target.get();
    if (!r) return false;
    from = Read(*r).a;
    return true;
  }
  bool Apply(float k, bool) {
    R* r = target.get();
    if (!r) return false;
    glm::vec4 c = Read(*r);
    c.a = TweenValue<float>::Lerp(from, to, k);
    Write(*r, c);
    return true;
  }
};

[[noreturn]] void ThrowNoWorld();
}  // namespace detail

// Creating tweens. Each returns its handle; the default ease is kDefaultEase, one cycle,
// no snapping. Tweens on a transform or component run in their target's World; value
// tweens run in World::Current().
class Tweens {
 public:
  // The tween system of the current World, if there is one.
  static TweenSystem* Current();

  // Tweens `end` through `getter` / `setter` (float, double, int, glm vectors, quat).
  template <class T, class G, class S>
  static Tween To(G getter, S setter, T end, float duration) {
    World* w = World::Current();
    if (!w) detail::ThrowNoWorld();
    using GD = std::decay_t<G>;
    using SD = std::decay_t<S>;
    auto& system = w->System<TweenSystem>();
    if constexpr (TweenSystem::kSplitFits<detail::ValueApply<T, SD>, GD> && std::is_nothrow_move_constructible_v<GD>) {
      using Spec = detail::SplitValueTween<T, GD, SD>;
      return system.Create(Spec{{std::move(setter), T{}, end}, std::move(getter)}, duration);
    } else {
      using Spec = detail::ValueTween<T, GD, SD>;
      return system.Create(Spec{std::move(getter), std::move(setter), T{}, end}, duration);
    }
  }

  static Tween Move(Transform& t, const glm::vec3& end, float duration, bool snap = false) {
    return On<detail::PositionChannel>(t, end, duration).SetSnapping(snap);
  }
  static Tween LocalMove(Transform& t, const glm::vec3& end, float duration, bool snap = false) {
    return On<detail::LocalPositionChannel>(t, end, duration).SetSnapping(snap);
  }
  static Tween Scale(Transform& t, const glm::vec3& end, float duration) {
    return On<detail::ScaleChannel>(t, end, duration);
  }
  static Tween Scale(Transform& t, float end, float duration) { return Scale(t, glm::vec3(end), duration); }
  // Turns along the shortest way to the rotation given by Euler angles (degrees).
  static Tween Rotate(Transform& t, const glm::vec3& eulerDegrees, float duration) {
    return On<detail::RotationChannel>(t, Transform::Euler(eulerDegrees), duration);
  }
  static Tween LocalRotate(Transform& t, const glm::vec3& eulerDegrees, float duration) {
    return On<detail::LocalRotationChannel>(t, Transform::Euler(eulerDegrees), duration);
  }
  static Tween LookAt(Transform& t, const glm::vec3& worldPoint, float duration,
                      const glm::vec3& up = glm::vec3(0, 1, 0)) {
    return SystemOf(t).Create(detail::LookAtTween{Ref<Transform>(&t), worldPoint, up}, duration);
  }

  // Fades the alpha of a colour: of the target itself (an image) or of its material (a
  // renderer). The other channels are read back each update and left as they are.
  template <class R>
    requires(detail::HasColor<R> || detail::HasMaterialColor<R>) && std::is_base_of_v<Object, R>
  static Tween Fade(R& target, float endAlpha, float duration) {
    World* w = WorldOf(target);
    if (!w) detail::ThrowNoWorld();
    return w->System<TweenSystem>().Create(detail::FadeTween<R>{Ref<R>(&target), 0.0f, endAlpha}, duration);
  }

  // Stops every tween of the current World without completing it (or completing it).
  static void KillAll(bool complete = false);

 private:
  template <class Channel>
  static Tween On(Transform& t, const typename Channel::Value& end, float duration) {
    return SystemOf(t).Create(detail::TransformTween<Channel>{Ref<Transform>(&t), {}, end}, duration);
  }
  static TweenSystem& SystemOf(Transform& t) { return t.gameObject().world().System<TweenSystem>(); }
  template <class R>
  static World* WorldOf(R& target) {
    if constexpr (requires { target.gameObject().world(); }) return &target.gameObject().world();
    else return World::Current();
  }
};

}  // namespace engine
