#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/field_codec.h"

namespace engine {

class Component;

// One editor field of a component type, from the type's FieldList: how to check
// authored JSON for it (at load) and how to apply it to a fresh component (at
// instantiation).
struct FieldInfo {
  std::string name;
  std::string typeName;
  std::function<std::optional<std::string>(const nlohmann::json&)> check;
  std::function<void(Component&, const nlohmann::json&, ReadContext&)> apply;
  std::function<void(const nlohmann::json&, std::vector<std::string>&)> collectRefs;  // "#id"s used
};

struct ComponentTypeInfo {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  std::function<bool(const Component&)> isInstance;
  std::vector<FieldInfo> fields;
  const FieldInfo* FindField(std::string_view fieldName) const {
    for (auto& f : fields)
      if (f.name == fieldName) return &f;
    return nullptr;
  }
};

// Component types by the name authored data uses.
class ComponentRegistry {
 public:
  template <class T>
  static bool Register(std::string name) {
    ComponentTypeInfo info;
    info.name = name;
    info.create = [] { return std::unique_ptr<Component>(new T()); };
    info.isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    // A component's fields are read from templates only.
    if constexpr (FieldListed<T>)
      for (const auto& e : FieldsOf<T>().entries) {
        FieldInfo f;
        f.name = e.name;
        f.typeName = e.typeName;
        f.check = [&e](const nlohmann::json& j) { return e.check(j, FieldUse::Scene()); };
        f.apply = [&e](Component& c, const nlohmann::json& j, ReadContext& ctx) { e.read(j, static_cast<T&>(c), ctx); };
        f.collectRefs = e.refs;
        info.fields.push_back(std::move(f));
      }
    Types()[std::move(name)] = std::move(info);
    return true;
  }
  static const ComponentTypeInfo* Find(std::string_view name);
  static std::vector<std::string> Names();

 private:
  static std::map<std::string, ComponentTypeInfo, std::less<>>& Types();
};

}  // namespace engine

// Registers a component type under the name that authored data uses for it. Put it in
// the type's .cpp file at global scope: BEELINE_COMPONENT(Base::B_BL_BootLoader, "B_BL_BootLoader")
#define BEELINE_COMPONENT_CAT2(a, b) a##b
#define BEELINE_COMPONENT_CAT(a, b) BEELINE_COMPONENT_CAT2(a, b)
#define BEELINE_COMPONENT(Type, Name)                                                     \
  [[maybe_unused]] static const bool BEELINE_COMPONENT_CAT(beeline_registered_, __LINE__) = \
      ::engine::ComponentRegistry::Register<Type>(Name)
