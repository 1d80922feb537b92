#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/enum_names.h"
#include "engine/core/ref.h"

namespace engine {

class SceneObject;
class Transform;
class Component;
class Template;

// Broken authored data: the message names the file, the object path and the field.
class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a field reader needs while a template is instantiated.
struct ReadContext {
  std::string file;
  std::string objectPath;
  std::string field;
  std::function<SceneObject*(std::string_view id)> resolve;  // "#id" without the '#'
  [[noreturn]] void Fail(const std::string& what) const {
    throw DataError(file + ": " + objectPath + ": field \"" + field + "\": " + what);
  }
  SceneObject& Resolve(const nlohmann::json& j) const;
};

// How one field type is read from authored JSON. Specialise it for new field types:
//   static std::string Name();
//   static std::optional<std::string> Check(const nlohmann::json&);   // problem, if any
//   static void Read(const nlohmann::json&, T&, ReadContext&);
//   static void CollectRefs(const nlohmann::json&, std::vector<std::string>&);  // optional
template <class T, class Enable = void>
struct FieldCodec;

namespace detail {
std::string JsonKind(const nlohmann::json& j);
[[nodiscard]] std::optional<std::string> CheckFloatArray(const nlohmann::json& j, std::size_t n);
// A JSON number that a float cannot hold (1e400 parses as infinity, 1e39 overflows a float).
[[nodiscard]] std::optional<std::string> CheckFloatRange(const nlohmann::json& j, double max = std::numeric_limits<float>::max());
bool ParseHexColour(std::string_view text, glm::vec4& out);
std::shared_ptr<const Template> LoadTemplateResource(std::string_view path);
Transform& TransformOf(SceneObject& o);
template <class T>
T* ComponentOf(SceneObject& o);
}  // namespace detail

template <class T>
concept HasRefs = requires(const nlohmann::json& j, std::vector<std::string>& out) { FieldCodec<T>::CollectRefs(j, out); };

template <>
struct FieldCodec<bool> {
  static std::string Name() { return "bool"; }
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j) {
    if (j.is_boolean()) return std::nullopt;
    return "expected true or false, found " + detail::JsonKind(j);
  }
  static void Read(const nlohmann::json& j, bool& v, ReadContext&) { v = j.get<bool>(); }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static std::string Name() { return "integer"; }
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j) {
    if (!j.is_number_integer()) return "expected an integer, found " + detail::JsonKind(j);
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
  static void Read(const nlohmann::json& j, T& v, ReadContext&) { v = j.get<T>(); }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static std::string Name() { return "number"; }
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j) {
    if (j.is_number()) return detail::CheckFloatRange(j, static_cast<double>(std::numeric_limits<T>::max()));
    return "expected a number, found " + detail::JsonKind(j);
  }
  static void Read(const nlohmann::json& j, T& v, ReadContext&) { v = j.get<T>(); }
};

template <>
struct FieldCodec<std::string> {
  static std::string Name() { return "string"; }
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j) {
    if (j.is_string()) return std::nullopt;
    return "expected a string, found " + detail::JsonKind(j);
  }
  static void Read(const nlohmann::json& j, std::string& v, ReadContext&) { v = j.get<std::string>(); }
};

// Enumerations: a member name (for BEELINE_ENUM types) or the member's number.
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  using U = std::underlying_type_t<E>;
  static std::string Name() { return "enumeration"; }
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j) {
    if constexpr (NamedEnum<E>) {
      if (j.is_string()) {
        if (EnumFromName<E>(j.get<std::string>())) return std::nullopt;
        std::string names;
        for (auto& n : EnumNames<E>()) names += (names.empty() ? "" : ", ") + n;
        return "unknown member \"" + j.get<std::string>() + "\" (one of " + names + ")";
      }
    }
    return FieldCodec<U>::Check(j);
  }
  static void Read(const nlohmann::json& j, E& v, ReadContext&) {
    if constexpr (NamedEnum<E>) {
      if (j.is_string()) {
        v = *EnumFromName<E>(j.get<std::string>());
        return;
      }
    }
    v = static_cast<E>(j.get<U>());
  }
};

template <glm::length_t N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
  using V = glm::vec<N, float, glm::defaultp>;
  static std::string Name() { return "vector of " + std::to_string(N); }
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j) {
    if constexpr (N == 4) {
      glm::vec4 c;
      if (j.is_string()) {
        if (detail::ParseHexColour(j.get<std::string>(), c)) return std::nullopt;
        return "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"";
      }
    }
    return detail::CheckFloatArray(j, N);
  }
  static void Read(const nlohmann::json& j, V& v, ReadContext&) {
    if constexpr (N == 4) {
      if (j.is_string()) {
        detail::ParseHexColour(j.get<std::string>(), v);
        return;
      }
    }
    for (glm::length_t i = 0; i < N; ++i) v[i] = j[static_cast<std::size_t>(i)].get<float>();
  }
};

// Rotations: [x, y, z] Euler degrees or [x, y, z, w] quaternion.
template <>
struct FieldCodec<glm::quat> {
  static std::string Name() { return "rotation"; }
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j);
  static void Read(const nlohmann::json& j, glm::quat& v, ReadContext&);
};

