#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/field_codec.h"
#include "engine/core/registry.h"
#include "engine/platform/resources.h"

namespace engine {

class World;
class SceneObject;
class Transform;

// Parsed and checked authored data of one object tree (a scene, a prefab or a level).
// Every type, field and "#id" reference has been checked when Parse returns, so
// instantiation fails only on data that can be judged only then (a referenced object
// without the referenced component type).
//
// An object: {"name", "id", "active", "layer", "position", "rotation", "scale",
//             "prefab", "components": [...], "children": [...]}, every member optional.
// With "prefab", the object is a fresh instance of that template; its own members
// override the prefab's placement and name, and its components and children are added.
// References are "#id" within the file; the objects of a nested prefab whose node has
// an id are reachable as "#<node id>/<id inside the prefab>".
// "overrides" sets fields of the prefab's own components from this file (references
// resolve here): {"overrides": {"": {"SplineFollower": {"spline": "#track"}},
//                               "Model/Wing": {"MeshRenderer": {"color": "#FFFFFF"}}}}
// A path names children by name from the prefab's root; the first component of the
// type on that object is the one set.
// A component: {"type": "Name", "enabled": bool, ...editor fields...}.
class Template {
 public:
  struct ComponentData {
    const ComponentTypeInfo* type = nullptr;
    bool enabled = true;
    std::vector<std::pair<const FieldInfo*, nlohmann::json>> fields;
  };
  struct Node {
    std::string name = "Object";
    bool hasName = false;
    std::string id;
    bool active = true;
    bool hasActive = false;
    std::optional<int> layer;
    std::optional<glm::vec3> position;
    std::optional<glm::quat> rotation;
    std::optional<glm::vec3> scale;
    std::shared_ptr<const Template> prefab;
    struct Override {
      std::string path;  // child path inside the prefab, "" for its root
      ComponentData data;
    };
    std::vector<Override> overrides;  // fields of the prefab's own components, set from this file
    std::vector<ComponentData> components;
    std::vector<Node> children;
  };

  // Throws DataError with "file: object path: field: problem".
  static std::shared_ptr<Template> Parse(const nlohmann::json& data, std::string file);
  static std::shared_ptr<Template> ParseText(std::string_view text, std::string file);
  static std::shared_ptr<Template> LoadFile(const std::filesystem::path& file);

  const std::string& file() const { return file_; }
  const Node& root() const { return root_; }
  std::size_t objectCount() const;

  // Every id an outer file can reach: this file's own, and "<id>/<inner id>" for the
  // objects of nested prefabs.
  const std::vector<std::string>& ids() const { return ids_; }

  // Creates the tree, unactivated, and applies every field. World::Instantiate wraps it.
  // `ids`, when given, receives the objects by id as ids() names them.
  SceneObject& Build(World& world, Transform* parent,
                     std::map<std::string, SceneObject*, std::less<>>* ids = nullptr) const;

 private:
  std::string file_;
  Node root_;
  std::vector<std::string> ids_;
};

template <>
struct ResourceTraits<Template> {
  static constexpr const char* kExtension = ".json";
  static std::shared_ptr<Template> Load(const std::filesystem::path& file, std::string_view) {
    return Template::LoadFile(file);
  }
};

}  // namespace engine
