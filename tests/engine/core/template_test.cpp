/*
 * Parses small JSON documents into templates, instantiates them in a World and checks both the
 * objects that result and the messages that bad data gives. Two components declared here, bound to
 * JSON keys through their Fields functions, receive the parsed values. Parse feeds text straight
 * in, while LoadError goes through Resources and so needs files on disk. The prefab tests
 * therefore write a directory, point the resource root at it, and afterwards reset the root and
 * delete the directory. Some mistakes surface while parsing and others only when instantiating, so
 * the tests differ in which step they expect to throw.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/registry.h"
#include "engine/core/template.h"
#include "engine/core/world.h"

using namespace engine;

namespace tpltest {
// The member names are also the spellings JSON uses: "Busy" is accepted for the Mode field, and
// the message for an unknown member lists Calm and Busy.
BEELINE_ENUM(Mode, int, Calm, Busy)

struct Tier {
  // These defaults are what an empty element gets: the second entry of "Tiers": [{...}, {}] ends
  // with length 1 and count 0.
  float length = 1;
  int count = 0;
  static void Fields(FieldList<Tier>& f) { f.Add("length", &Tier::length).Add("count", &Tier::count); }
};

// Carries one field of each kind the tests feed from JSON: numbers, a bool, a string, an enum, a
// colour, references to an object, a transform and a component, and vectors of structs and of
// references.
class Mover : public Component {
 public:
  float Speed = 0;
  int Lives = 3;
  bool Loud = false;
  std::string Label;
  Mode Mode_ = Mode::Calm;
  glm::vec4 Tint{1};
  Ref<SceneObject> Target;
  Ref<Transform> Anchor;
  std::vector<Tier> Tiers;
  std::vector<Ref<Mover>> Friends;
  // Left out of Fields, so JSON cannot set it. It stays -1 until Awake runs, which tells "never
  // awoken" from "awoken with Speed still 0".
  int awakeSpeedSeen = -1;
  void Awake() override { awakeSpeedSeen = static_cast<int>(Speed); }
  // The strings are the JSON keys and the names quoted in error messages. They need not match the
  // C++ member: "Mode" is bound to Mode_.
  static void Fields(FieldList<Mover>& f) {
    f.Add("Speed", &Mover::Speed).Add("Lives", &Mover::Lives).Add("Loud", &Mover::Loud).Add("Label", &Mover::Label);
    f.Add("Mode", &Mover::Mode_).Add("Tint", &Mover::Tint).Add("Target", &Mover::Target).Add("Anchor", &Mover::Anchor);
    f.Add("Tiers", &Mover::Tiers).Add("Friends", &Mover::Friends);
  }
};
}  // namespace tpltest

BEELINE_COMPONENT(tpltest::Mover, "TestMover");

namespace tpltest {
// Records the order in which its fields are applied.
class Ordered : public Component {
 public:
  std::vector<std::string> applied;
  static void Fields(FieldList<Ordered>& f) {
    // zeta is registered ahead of alpha on purpose: declaration order then differs from
    // alphabetical order, so a loader that walked sorted keys would be caught.
    f.AddSetter<int>("zeta", [](Ordered& o, int) { o.applied.push_back("zeta"); });
    f.AddSetter<int>("alpha", [](Ordered& o, int) { o.applied.push_back("alpha"); });
  }
};
}  // namespace tpltest
BEELINE_COMPONENT(tpltest::Ordered, "TestOrdered");

using tpltest::Mover;

namespace {
// The fixed source name is what the expected messages begin with, so changing it breaks the error
// tests.
std::shared_ptr<Template> Parse(const std::string& text) { return Template::ParseText(text, "test.json"); }

// Gives the DataError's text, or an empty string when parsing succeeds. Nothing is instantiated,
// so mistakes found only at instantiation do not show here.
std::string ErrorOf(const std::string& text) {
  try {
    Parse(text);
  } catch (const DataError& e) {
    return e.what();
  }
  return "";
}
}  // namespace

TEST(Template, InstantiatesAFreshTree_WithFieldsAndReferencesResolvedInside) {
  // A refers to "#b" before B appears in the text, so references must be able to point forward.
  // "#root" points back up at an ancestor.
  auto t = Parse(R"({"name": "Root", "id": "root", "children": [
      {"name": "A", "id": "a", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": 2,
       "components": [{"type": "TestMover", "Speed": 7.5, "Lives": 5, "Loud": true, "Label": "hi",
                       "Mode": "Busy", "Tint": "#FF000080", "Target": "#b", "Anchor": "#root",
                       "Tiers": [{"length": 2.5, "count": 4}, {}], "Friends": ["#b"]}]},
      {"name": "B", "id": "b", "active": false, "components": [{"type": "TestMover"}]}]})");
  World world;
  // Two instances of one template, so that a reference shared between them, or pointing into the
  // wrong one, shows up in the checks below.
  SceneObject& first = world.Instantiate(*t);
  SceneObject& second = world.Instantiate(*t);
  auto* a1 = first.transform().GetChild(0)->gameObject().GetComponent<Mover>();
  auto* a2 = second.transform().GetChild(0)->gameObject().GetComponent<Mover>();
  // An ASSERT, because the lines after it dereference both pointers.
  ASSERT_TRUE(a1 && a2);
  EXPECT_EQ(a1->Speed, 7.5f);
  // 7.5 cast to int is 7. Had Awake run before the fields were applied, it would have seen the
  // default and recorded 0.
  EXPECT_EQ(a1->awakeSpeedSeen, 7);  // fields are in place before Awake
  EXPECT_EQ(a1->Lives, 5);
  EXPECT_TRUE(a1->Loud);
  EXPECT_EQ(a1->Label, "hi");
  EXPECT_EQ(a1->Mode_, tpltest::Mode::Busy);
  // The last two hex digits of #FF000080 are the alpha: 0x80 is 128, out of 255.
  EXPECT_NEAR(a1->Tint.a, 128.0f / 255.0f, 1e-6);
  ASSERT_EQ(a1->Tiers.size(), 2u);
  EXPECT_EQ(a1->Tiers[0].count, 4);
  EXPECT_EQ(a1->Tiers[1].length, 1.0f);  // missing members keep their defaults
  // References point into their own instance.
  EXPECT_EQ(a1->Target.get(), &first.transform().GetChild(1)->gameObject());
  EXPECT_EQ(a2->Target.get(), &second.transform().GetChild(1)->gameObject());
  EXPECT_EQ(a1->Anchor.get(), &first.transform());
  ASSERT_EQ(a1->Friends.size(), 1u);
  // The id names an object, but the field holds a Ref to Mover, so the reference resolves to that
  // object's Mover component.
  EXPECT_EQ(a1->Friends[0].get(), first.transform().GetChild(1)->gameObject().GetComponent<Mover>());
  EXPECT_FALSE(first.transform().GetChild(1)->gameObject().activeSelf());
  // A single number for "scale" sets the axes alike; y stands for them here.
  EXPECT_NEAR(first.transform().GetChild(0)->localScale().y, 2.0f, 1e-6);
}

TEST(Template, FieldsApplyInTheOrderTheTypeDeclaresThem_NotInKeyOrder) {
  World world;
  // The text also puts alpha first, so neither the order of writing nor the alphabet can yield the
  // expected result.
  auto& o = world.Instantiate(*Parse(R"({"components": [{"type": "TestOrdered", "alpha": 1, "zeta": 2}]})"));
  EXPECT_EQ(o.GetComponent<tpltest::Ordered>()->applied, (std::vector<std::string>{"zeta", "alpha"}));
}

TEST(Template, BadData_FailsWithOneLineNamingFileObjectAndField) {
  struct Case {
    const char* json;
    const char* expected;
  };
  // Each expected text is searched for as a substring, so a case may give only the part that
  // matters. The numeric cases sit beyond their types: 3000000000 is over the int limit of
  // 2147483647, and 1e39 is over a float's largest value of about 3.4e38.
  const Case cases[] = {
      {R"({"name": "R", "children": [{"name": "A", "components": [{"type": "Nope"}]}]})",
       "test.json: R/A: component 0: unknown component type \"Nope\""},
      {R"({"name": "R", "components": [{"type": "TestMover", "Speed": "fast"}]})",
       "test.json: R: TestMover: field \"Speed\": expected a number, found a string"},
      {R"({"name": "R", "components": [{"type": "TestMover", "Target": "#ghost"}]})",
       "test.json: R: TestMover: field \"Target\": dangling reference \"#ghost\""},
      {R"({"name": "R", "components": [{"type": "TestMover", "Wings": 2}]})",
       "test.json: R: TestMover: unknown field \"Wings\""},
      {R"({"name": "R", "components": [{"type": "TestMover", "Mode": "Asleep"}]})",
       "test.json: R: TestMover: field \"Mode\": unknown member \"Asleep\" (one of Calm, Busy)"},
      {R"({"name": "R", "colour": 3})", "test.json: R: unknown field \"colour\""},
      {R"({"name": "R", "components": [{"type": "TestMover", "Lives": 3000000000}]})",
       "test.json: R: TestMover: field \"Lives\": integer out of range"},
      {R"({"name": "R", "children": [{"id": "x"}, {"id": "x"}]})", "used twice"},
      // Numbers a float cannot hold: 1e400 parses as infinity, 1e39 overflows a float.
      {R"({"name": "R", "components": [{"type": "TestMover", "Speed": 1e400}]})",
       "test.json: /components/0: field \"Speed\": the number 1e400 is too large for this field"},
      {R"({"name": "R", "components": [{"type": "TestMover", "Speed": -1e39}]})", "is too large for this field"},
      {R"({"name": "R", "components": [{"type": "TestMover", "Tint": [1, 1e400, 1, 1]}]})",
       "test.json: /components/0/Tint: field \"Tint\": the number 1e400"},
      {R"({"name": "R", "children": [{}, {"position": [0, 0, -1e400]}]})",
       "test.json: /children/1/position: field \"position\": the number -1e400"},
      {R"({"name": "R", "position": [0, 0, 1e39]})", "test.json: R: field \"position\": the number"},
      {R"({"name": "R", "scale": 1e300})", "test.json: R: field \"scale\": the number"},
  };
  for (auto& c : cases) {
    std::string error = ErrorOf(c.json);
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
  // With text that is not JSON there is no object to name, so "(file)" takes the place of the
  // object path.
  EXPECT_NE(ErrorOf("{ not json").find("test.json: (file): does not parse"), std::string::npos);
}

TEST(Template, ReferenceToAComponentTheObjectLacks_FailsAtInstantiation_AndLeavesNothingBehind) {
  // The id "p" exists, so parsing succeeds. The object has no Mover for Friends to refer to, and
  // that is found only when instantiating.
  auto t = Parse(R"({"name": "R", "children": [{"name": "plain", "id": "p"},
      {"name": "M", "components": [{"type": "TestMover", "Friends": ["#p"]}]}]})");
  World world;
  try {
    world.Instantiate(*t);
    FAIL() << "expected a DataError";
  } catch (const DataError& e) {
    EXPECT_NE(std::string(e.what()).find("R/M: field \"TestMover.Friends\""), std::string::npos) << e.what();
  }
  // A failed Instantiate must be all or nothing: neither R nor its children may remain in the
  // world.
  EXPECT_EQ(world.objectCount(), 0u);
}

TEST(Template, NestedPrefabs_AreFreshInstances_AndTheirIdsAreReachableFromOutside) {
  auto dir = std::filesystem::temp_directory_path() / "beeline_template_test";
  std::filesystem::create_directories(dir / "Prefabs");
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // anything loads it.
  std::ofstream(dir / "Prefabs" / "Bee.json") << R"({"name": "Bee", "id": "bee", "children": [{"name": "Wing", "id": "wing"}]})";
  Resources::SetRoot(dir);
  // "#b1/wing" goes through the placement's id in the outer text, then the id inside the prefab.
  // The name and position given beside "prefab" replace the prefab root's own.
  auto t = Parse(R"({"name": "Scene", "children": [
      {"id": "b1", "prefab": "Prefabs/Bee", "name": "Bee1", "position": [1, 0, 0]},
      {"name": "Watcher", "components": [{"type": "TestMover", "Target": "#b1/wing"}]}]})");
  World world;
  auto& scene = world.Instantiate(*t);
  auto& bee = scene.transform().GetChild(0)->gameObject();
  EXPECT_EQ(bee.name(), "Bee1");
  EXPECT_EQ(bee.transform().localPosition().x, 1.0f);
  auto* watcher = scene.transform().GetChild(1)->gameObject().GetComponent<Mover>();
  EXPECT_EQ(watcher->Target.get(), &bee.transform().GetChild(0)->gameObject());
  // An id the prefab does not contain is reported while parsing, before any instance exists.
  EXPECT_NE(ErrorOf(R"({"children": [{"id": "b1", "prefab": "Prefabs/Bee"},
      {"components": [{"type": "TestMover", "Target": "#b1/leg"}]}]})").find("dangling reference \"#b1/leg\""),
            std::string::npos);
  // The root is static state that outlasts the test, so it is reset before its directory goes.
  Resources::SetRoot({});
  std::filesystem::remove_all(dir);
}

TEST(Template, Overrides_SetFieldsOfAPrefabsComponents_WithReferencesOfTheOuterFile) {
  auto dir = std::filesystem::temp_directory_path() / "beeline_template_override_test";
  std::filesystem::create_directories(dir / "Prefabs");
  std::ofstream(dir / "Prefabs" / "Rig.json") << R"({"name": "Rig", "components": [{"type": "TestMover", "Speed": 1, "Lives": 2}],
      "children": [{"name": "Arm", "components": [{"type": "TestMover", "Label": "arm"}]}]})";
  Resources::SetRoot(dir);
  // Override keys are object paths inside the prefab, with "" for its root, then the component
  // type, then the field. "#track" is an id of the outer text, which the prefab itself knows
  // nothing of.
  auto t = Parse(R"({"name": "Level", "children": [
      {"name": "Track", "id": "track"},
      {"prefab": "Prefabs/Rig", "overrides": {"": {"TestMover": {"Speed": 9, "Target": "#track"}},
                                              "Arm": {"TestMover": {"Label": "left arm"}}}}]})");
  World world;
  auto& level = world.Instantiate(*t);
  auto& rig = level.transform().GetChild(1)->gameObject();
  auto* m = rig.GetComponent<Mover>();
  EXPECT_EQ(m->Speed, 9.0f);
  EXPECT_EQ(m->Lives, 2);  // not overridden: the prefab's value
  EXPECT_EQ(m->Target.get(), &level.transform().GetChild(0)->gameObject());
  EXPECT_EQ(rig.transform().GetChild(0)->gameObject().GetComponent<Mover>()->Label, "left arm");

  EXPECT_NE(ErrorOf(R"({"children": [{"prefab": "Prefabs/Rig", "overrides": {"": {"TestMover": {"Speed": "x"}}}}]})")
                .find("overrides \"\": TestMover: field \"Speed\": expected a number"),
            std::string::npos);
  try {
    world.Instantiate(*Parse(R"({"children": [{"prefab": "Prefabs/Rig", "overrides": {"Leg": {"TestMover": {"Speed": 1}}}}]})"));
    // ADD_FAILURE rather than FAIL: FAIL would return at once and skip the reset and clean-up at
    // the end of the test.
    ADD_FAILURE() << "expected a DataError";
  } catch (const DataError& e) {
    EXPECT_NE(std::string(e.what()).find("the prefab has no such object"), std::string::npos) << e.what();
  }
  Resources::SetRoot({});
  std::filesystem::remove_all(dir);
}

namespace {
// Loads by resource name, which is what lets a cycle be reported as a chain of names. An empty
// result means the load succeeded.
std::string LoadError(const std::string& resource) {
  try {
    Resources::Load<Template>(resource);
  } catch (const DataError& e) {
    return e.what();
  }
  return "";
}

// Wraps an empty object in the given number of parents: Nested(2) is {"children": [{"children":
// [{}]}]}, three objects deep.
std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += R"({"children": [)";
  text += "{}";
  for (int i = 0; i < depth; ++i) text += "]}";
  return text;
}
}  // namespace

TEST(Template, PrefabThatIncludesItself_IsRefusedNamingTheCycle) {
  auto dir = std::filesystem::temp_directory_path() / "beeline_template_cycle_test";
  std::filesystem::create_directories(dir / "Prefabs");
  std::ofstream(dir / "Prefabs" / "Self.json") << R"({"name": "Self", "children": [{"prefab": "Prefabs/Self"}]})";
  std::ofstream(dir / "Prefabs" / "A.json") << R"({"name": "A", "children": [{"prefab": "Prefabs/B"}]})";
  std::ofstream(dir / "Prefabs" / "B.json") << R"({"name": "B", "children": [{"name": "Deep", "prefab": "Prefabs/A"}]})";
  std::ofstream(dir / "Prefabs" / "Twice.json") << R"({"children": [{"prefab": "Prefabs/Leaf"}, {"prefab": "Prefabs/Leaf"}]})";
  std::ofstream(dir / "Prefabs" / "Leaf.json") << R"({"name": "Leaf"})";
  Resources::SetRoot(dir);

  const std::string self = LoadError("Prefabs/Self");
  // The child has no name of its own and appears in the path as "Object".
  EXPECT_NE(self.find("Self/Object: field \"prefab\": the prefab \"Prefabs/Self\" includes itself"), std::string::npos) << self;
  const std::string loop = LoadError("Prefabs/A");
  EXPECT_NE(loop.find("includes itself"), std::string::npos) << loop;
  EXPECT_NE(loop.find("Prefabs/A -> Prefabs/B -> Prefabs/A"), std::string::npos) << loop;
  EXPECT_EQ(loop.find('\n'), std::string::npos);
  // From a file that is not a resource itself, the cycle shows one step in.
  EXPECT_NE(ErrorOf(R"({"children": [{"prefab": "Prefabs/B"}]})").find("includes itself"), std::string::npos);
  // The same prefab twice side by side is no cycle.
  EXPECT_EQ(LoadError("Prefabs/Twice"), "");
  // A refused cycle leaves the loader usable.
  EXPECT_EQ(LoadError("Prefabs/Leaf"), "");

  Resources::SetRoot({});
  std::filesystem::remove_all(dir);
}

TEST(Template, NestingDepth_IsBounded_WithAMessageInsteadOfACrash) {
  EXPECT_EQ(ErrorOf(Nested(100)), "");
  // Deep enough that a parser recursing without a limit could run out of stack. The failure output
  // is cut to 200 characters to stay readable.
  const std::string deep = ErrorOf(Nested(100000));
  EXPECT_NE(deep.find("test.json: "), std::string::npos) << deep.substr(0, 200);
  EXPECT_NE(deep.find("nest deeper than"), std::string::npos) << deep.substr(0, 200);
  // The bound holds across prefabs too: a chain of prefabs each a few levels deep.
  auto dir = std::filesystem::temp_directory_path() / "beeline_template_depth_test";
  std::filesystem::create_directories(dir / "Prefabs");
  // Each prefab adds three levels before the object that is the next prefab's root. From P0 to P40
  // that makes 40 * 3 + 1 = 121 levels, although no single file is deep.
  for (int i = 0; i < 40; ++i)
    std::ofstream(dir / "Prefabs" / ("P" + std::to_string(i) + ".json"))
        << R"({"children": [{"children": [{"children": [{"prefab": "Prefabs/P)" + std::to_string(i + 1) + R"("}]}]}]})";
  std::ofstream(dir / "Prefabs" / "P40.json") << "{}";
  Resources::SetRoot(dir);
  EXPECT_NE(LoadError("Prefabs/P0").find("nest deeper than"), std::string::npos);
  // Starting halfway gives 20 * 3 + 1 = 61 levels, which fits. It also shows that the refusal of
  // P0 does not stick to the prefabs further down its chain.
  EXPECT_EQ(LoadError("Prefabs/P20"), "");
  Resources::SetRoot({});
  std::filesystem::remove_all(dir);
}
