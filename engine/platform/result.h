#pragma once
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace engine {

// What a failed Result holds instead of its value: `return Fail("why");`.
template <class Why = std::string>
struct Failure {
  Why why;
};

inline Failure<std::string> Fail(std::string why) { return {std::move(why)}; }

template <class Why>
Failure<Why> Fail(Why why) {
  return {std::move(why)};
}

// A value, or the reason there is none. It reads as a truth value the way std::optional
// does (true when it holds a value), so `if (auto text = Read(...))` keeps its meaning
// when a function moves to it from an optional with an error out-parameter. Reading the
// side it does not hold is misuse and throws std::logic_error.
template <class T, class Why = std::string>
class [[nodiscard]] Result {
 public:
  using value_type = T;

  template <class U = T>
    requires std::is_convertible_v<U&&, T> && (!std::is_same_v<std::remove_cvref_t<U>, Result>)
  Result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  template <class W>
  Result(Failure<W> failure) : state_(std::in_place_index<1>, Why(std::move(failure.why))) {}

  bool ok() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }

  T& value() & { return std::get<0>(Checked(true)); }
  const T& value() const& { return std::get<0>(Checked(true)); }
  T&& value() && { return std::get<0>(std::move(Checked(true))); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  template <class U>
  T value_or(U&& fallback) const& {
    return ok() ? std::get<0>(state_) : static_cast<T>(std::forward<U>(fallback));
  }

  const Why& error() const& { return std::get<1>(Checked(false)); }
  Why&& error() && { return std::get<1>(std::move(Checked(false))); }

  // Equal to a value when it holds an equal one (never when it holds a reason).
  template <class U>
  friend bool operator==(const Result& r, const U& v) {
    return r.ok() && std::get<0>(r.state_) == v;
  }

 private:
  std::variant<T, Why>& Checked(bool wantValue) {
    if (ok() != wantValue) throw std::logic_error(wantValue ? "a failed Result has no value" : "a Result holding a value has no reason");
    return state_;
  }
  const std::variant<T, Why>& Checked(bool wantValue) const { return const_cast<Result*>(this)->Checked(wantValue); }

  std::variant<T, Why> state_;
};

}  // namespace engine
