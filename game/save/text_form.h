#pragma once
#include <charconv>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/enum_names.h"

namespace Base {

// The text form under which the save system keys and stores a value: text as it is, an
// enumeration member by its name, integers in decimal, reals in their shortest form
// that reads back to the same value, flags as "True" / "False".
template <class T>
std::string TextForm(const T& value) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return std::string(std::string_view(value));
  } else if constexpr (std::is_same_v<T, bool>) {
    return value ? "True" : "False";
  } else if constexpr (std::is_same_v<T, char>) {
    return std::string(1, value);
  } else if constexpr (std::is_integral_v<T>) {
    return std::to_string(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
  } else if constexpr (std::is_enum_v<T>) {
    if constexpr (engine::NamedEnum<T>) {
      auto name = engine::EnumName(value);
      if (!name.empty()) return std::string(name);
    }
    return std::to_string(static_cast<std::underlying_type_t<T>>(value));
  } else {
    static_assert(std::is_convertible_v<const T&, std::string_view>, "no text form for this type");
  }
}

}  // namespace Base
