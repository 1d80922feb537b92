/*
 * Checks how data assets are filled from JSON, copied and watched by references. The folder tests
 * write real files under a temporary resource root and load them by name, where a bad file makes
 * Load throw; the plain tests work on a Recipe in memory, where a failed overwrite comes back as a
 * returned problem. The two routes also differ on unknown members: loading refuses them,
 * overwriting ignores them.
 */
#include "engine/serial/data_asset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

#include "engine/core/field_codec.h"
#include "engine/core/ref.h"
#include "engine/platform/resources.h"

namespace {
class Recipe : public engine::SerializedAsset<Recipe> {
 public:
  std::string Title = "plain";
  int Spoons = 1;
  static void Fields(engine::FieldList<Recipe>& f) { f.Add("Title", &Recipe::Title).Add("Spoons", &Recipe::Spoons); }
  // Judges values that have the right type but make no sense; the broken-data test reaches it with
  // -1 for Spoons.
  std::optional<std::string> Problem() const override {
    if (Spoons < 0) return std::string("negative spoons");
    return std::nullopt;
  }
};

struct AssetFolder : ::testing::Test {
  std::filesystem::path root;
  void SetUp() override {
    // The process id and test name keep tests that run at the same time out of each other's files.
    root = std::filesystem::temp_directory_path() /
           ("beeline-assets-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root / "Recipes");
    engine::Resources::SetRoot(root);
  }
  void TearDown() override {
    engine::Resources::SetRoot({});
    std::filesystem::remove_all(root);
  }
  // The temporary stream closes at the end of the statement, so the file is complete before a test
  // loads it.
  void Author(const std::string& name, const std::string& json) { std::ofstream(root / "Recipes" / (name + ".json")) << json; }
};
}  // namespace

TEST_F(AssetFolder, ResourcesLoad_ReadsAuthoredFieldsAndKeepsDefaultsForAbsentOnes) {
  Author("Tea", R"({"Title": "tea"})");
  auto tea = engine::Resources::Load<Recipe>("Recipes/Tea");
  ASSERT_TRUE(tea);
  EXPECT_EQ(tea->Title, "tea");
  EXPECT_EQ(tea->Spoons, 1);
}

TEST_F(AssetFolder, ResourcesLoad_OfBrokenAuthoredData_FailsNamingTheFileAndTheProblem) {
  struct Case {
    const char* json;
    const char* problem;
  };
  const std::vector<Case> cases = {
      {R"({"Title": 3})", "member \"Title\""},
      {R"({"Title": "x", "Sugar": 2})", "unknown member \"Sugar\""},
      {R"({"Spoons": -1})", "negative spoons"},
      {R"([1])", "not an object"},
      {R"({"Title": )", "not JSON"},
  };
  for (const auto& c : cases) {
    // Each case reuses the name Broken, so a cached result from an earlier one must not answer for
    // it.
    engine::Resources::ClearCache();
    Author("Broken", c.json);
    try {
      (void)engine::Resources::Load<Recipe>("Recipes/Broken");
      ADD_FAILURE() << c.json;
    } catch (const engine::DataError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("Broken.json"), std::string::npos) << what;
      EXPECT_NE(what.find(c.problem), std::string::npos) << what;
    }
  }
}

TEST(DataAsset, CloneAsset_IsIndependentOfTheOriginal) {
  Recipe original;
  original.Title = "honey cake";
  original.Spoons = 4;
  auto copy = engine::CloneAsset(original);
  copy->Spoons = 9;
  EXPECT_EQ(copy->Title, "honey cake");
  EXPECT_EQ(original.Spoons, 4);
}

TEST(DataAsset, Ref_TurnsEmptyWhenTheAssetIsDestroyed) {
  auto asset = std::make_unique<Recipe>();
  engine::Ref<engine::DataAsset> ref(asset.get());
  EXPECT_TRUE(ref);
  asset.reset();
  EXPECT_FALSE(ref);
}

TEST(DataAsset, OverwriteFromJsonText_LeavesTheAssetAloneOnBadText) {
  Recipe recipe;
  // The result is an optional problem, so true means refused and nullopt means applied.
  EXPECT_TRUE(engine::OverwriteAssetFromJsonText(recipe, R"({"Spoons":"two"})"));
  EXPECT_TRUE(engine::OverwriteAssetFromJsonText(recipe, "not json"));
  EXPECT_EQ(recipe.Spoons, 1);
  EXPECT_EQ(engine::OverwriteAssetFromJsonText(recipe, R"({"Spoons":2,"Extra":true})"), std::nullopt);
  EXPECT_EQ(recipe.Spoons, 2);
}
