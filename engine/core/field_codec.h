#pragma once
#include <concepts>
#include <cmath>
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

// What a field reader needs while a template is instantiated. Data assets read
// without one of their own: nothing in them refers to objects.
struct ReadContext {
  std::string file;
  std::string objectPath;
  std::string field;
  std::function<SceneObject*(std::string_view id)> resolve;  // "#id" without the '#'
  // Joins the three location strings in front of the message, giving for example: level.json: Bee:
  // field "follow": and then the problem. It always throws, so callers can use a pointer after a
  // failed null test has called it.
  [[noreturn]] void Fail(const std::string& what) const {
    throw DataError(file + ": " + objectPath + ": field \"" + field + "\": " + what);
  }
  SceneObject& Resolve(const nlohmann::json& j) const;
};

// The two readers of a field list. They read the same fields but accept and word things
// as their files and authors have always had them:
//   Scene  templates (prefabs, scenes, levels): an enumeration by member name or number;
//          a member of a struct that names no field is always an error; problems say
//          "found a boolean".
//   Asset  data assets and the save files written from them: an enumeration by its
//          number, as it is written; a member that names no field is an error only when
//          `strict` (authored assets), and ignored in files written at run time;
//          problems say "found true or false", "found an integer".
enum class FieldForm : std::uint8_t { Scene, Asset };

struct FieldUse {
  FieldForm form = FieldForm::Scene;
  bool strict = true;
  static constexpr FieldUse Scene() { return {FieldForm::Scene, true}; }
  static constexpr FieldUse Asset(bool strict) { return {FieldForm::Asset, strict}; }
};

// How one field type is checked, read and written. Specialise it for new field types:
//   static std::string Name();
//   static std::optional<std::string> Check(const nlohmann::json&, FieldUse = {});  // problem
//   static void Read(const nlohmann::json&, T&, ReadContext&);                      // checked
//   static nlohmann::ordered_json Write(const T&);           // optional: data assets need it
//   static void CollectRefs(const nlohmann::json&, std::vector<std::string>&);      // optional
template <class T, class Enable = void>
struct FieldCodec;

namespace detail {
// What a JSON value is, in the words of the reader `form`.
std::string JsonKind(const nlohmann::json& j, FieldForm form = FieldForm::Scene);
[[nodiscard]] std::optional<std::string> CheckFloatArray(const nlohmann::json& j, std::size_t n);
// A JSON number that a float cannot hold (1e400 parses as infinity, 1e39 overflows a float).
[[nodiscard]] std::optional<std::string> CheckFloatRange(const nlohmann::json& j, double max = std::numeric_limits<float>::max());
bool ParseHexColour(std::string_view text, glm::vec4& out);
std::shared_ptr<const Template> LoadTemplateResource(std::string_view path);
Transform& TransformOf(SceneObject& o);
template <class T>
T* ComponentOf(SceneObject& o);
}  // namespace detail

// Detects the optional CollectRefs by whether the call compiles, not by whether it would find
// anything. A list of numbers therefore satisfies it too, and its CollectRefs simply adds nothing.
template <class T>
concept HasRefs = requires(const nlohmann::json& j, std::vector<std::string>& out) { FieldCodec<T>::CollectRefs(j, out); };

template <class T>
concept WritableField = requires(const T& v) {
  { FieldCodec<T>::Write(v) } -> std::same_as<nlohmann::ordered_json>;
};

template <>
struct FieldCodec<bool> {
  static std::string Name() { return "bool"; }
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j, FieldUse use = {}) {
    if (j.is_boolean()) return std::nullopt;
    return "expected true or false, found " + detail::JsonKind(j, use.form);
  }
  static void Read(const nlohmann::json& j, bool& v, ReadContext&) { v = j.get<bool>(); }
  static nlohmann::ordered_json Write(bool v) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static std::string Name() { return "integer"; }
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j, FieldUse use = {}) {
    if (!j.is_number_integer()) return "expected an integer, found " + detail::JsonKind(j, use.form);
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
  static nlohmann::ordered_json Write(T v) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static std::string Name() { return "number"; }
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j, FieldUse use = {}) {
    if (!j.is_number()) return "expected a number, found " + detail::JsonKind(j, use.form);
    if (use.form == FieldForm::Asset) {
      if (!std::isfinite(static_cast<T>(j.get<double>()))) return "number out of range";
      return std::nullopt;
    }
    return detail::CheckFloatRange(j, static_cast<double>(std::numeric_limits<T>::max()));
  }
  static void Read(const nlohmann::json& j, T& v, ReadContext&) { v = j.get<T>(); }
  // JSON has no NaN or infinity; writing them as null would make the file unreadable.
  static nlohmann::ordered_json Write(T v) { return std::isfinite(v) ? nlohmann::ordered_json(v) : nlohmann::ordered_json(0.0); }
};

