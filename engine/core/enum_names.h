#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

// Names of the members of an enumeration declared with BEELINE_ENUM. The game
// addresses saves, pools and widgets by a member's name, never by its number, so
// reordering an enumeration never changes what is stored or looked up.
namespace detail {
std::vector<std::string> SplitEnumMembers(std::string_view text);
}

// Found by argument-dependent lookup: BEELINE_ENUM declares BeelineEnumNames(E) in
// the enumeration's own namespace.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
  { BeelineEnumNames(e) } -> std::same_as<const std::vector<std::string>&>;
};

template <NamedEnum E>
const std::vector<std::string>& EnumNames() {
  return BeelineEnumNames(E{});
}

template <NamedEnum E>
std::string_view EnumName(E value) {
  const auto& names = EnumNames<E>();
  auto i = static_cast<std::size_t>(static_cast<std::underlying_type_t<E>>(value));
  return i < names.size() ? std::string_view(names[i]) : std::string_view();
}

template <NamedEnum E>
std::optional<E> EnumFromName(std::string_view name) {
  const auto& names = EnumNames<E>();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<E>(i);
  return std::nullopt;
}

template <NamedEnum E>
std::size_t EnumCount() {
  return EnumNames<E>().size();
}

}  // namespace engine

// Declares `enum class Name : Underlying { members... }`, numbered from 0, with its
// member names. The names come from the source text, so they are spelled as written.
#define BEELINE_ENUM(Name, Underlying, ...)                                                      \
  enum class Name : Underlying { __VA_ARGS__ };                                                  \
  inline const std::vector<std::string>& BeelineEnumNames(Name) {                                \
    static const std::vector<std::string> names = ::engine::detail::SplitEnumMembers(#__VA_ARGS__); \
    return names;                                                                                \
  }

// The same for an enumeration nested in a class (the names function becomes a friend,
// which argument-dependent lookup still finds).
#define BEELINE_NESTED_ENUM(Name, Underlying, ...)                                               \
  enum class Name : Underlying { __VA_ARGS__ };                                                  \
  friend const std::vector<std::string>& BeelineEnumNames(Name) {                                \
    static const std::vector<std::string> names = ::engine::detail::SplitEnumMembers(#__VA_ARGS__); \
    return names;                                                                                \
  }
