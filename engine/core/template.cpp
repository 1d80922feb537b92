/*
 * Turns JSON descriptions of object trees into templates, and templates into live objects in a
 * world. Loading goes from LoadFile through ParseText and Parse to the recursive ParseNode, which
 * checks each field as it meets it and throws a DataError naming the file, object and field.
 * Building makes two passes: CreateNode makes the objects and their components and queues the
 * field values, then Build applies the queue once every id is known. Prefabs nest in both halves,
 * as ParseNode loads the template a node names and CreateNode builds it in place. Two thread-local
 * values shared by nested loads stop prefab cycles and runaway depth.
 */
#include "engine/core/template.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "engine/core/json_text.h"
#include "engine/core/world.h"
#include "engine/platform/files.h"

namespace engine {
namespace {
// The limit is 16,777,216 bytes and holds for files read by LoadFile; text handed straight to
// ParseText is not measured against it.
constexpr std::size_t kMaxTemplateBytes = 16 * 1024 * 1024;
// Deeper than any authored tree by far; a tree this deep is a mistake or an attack, and
// the parse and the build recurse once per level.
constexpr int kMaxNestingDepth = 128;

// The templates being parsed on this thread, outermost first, and how deep the object
// tree reaches through all of them: a prefab that includes itself, directly or through
// others, would otherwise load forever.
thread_local std::vector<std::string> t_loading;  // files, as Resources::Find names them

// "Prefabs/Bee" for a file of the assets folder, else the file itself.
std::string ResourceName(const std::string& file) {
  // The trailing slash keeps a sibling folder such as "assets2" from matching a root of "assets".
  // With that root, "assets/Prefabs/Bee.json" becomes "Prefabs/Bee".
  const std::string root = Resources::Root().string() + "/";
  if (file.rfind(root, 0) != 0) return file;
  std::string name = file.substr(root.size());
  if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) name.resize(name.size() - 5);
  return name;
}
// Counts the ParseNode calls open on this thread. A prefab parsed from inside a node carries on
// from that node's count instead of starting at zero.
thread_local int t_depth = 0;

// Releases the level in its destructor, so the count is right again after Fail throws through any
// number of nested nodes. A copy would take off a level it never added, hence no copying.
struct DepthGuard {
  DepthGuard() { ++t_depth; }
  ~DepthGuard() { --t_depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

// What one Parse call gathers over its whole tree. References are only recorded while nodes are
// read, since the object one names may stand later in the file; Parse checks them against ids at
// the end.
struct ParseState {
  std::string file;
  std::set<std::string> ids;
  std::vector<std::pair<std::string, std::string>> refs;  // id, "path: field" where it is used
};

[[noreturn]] void Fail(const ParseState& s, const std::string& path, const std::string& what) {
  throw DataError(s.file + ": " + path + ": " + what);
}

std::string ChildPath(const std::string& parent, const std::string& name) {
  return parent.empty() ? name : parent + "/" + name;
}

// Serves both an object's own components and the overrides of a prefab. The closing sort compares
// FieldInfo addresses, so it gives the declared order only while a type keeps its FieldInfos in
// one contiguous array.
Template::ComponentData ParseComponent(const std::string& typeName, const nlohmann::json& cj, const std::string& path,
                                       const std::string& where, ParseState& s) {
  Template::ComponentData data;
  // Inside "overrides" the messages say so; a component of the object's own list is
  // named by its type alone.
  const std::string label = where.rfind("overrides", 0) == 0 ? where + ": " + typeName : typeName;
  data.type = ComponentRegistry::Find(typeName);
  if (!data.type) Fail(s, path, where + ": unknown component type \"" + typeName + "\"");
  for (auto& [key, value] : cj.items()) {
    if (key == "type") continue;
    if (key == "enabled") {
      if (!value.is_boolean()) Fail(s, path, label + ": field \"enabled\": expected true or false");
      data.enabled = value.get<bool>();
      continue;
    }
    // A value is stored only after its field's own check accepts it, so a malformed one stops the
    // load here and not a later Build.
    const FieldInfo* field = data.type->FindField(key);
    if (!field) Fail(s, path, label + ": unknown field \"" + key + "\"");
    if (auto problem = field->check(value)) Fail(s, path, label + ": field \"" + key + "\": " + *problem);
    std::vector<std::string> refs;
    if (field->collectRefs) field->collectRefs(value, refs);
    for (auto& r : refs) s.refs.emplace_back(r, path + ": " + label + ": field \"" + key + "\"");
    data.fields.emplace_back(field, value);
  }
  // JSON members come in key order; fields are applied in the order the type declared
  // them, so a later field may refine an earlier one (a material, then its colour).
  std::stable_sort(data.fields.begin(), data.fields.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return data;
}

// The cycle test has to come before Resources::Load, which would otherwise start parsing a file
// that is still being parsed further up the stack.
std::shared_ptr<const Template> LoadPrefab(const std::string& resource, const ParseState& s, const std::string& path) {
  auto file = Resources::Find(resource, ".json");
  if (!file) Fail(s, path, "field \"prefab\": no template resource \"" + resource + "\"");
  const std::string name = file->string();
  auto again = std::find(t_loading.begin(), t_loading.end(), name);
  // The second test covers a template given to Parse without LoadFile, whose name is not on
  // t_loading. When A includes B and B includes A, the list holds A and B, the search stops at A,
  // and the message reads "A -> B -> A".
  if (again != t_loading.end() || name == s.file) {
    std::string chain = again == t_loading.end() ? s.file + " -> " : "";
    for (auto it = again; it != t_loading.end(); ++it) chain += ResourceName(*it) + " -> ";
    Fail(s, path, "field \"prefab\": the prefab \"" + resource + "\" includes itself (" + chain + resource + ")");
  }
  return Resources::Load<Template>(resource);
}

// One of an object's own fields (its identity and placement); the lists are read after.
void ParseNodeField(const std::string& key, const nlohmann::json& value, const std::string& path, ParseState& s,
                    Template::Node& node) {
  // Placements hold no references; the context only names the field in an error.
  auto noRefs = [&] { return ReadContext{s.file, path, key, nullptr}; };
  auto check = [&](std::optional<std::string> problem) {
    if (problem) Fail(s, path, "field \"" + key + "\": " + *problem);
  };
  auto readVec3 = [&]() {
    check(FieldCodec<glm::vec3>::Check(value));
    glm::vec3 v;
    ReadContext context = noRefs();
    FieldCodec<glm::vec3>::Read(value, v, context);
    return v;
  };
  // ParseNode has already taken the name, which the error path needs, and reads the three lists
  // after this loop. They are accepted here only so that they don't count as unknown fields.
  if (key == "name" || key == "components" || key == "children" || key == "overrides") {
    return;
  } else if (key == "id") {
    check(FieldCodec<std::string>::Check(value));
    node.id = value.get<std::string>();
    if (node.id.empty() || !s.ids.insert(node.id).second) Fail(s, path, "field \"id\": \"" + node.id + "\" is empty or used twice");
  } else if (key == "active") {
    check(FieldCodec<bool>::Check(value));
    node.active = value.get<bool>();
    // Remembers that the file wrote the field, so CreateNode can tell a written value from the
    // default and leave a prefab's own active state alone when none was written.
    node.hasActive = true;
  } else if (key == "layer") {
    check(FieldCodec<int>::Check(value));
    node.layer = value.get<int>();
  } else if (key == "position") {
    node.position = readVec3();
  } else if (key == "rotation") {
    check(FieldCodec<glm::quat>::Check(value));
    glm::quat q;
    ReadContext context = noRefs();
    FieldCodec<glm::quat>::Read(value, q, context);
    node.rotation = q;
  } else if (key == "scale") {
    // A single number scales all three axes alike: 2 gives (2, 2, 2).
    if (value.is_number()) {
      check(detail::CheckFloatRange(value));
      node.scale = glm::vec3(value.get<float>());
    } else {
      node.scale = readVec3();
    }
  } else if (key == "prefab") {
    check(FieldCodec<std::string>::Check(value));
    auto prefab = LoadPrefab(value.get<std::string>(), s, path);
    if (!prefab) Fail(s, path, "field \"prefab\": no template resource \"" + value.get<std::string>() + "\"");
    node.prefab = prefab;
    // hasName stays false here, so the borrowed name does not make CreateNode rename the built
    // prefab root.
    if (!node.hasName) node.name = prefab->root().name;
  } else {
    Fail(s, path, "unknown field \"" + key + "\"");
  }
}

void ParseComponents(const nlohmann::json& list, const std::string& path, ParseState& s, Template::Node& node) {
  if (!list.is_array()) Fail(s, path, "field \"components\": expected a list");
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& cj = list[i];
    const std::string where = "component " + std::to_string(i);
    // The order of the tests matters: indexing a const JSON object by a key it lacks is undefined,
    // so contains comes before the lookup.
    if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
      Fail(s, path, where + ": a component needs a \"type\" string");
    node.components.push_back(ParseComponent(cj["type"].get<std::string>(), cj, path, where, s));
  }
}

// What an instance of a prefab changes in it: by child path, then by component type.
void ParseOverrides(const nlohmann::json& overrides, const std::string& path, ParseState& s, Template::Node& node) {
  // This relies on ParseNode having read every plain field first; "overrides" may then stand
  // before "prefab" in the file. Whether the child path and the component exist is found out by
  // CreateNode, not here.
  if (!node.prefab) Fail(s, path, "field \"overrides\": only an object with a \"prefab\" has overrides");
  if (!overrides.is_object()) Fail(s, path, "field \"overrides\": expected an object of child paths");
  for (auto& [childPath, byType] : overrides.items()) {
    const std::string where = "overrides \"" + childPath + "\"";
    if (!byType.is_object()) Fail(s, path, where + ": expected an object of component types");
    for (auto& [typeName, fields] : byType.items()) {
      if (!fields.is_object()) Fail(s, path, where + ": " + typeName + ": expected an object of fields");
      Template::Node::Override o;
      o.path = childPath;
      o.data = ParseComponent(typeName, fields, path, where, s);
      node.overrides.push_back(std::move(o));
    }
  }
}

Template::Node ParseNode(const nlohmann::json& j, const std::string& parentPath, ParseState& s) {
  Template::Node node;
  // The guard counts this node before the test, so level 128 is accepted and level 129 fails.
  DepthGuard depth;
  if (t_depth > kMaxNestingDepth)
    Fail(s, parentPath, "objects nest deeper than " + std::to_string(kMaxNestingDepth) + " levels (children and prefabs)");
  if (!j.is_object()) Fail(s, parentPath.empty() ? "(root)" : parentPath, "an object must be a JSON object");
  // Read ahead of the other fields because the path in their messages is made from it. A name of
  // the wrong type leaves no name to show, so that message uses "?".
  if (auto it = j.find("name"); it != j.end()) {
    if (!it->is_string()) Fail(s, ChildPath(parentPath, "?"), "field \"name\": expected a string");
    node.name = it->get<std::string>();
    node.hasName = true;
  }
  const std::string path = ChildPath(parentPath, node.name);
  for (auto& [key, value] : j.items()) ParseNodeField(key, value, path, s, node);
  if (auto it = j.find("components"); it != j.end()) ParseComponents(*it, path, s, node);
  if (auto it = j.find("overrides"); it != j.end()) ParseOverrides(*it, path, s, node);
  if (auto it = j.find("children"); it != j.end()) {
    if (!it->is_array()) Fail(s, path, "field \"children\": expected a list");
    for (auto& child : *it) node.children.push_back(ParseNode(child, path, s));
  }
  return node;
}

// Makes the ids inside a prefab reachable from this file, under the id of the instance: "door" in
// a prefab placed as "hive" becomes "hive/door". An instance without an id exposes none. The
// prefab's own list already holds the ids of prefabs nested in it, so its tree is not walked
// again.
void ExportPrefabIds(const Template::Node& node, ParseState& s) {
  if (node.prefab && !node.id.empty())
    for (auto& inner : node.prefab->ids()) s.ids.insert(node.id + "/" + inner);
  for (auto& child : node.children) ExportPrefabIds(child, s);
}

// An instance and its prefab's root are one object, so the prefab's count stands in for the node's
// own 1. A prefab of 3 objects with 2 plain children added gives 5.
std::size_t CountNodes(const Template::Node& n) {
  std::size_t count = n.prefab ? n.prefab->objectCount() : 1;
  for (auto& c : n.children) count += CountNodes(c);
  return count;
}

// A field value waiting for the second pass. The pointers lead into the template's nodes and the
// objects just made, so an entry is good only during the Build call that queued it.
struct PendingField {
  Component* component;
  const FieldInfo* field;
  const nlohmann::json* value;
  std::string_view typeName;
  SceneObject* object;
};

// The std::less<> comparator lets Build look up a string_view without making a string for each
// reference.
struct BuildState {
  World& world;
  const std::string& file;
  std::map<std::string, SceneObject*, std::less<>> ids;
  std::vector<PendingField> pending;
};

// Parents are made before their children, and no field of this template is applied yet, so a
// component may refer to an object created after it.
SceneObject& CreateNode(const Template::Node& node, Transform* parent, BuildState& b) {
  SceneObject* o;
  if (node.prefab) {
    std::map<std::string, SceneObject*, std::less<>> inner;
    // The nested Build applies the prefab's own fields before it returns. Overrides are queued in
    // the outer state and applied later, which is why they win over the prefab's values.
    o = &node.prefab->Build(b.world, parent, &inner);
    if (node.hasName) o->SetName(node.name);
    if (!node.id.empty())
      for (auto& [id, object] : inner) b.ids[node.id + "/" + id] = object;
    for (auto& ov : node.overrides) {
      SceneObject* target = o;
      std::size_t from = 0;
      // Walks one name at a time: for "Wings/Left" the slash at 5 gives "Wings" and from becomes
      // 6, then "Left" sets from to 10, the length, and the loop ends. An empty path never enters
      // the loop and means the prefab's root; a missing child leaves target null.
      while (target && from < ov.path.size()) {
        std::size_t slash = ov.path.find('/', from);
        std::string part = ov.path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        Transform* child = target->transform().Find(part);
        target = child ? &child->gameObject() : nullptr;
        from = slash == std::string::npos ? ov.path.size() : slash + 1;
      }
      const std::string where = o->Path() + ": overrides \"" + ov.path + "\": " + ov.data.type->name;
      if (!target) throw DataError(b.file + ": " + where + ": the prefab has no such object");
      Component* found = nullptr;
      // Takes the first component that matches, so when an object has two of a type only the first
      // can be overridden.
      for (auto& comp : target->components())
        if (ov.data.type->isInstance(*comp)) {
          found = comp.get();
          break;
        }
      if (!found) throw DataError(b.file + ": " + where + ": the object has no such component");
      for (auto& [field, value] : ov.data.fields) b.pending.push_back({found, field, &value, ov.data.type->name, target});
    }
  } else {
    o = &b.world.CreateUnbuilt(node.name, parent);
  }
  Transform& t = o->transform();
  // Each placement value is tested for being present, not for being zero. For an instance, one
  // left out keeps what the prefab's root was built with.
  if (node.position) t.SetLocalPosition(*node.position);
  if (node.rotation) t.SetLocalRotation(*node.rotation);
  if (node.scale) t.SetLocalScale(*node.scale);
  if (node.layer) o->SetLayer(*node.layer);
  if (!node.prefab || node.hasActive) o->SetActive(node.active);
  if (!node.id.empty()) b.ids[node.id] = o;
  for (auto& cd : node.components) {
    auto component = cd.type->create();
    component->SetEnabled(cd.enabled);
    Component& c = o->AttachComponent(std::move(component), false);
    for (auto& [field, value] : cd.fields) b.pending.push_back({&c, field, &value, cd.type->name, o});
  }
  for (auto& child : node.children) CreateNode(child, &t, b);
  return *o;
}
}  // namespace

// Drops the leading "#" before the lookup, so the text must have at least one character. A context
// without a resolver, like the one used for placements, reports every reference as dangling.
SceneObject& ReadContext::Resolve(const nlohmann::json& j) const {
  const std::string ref = j.get<std::string>();
  SceneObject* o = resolve ? resolve(std::string_view(ref).substr(1)) : nullptr;
  if (!o) Fail("dangling reference \"" + ref + "\"");
  return *o;
}

std::shared_ptr<Template> Template::Parse(const nlohmann::json& data, std::string file) {
  auto t = std::make_shared<Template>();
  t->file_ = std::move(file);
  ParseState s{t->file_, {}, {}};
  t->root_ = ParseNode(data, "", s);
  ExportPrefabIds(t->root_, s);
  t->ids_.assign(s.ids.begin(), s.ids.end());
  // Needs the exported prefab ids, so it follows ExportPrefabIds. A reference written in an
  // override is looked up among this file's ids too, not the prefab's: it must say "hive/door",
  // not "door".
  for (auto& [id, where] : s.refs)
    if (!s.ids.count(id)) throw DataError(s.file + ": " + where + ": dangling reference \"#" + id + "\"");
  return t;
}

std::shared_ptr<Template> Template::ParseText(std::string_view text, std::string file) {
  auto data = ParseJsonText(text);
  if (!data) {
    const JsonTextError& error = data.error();
    if (!error.tooLarge.empty())
      throw DataError(file + ": " + error.where + ": field \"" + error.field + "\": the number " + error.tooLarge +
                      " is too large for this field");
    throw DataError(file + ": (file): does not parse: " + error.what);
  }
  return Parse(*data, std::move(file));
}

std::shared_ptr<Template> Template::LoadFile(const std::filesystem::path& file) {
  auto text = ReadFileBounded(file, kMaxTemplateBytes);
  if (!text) throw DataError(file.string() + ": (file): " + text.error().message);
  // Entered only after the read succeeded and before parsing, when LoadPrefab needs it. Pop
  // removes the entry on return and on a throw alike; one left behind would make a later load of
  // the file look like a cycle.
  t_loading.push_back(file.string());
  struct Pop {
    ~Pop() { t_loading.pop_back(); }
  } pop;
  return ParseText(*text, file.string());
}

std::size_t Template::objectCount() const { return CountNodes(root_); }

SceneObject& Template::Build(World& world, Transform* parent,
                             std::map<std::string, SceneObject*, std::less<>>* ids) const {
  BuildState b{world, file_, {}, {}};
  SceneObject& root = CreateNode(root_, parent, b);
  try {
    ReadContext ctx{file_, "", "", [&b](std::string_view id) -> SceneObject* {
                      auto it = b.ids.find(id);
                      return it == b.ids.end() ? nullptr : it->second;
                    }};
    // An object's fields come one after another: its path (for the messages) is worked
    // out once for them all, not once a field.
    const SceneObject* pathOf = nullptr;
    for (auto& p : b.pending) {
      if (p.object != pathOf) {
        ctx.objectPath = p.object->Path();
        pathOf = p.object;
      }
      // Rewrites the same string for each field, giving for example "Animator.speed", so its
      // buffer is reused.
      ctx.field.assign(p.typeName).append(".").append(p.field->name);
      p.field->apply(*p.component, *p.value, ctx);
    }
  } catch (...) {
    // A field that fails to apply gives up the whole new tree, not just its own object, before the
    // error goes on to the caller.
    world.DiscardUnbuilt(root);
    throw;
  }
  // Handed over only on success; CreateNode uses this map to publish a nested prefab's ids.
  if (ids) *ids = std::move(b.ids);
  return root;
}

// FinishBuilding runs once, on the outermost root, after every field and reference is set. Nested
// prefabs go through Build alone, so they are not finished early with overrides still waiting.
SceneObject& World::Instantiate(const Template& source, Transform* parent) {
  SceneObject& root = source.Build(*this, parent);
  FinishBuilding(root);
  return root;
}

namespace detail {
std::shared_ptr<const Template> LoadTemplateResource(std::string_view path) { return Resources::Load<Template>(path); }
}  // namespace detail

}  // namespace engine