template <>
struct FieldCodec<std::string> {
  static std::string Name() { return "string"; }
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j, FieldUse use = {}) {
    if (j.is_string()) return std::nullopt;
    return "expected a string, found " + detail::JsonKind(j, use.form);
  }
  static void Read(const nlohmann::json& j, std::string& v, ReadContext&) { v = j.get<std::string>(); }
  static nlohmann::ordered_json Write(const std::string& v) { return v; }
};

// Enumerations: written as the member's number, so a member keeps its place once it has
// been stored. Templates may also name the member (for BEELINE_ENUM types).
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  using U = std::underlying_type_t<E>;
  static std::string Name() { return "enumeration"; }
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j, FieldUse use = {}) {
    if constexpr (NamedEnum<E>) {
      if (use.form == FieldForm::Scene && j.is_string()) {
        if (EnumFromName<E>(j.get<std::string>())) return std::nullopt;
        std::string names;
        for (auto& n : EnumNames<E>()) names += (names.empty() ? "" : ", ") + n;
        return "unknown member \"" + j.get<std::string>() + "\" (one of " + names + ")";
      }
    }
    return FieldCodec<U>::Check(j, use);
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
  static nlohmann::ordered_json Write(E v) { return static_cast<U>(v); }
};

template <glm::length_t N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
  using V = glm::vec<N, float, glm::defaultp>;
  static std::string Name() { return "vector of " + std::to_string(N); }
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j, FieldUse = {}) {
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
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j, FieldUse = {});
  static void Read(const nlohmann::json& j, glm::quat& v, ReadContext&);
};

// References to objects of the same file: "#id", or null for none.
template <class T>
struct FieldCodec<Ref<T>> {
  static std::string Name() { return "reference"; }
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j, FieldUse = {}) {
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

// A list is replaced whole: each element starts from its defaults and is then read from
// its item of the array.
template <class T>
struct FieldCodec<std::vector<T>> {
  static std::string Name() { return "list of " + FieldCodec<T>::Name(); }
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j, FieldUse use = {}) {
    if (!j.is_array()) return "expected a list, found " + detail::JsonKind(j, use.form);
    for (std::size_t i = 0; i < j.size(); ++i)
      if (auto e = FieldCodec<T>::Check(j[i], use)) return "item " + std::to_string(i) + ": " + *e;
    return std::nullopt;
  }
  static void CollectRefs(const nlohmann::json& j, std::vector<std::string>& out) {
    if constexpr (HasRefs<T>)
      for (auto& e : j) FieldCodec<T>::CollectRefs(e, out);
  }
  static void Read(const nlohmann::json& j, std::vector<T>& v, ReadContext& ctx) {
    std::vector<T> fresh(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) FieldCodec<T>::Read(j[i], fresh[i], ctx);
    v = std::move(fresh);
  }
  static nlohmann::ordered_json Write(const std::vector<T>& v)
    requires WritableField<T>
  {
    auto out = nlohmann::ordered_json::array();
    for (const auto& e : v) out.push_back(FieldCodec<T>::Write(e));
    return out;
  }
};