// References to objects of the same file: "#id", or null for none.
template <class T>
struct FieldCodec<Ref<T>> {
  static std::string Name() { return "reference"; }
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j) {
    if (j.is_null()) return std::nullopt;
    if (j.is_string() && j.get<std::string>().size() > 1 && j.get<std::string>()[0] == '#') return std::nullopt;
    return "expected a reference \"#id\" or null, found " + detail::JsonKind(j);
  }
  static void CollectRefs(const nlohmann::json& j, std::vector<std::string>& out) {
    if (j.is_string()) out.push_back(j.get<std::string>().substr(1));
  }
  static void Read(const nlohmann::json& j, Ref<T>& v, ReadContext& ctx) {
    if (j.is_null()) {
      v = nullptr;
      return;
    }
    SceneObject& o = ctx.Resolve(j);
    if constexpr (std::is_same_v<T, SceneObject>) {
      v = Ref<T>(&o);
    } else if constexpr (std::is_same_v<T, Transform>) {
      v = Ref<T>(&detail::TransformOf(o));
    } else {
      T* c = detail::ComponentOf<T>(o);
      if (!c) ctx.Fail("the object " + j.get<std::string>() + " has no component of the referenced type");
      v = Ref<T>(c);
    }
  }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static std::string Name() { return "list of " + FieldCodec<T>::Name(); }
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j) {
    if (!j.is_array()) return "expected a list, found " + detail::JsonKind(j);
    for (std::size_t i = 0; i < j.size(); ++i)
      if (auto e = FieldCodec<T>::Check(j[i])) return "item " + std::to_string(i) + ": " + *e;
    return std::nullopt;
  }
  static void CollectRefs(const nlohmann::json& j, std::vector<std::string>& out) {
    if constexpr (HasRefs<T>)
      for (auto& e : j) FieldCodec<T>::CollectRefs(e, out);
  }
  static void Read(const nlohmann::json& j, std::vector<T>& v, ReadContext& ctx) {
    v.clear();
    v.resize(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) FieldCodec<T>::Read(j[i], v[i], ctx);
  }
};

// A template resource by its path ("Prefabs/Dancer").
template <>
struct FieldCodec<std::shared_ptr<const Template>> {
  static std::string Name() { return "template path"; }
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j) {
    if (j.is_null() || j.is_string()) return std::nullopt;
    return "expected a resource path, found " + detail::JsonKind(j);
  }
  static void Read(const nlohmann::json& j, std::shared_ptr<const Template>& v, ReadContext& ctx) {
    if (j.is_null()) {
      v = nullptr;
      return;
    }
    v = detail::LoadTemplateResource(j.get<std::string>());
    if (!v) ctx.Fail("no template resource \"" + j.get<std::string>() + "\"");
  }
};

// Plain authored structs: a type with `static void Fields(engine::StructFields<S>&)`
// is read from a JSON object; missing members keep their defaults.
template <class S>
class StructFields {
 public:
  struct Entry {
    std::string name;
    std::function<std::optional<std::string>(const nlohmann::json&)> check;
    std::function<void(const nlohmann::json&, S&, ReadContext&)> read;
    std::function<void(const nlohmann::json&, std::vector<std::string>&)> refs;
  };
  template <class M>
  StructFields& Add(std::string name, M S::*member) {
    Entry e;
    e.name = std::move(name);
    e.check = [](const nlohmann::json& j) { return FieldCodec<M>::Check(j); };
    e.read = [member](const nlohmann::json& j, S& s, ReadContext& ctx) { FieldCodec<M>::Read(j, s.*member, ctx); };
    if constexpr (HasRefs<M>) e.refs = [](const nlohmann::json& j, std::vector<std::string>& out) { FieldCodec<M>::CollectRefs(j, out); };
    entries.push_back(std::move(e));
    return *this;
  }
  std::vector<Entry> entries;
};

template <class S>
concept AuthoredStruct = std::is_class_v<S> && requires(StructFields<S>& f) { S::Fields(f); };

template <AuthoredStruct S>
struct FieldCodec<S> {
  static const StructFields<S>& Layout() {
    static const StructFields<S> layout = [] {
      StructFields<S> f;
      S::Fields(f);
      return f;
    }();
    return layout;
  }
  static std::string Name() { return "object"; }
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j) {
    if (!j.is_object()) return "expected an object, found " + detail::JsonKind(j);
    for (auto& [key, value] : j.items()) {
      const typename StructFields<S>::Entry* entry = nullptr;
      for (auto& e : Layout().entries)
        if (e.name == key) entry = &e;
      if (!entry) return "unknown member \"" + key + "\"";
      if (auto problem = entry->check(value)) return "member \"" + key + "\": " + *problem;
    }
    return std::nullopt;
  }
  static void CollectRefs(const nlohmann::json& j, std::vector<std::string>& out) {
    for (auto& e : Layout().entries)
      if (e.refs && j.contains(e.name)) e.refs(j[e.name], out);
  }
  static void Read(const nlohmann::json& j, S& s, ReadContext& ctx) {
    for (auto& e : Layout().entries)
      if (auto it = j.find(e.name); it != j.end()) e.read(*it, s, ctx);
  }
};

}  // namespace engine

#include "engine/core/scene_object.h"

namespace engine::detail {
inline Transform& TransformOf(SceneObject& o) { return o.transform(); }
template <class T>
T* ComponentOf(SceneObject& o) {
  return o.GetComponent<T>();
}
}  // namespace engine::detail
