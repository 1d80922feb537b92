/*
 * Keeps component types in one map keyed by name, which registration fills and lookups read.
 */
#include "engine/core/registry.h"

namespace engine {

std::map<std::string, ComponentTypeInfo, std::less<>>& ComponentRegistry::Types() {
  // Built on first use, so registrations during static initialization work in whatever order the
  // .cpp files initialize.
  static std::map<std::string, ComponentTypeInfo, std::less<>> types;
  return types;
}

const ComponentTypeInfo* ComponentRegistry::Find(std::string_view name) {
  auto& types = Types();
  auto it = types.find(name);
  return it == types.end() ? nullptr : &it->second;
}

std::vector<std::string> ComponentRegistry::Names() {
  std::vector<std::string> out;
  for (auto& [name, info] : Types()) out.push_back(name);
  return out;
}

}  // namespace engine