// A template resource by its path ("Prefabs/Dancer").
template <>
struct FieldCodec<std::shared_ptr<const Template>> {
  static std::string Name() { return "template path"; }
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j, FieldUse = {}) {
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

// The fields of a type, in declaration order, filled by its static Fields() function:
//   static void Fields(engine::FieldList<Foo>& f) { f.Add("speed", &Foo::speed).Add("Name", &Foo::Name); }
// The same list serves every reader: a component type's fields are read from templates
// (see ComponentRegistry), a plain struct's from the object it is authored as, and a
// data asset's (and its records') are written to JSON and overwritten from it.
template <class S>
class FieldList {
 public:
  struct Entry {
    std::string name;
    std::string typeName;
    std::function<std::optional<std::string>(const nlohmann::json&, FieldUse)> check;
    std::function<void(const nlohmann::json&, S&, ReadContext&)> read;
    std::function<nlohmann::ordered_json(const S&)> write;  // empty for a field that is only read
    std::function<void(const nlohmann::json&, std::vector<std::string>&)> refs;  // "#id"s it uses
  };

  template <class M, class Owner>
    requires std::is_base_of_v<Owner, S>
  FieldList& Add(std::string name, M Owner::*member) {
    Entry& e = Begin<M>(std::move(name));
    e.read = [member](const nlohmann::json& j, S& s, ReadContext& ctx) { FieldCodec<M>::Read(j, s.*member, ctx); };
    if constexpr (WritableField<M>) e.write = [member](const S& s) { return FieldCodec<M>::Write(s.*member); };
    return *this;
  }

  // A field read into a value of type M and handed to `set`.
  template <class M>
  FieldList& AddSetter(std::string name, std::function<void(S&, M)> set) {
    Entry& e = Begin<M>(std::move(name));
    e.read = [set = std::move(set)](const nlohmann::json& j, S& s, ReadContext& ctx) {
      M value{};
      FieldCodec<M>::Read(j, value, ctx);
      set(s, std::move(value));
    };
    return *this;
  }

  const Entry* Find(std::string_view name) const {
    for (auto& e : entries)
      if (e.name == name) return &e;
    return nullptr;
  }

  std::vector<Entry> entries;

 private:
  template <class M>
  Entry& Begin(std::string name) {
    Entry& e = entries.emplace_back();
    e.name = std::move(name);
    e.typeName = FieldCodec<M>::Name();
    e.check = [](const nlohmann::json& j, FieldUse use) { return FieldCodec<M>::Check(j, use); };
    if constexpr (HasRefs<M>) e.refs = [](const nlohmann::json& j, std::vector<std::string>& out) { FieldCodec<M>::CollectRefs(j, out); };
    return e;
  }
};

template <class S>
concept FieldListed = std::is_class_v<S> && requires(FieldList<S>& f) { S::Fields(f); };

// The field list of S, built once.
template <FieldListed S>
const FieldList<S>& FieldsOf() {
  static const FieldList<S> list = [] {
    FieldList<S> f;
    S::Fields(f);
    return f;
  }();
  return list;
}

// A type with a field list, as a JSON object: missing members keep their values.
template <FieldListed S>
struct FieldCodec<S> {
  static std::string Name() { return "object"; }
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j, FieldUse use = {}) {
    if (!j.is_object()) return "expected an object, found " + detail::JsonKind(j, use.form);
    const auto& list = FieldsOf<S>();
    if (use.form == FieldForm::Scene) {
      for (auto& [key, value] : j.items()) {
        const auto* entry = list.Find(key);
        if (!entry) return "unknown member \"" + key + "\"";
        if (auto problem = entry->check(value, use)) return "member \"" + key + "\": " + *problem;
      }
      return std::nullopt;
    }
    for (const auto& e : list.entries)
      if (auto it = j.find(e.name); it != j.end())
        if (auto problem = e.check(*it, use)) return "member \"" + e.name + "\": " + *problem;
    if (use.strict)
      for (const auto& item : j.items())
        if (!list.Find(item.key())) return "unknown member \"" + item.key() + "\"";
    return std::nullopt;
  }
  static void CollectRefs(const nlohmann::json& j, std::vector<std::string>& out) {
    for (auto& e : FieldsOf<S>().entries)
      if (e.refs && j.contains(e.name)) e.refs(j[e.name], out);
  }
  static void Read(const nlohmann::json& j, S& s, ReadContext& ctx) {
    for (auto& e : FieldsOf<S>().entries)
      if (auto it = j.find(e.name); it != j.end()) e.read(*it, s, ctx);
  }
  // Members in declaration order.
  static nlohmann::ordered_json Write(const S& s) {
    auto out = nlohmann::ordered_json::object();
    for (const auto& e : FieldsOf<S>().entries) {
      // A field type without a writer in a written type is a fault in that type.
      if (!e.write) throw std::logic_error("the field \"" + e.name + "\" has no JSON writer");
      out[e.name] = e.write(s);
    }
    return out;
  }
};

// Judges every present member of `data` first, then reads them into `s`: all or nothing.
template <FieldListed S>
[[nodiscard]] std::optional<std::string> OverwriteFields(const nlohmann::json& data, S& s, FieldUse use) {
  if (auto problem = FieldCodec<S>::Check(data, use)) return problem;
  ReadContext ctx;
  FieldCodec<S>::Read(data, s, ctx);
  return std::nullopt;
}

}  // namespace engine

#include "engine/core/scene_object.h"

namespace engine::detail {
// Defined only now that SceneObject is complete; inline because each source file that includes
// this header gets the definition.
inline Transform& TransformOf(SceneObject& o) { return o.transform(); }
template <class T>
T* ComponentOf(SceneObject& o) {
  return o.GetComponent<T>();
}
}  // namespace engine::detail
