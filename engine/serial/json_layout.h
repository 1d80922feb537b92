#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

// How the serialized fields of data assets and their plain records are written to JSON
// and overwritten from it. Writing produces members in declaration order. Overwriting
// is all or nothing: Check() judges every present member first, and Read() then
// replaces exactly the fields whose members are present (absent members leave fields
// alone, members that name no field are ignored).
//
// A field type T needs JsonCodec<T> with
//   static nlohmann::ordered_json Write(const T&);
//   static std::optional<std::string> Check(const nlohmann::json&, bool strict);  // problem
//   static void Read(const nlohmann::json&, T&);                                  // checked
// `strict` is for authored data, where a member that names no field is a mistake.
template <class T, class Enable = void>
struct JsonCodec;

namespace detail {
std::string JsonKindOf(const nlohmann::json& j);
}

template <>
struct JsonCodec<bool> {
  static nlohmann::ordered_json Write(bool v) { return v; }
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j, bool) {
    if (j.is_boolean()) return std::nullopt;
    return "expected true or false, found " + detail::JsonKindOf(j);
  }
  static void Read(const nlohmann::json& j, bool& v) { v = j.get<bool>(); }
};

template <class T>
struct JsonCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static nlohmann::ordered_json Write(T v) { return v; }
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j, bool) {
    if (!j.is_number_integer()) return "expected an integer, found " + detail::JsonKindOf(j);
    if (j.is_number_unsigned()) {
      if (j.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return "integer out of range";
    } else {
      auto v = j.get<std::int64_t>();
      if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          (v > 0 && static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
        return "integer out of range";
    }
    return std::nullopt;
  }
  static void Read(const nlohmann::json& j, T& v) { v = j.get<T>(); }
};

template <class T>
struct JsonCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  // JSON has no NaN or infinity; writing them as null would make the file unreadable.
  static nlohmann::ordered_json Write(T v) { return std::isfinite(v) ? nlohmann::ordered_json(v) : nlohmann::ordered_json(0.0); }
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j, bool) {
    if (!j.is_number()) return "expected a number, found " + detail::JsonKindOf(j);
    if (!std::isfinite(static_cast<T>(j.get<double>()))) return "number out of range";
    return std::nullopt;
  }
  static void Read(const nlohmann::json& j, T& v) { v = static_cast<T>(j.get<double>()); }
};

template <>
struct JsonCodec<std::string> {
  static nlohmann::ordered_json Write(const std::string& v) { return v; }
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j, bool) {
    if (j.is_string()) return std::nullopt;
    return "expected a string, found " + detail::JsonKindOf(j);
  }
  static void Read(const nlohmann::json& j, std::string& v) { v = j.get<std::string>(); }
};

// Enumerations by their number: stored files and authored assets hold the number, so
// a member keeps its place once it has been written.
template <class E>
struct JsonCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  using U = std::underlying_type_t<E>;
  static nlohmann::ordered_json Write(E v) { return static_cast<U>(v); }
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j, bool strict) { return JsonCodec<U>::Check(j, strict); }
  static void Read(const nlohmann::json& j, E& v) { v = static_cast<E>(j.get<U>()); }
};

// A list is replaced whole: each element starts from its defaults and is then
// overwritten from its member of the array.
template <class T>
struct JsonCodec<std::vector<T>> {
  static nlohmann::ordered_json Write(const std::vector<T>& v) {
    auto out = nlohmann::ordered_json::array();
    for (const auto& e : v) out.push_back(JsonCodec<T>::Write(e));
    return out;
  }
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j, bool strict) {
    if (!j.is_array()) return "expected a list, found " + detail::JsonKindOf(j);
    for (std::size_t i = 0; i < j.size(); ++i)
      if (auto problem = JsonCodec<T>::Check(j[i], strict)) return "item " + std::to_string(i) + ": " + *problem;
    return std::nullopt;
  }
  static void Read(const nlohmann::json& j, std::vector<T>& v) {
    std::vector<T> fresh(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) JsonCodec<T>::Read(j[i], fresh[i]);
    v = std::move(fresh);
  }
};

// The serialized fields of a record or an asset, in declaration order:
//   static void SerializedFields(engine::JsonLayout<DataHolder>& f) {
//     f.Add("Name", &DataHolder::Name).Add("Value", &DataHolder::Value);
//   }
template <class S>
class JsonLayout {
 public:
  struct Entry {
    std::string name;
    std::function<nlohmann::ordered_json(const S&)> write;
    std::function<std::optional<std::string>(const nlohmann::json&, bool)> check;
    std::function<void(const nlohmann::json&, S&)> read;
  };

  template <class M, class Owner>
    requires std::is_base_of_v<Owner, S>
  JsonLayout& Add(std::string name, M Owner::*member) {
    Entry e;
    e.name = std::move(name);
    e.write = [member](const S& s) { return JsonCodec<M>::Write(s.*member); };
    e.check = [](const nlohmann::json& j, bool strict) { return JsonCodec<M>::Check(j, strict); };
    e.read = [member](const nlohmann::json& j, S& s) { JsonCodec<M>::Read(j, s.*member); };
    entries.push_back(std::move(e));
    return *this;
  }

  std::vector<Entry> entries;
};

template <class S>
concept SerializedRecord = std::is_class_v<S> && requires(JsonLayout<S>& f) { S::SerializedFields(f); };

template <SerializedRecord S>
struct JsonCodec<S> {
  static const JsonLayout<S>& Layout() {
    static const JsonLayout<S> layout = [] {
      JsonLayout<S> f;
      S::SerializedFields(f);
      return f;
    }();
    return layout;
  }
  static nlohmann::ordered_json Write(const S& s) {
    auto out = nlohmann::ordered_json::object();
    for (const auto& e : Layout().entries) out[e.name] = e.write(s);
    return out;
  }
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j, bool strict) {
    if (!j.is_object()) return "expected an object, found " + detail::JsonKindOf(j);
    const auto& entries = Layout().entries;
    for (const auto& e : entries)
      if (auto it = j.find(e.name); it != j.end())
        if (auto problem = e.check(*it, strict)) return "member \"" + e.name + "\": " + *problem;
    if (strict)
      for (const auto& item : j.items()) {
        bool known = false;
        for (const auto& e : entries) known = known || e.name == item.key();
        if (!known) return "unknown member \"" + item.key() + "\"";
      }
    return std::nullopt;
  }
  static void Read(const nlohmann::json& j, S& s) {
    for (const auto& e : Layout().entries)
      if (auto it = j.find(e.name); it != j.end()) e.read(*it, s);
  }
};

}  // namespace engine
