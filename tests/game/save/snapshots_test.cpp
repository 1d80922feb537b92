/*
 * Checks that an asset's fields can be written to a file, restored into the same object and
 * cleared. A ScriptableObjectSaveInfo ties an asset to a folder and file name, and the
 * ExtentionFunctions calls take everything they need from it. The file holds the asset's JSON
 * wrapped by SingleStringStream, so tests that read or prepare one go through that class. A small
 * local asset covers most cases, and the main save shows that a real one works the same way.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/save/scriptable_object_save_info.h"
#include "game/util/extention_functions.h"
#include "save_test_support.h"

using namespace save_test;
using Base::ExtentionFunctions;
using engine::LogLevel;

namespace {
class Tuning : public engine::SerializedAsset<Tuning> {
 public:
  std::string Label = "default";
  float Speed = 1.0f;
  std::vector<int> Lanes = {1, 2};
  // The names given here become the JSON keys, in this order, and the exact text compared in the
  // save test depends on both.
  static void Fields(engine::FieldList<Tuning>& f) {
    f.Add("Label", &Tuning::Label).Add("Speed", &Tuning::Speed).Add("Lanes", &Tuning::Lanes);
  }
};

struct Snapshots : SaveTest {};
}  // namespace

TEST_F(Snapshots, PathsFollowTheDescriptorEvenWithoutNames) {
  Tuning tuning;
  const std::string root = data.string();
  // The path is root, "/", folder, "/", file, ".scs". With both names missing that leaves
  // "//.scs"; a single string counts as the file name, so only the folder part stays empty.
  EXPECT_EQ(ScriptableObjectSaveInfo(&tuning).FilePath(), root + "//.scs");
  EXPECT_EQ(ScriptableObjectSaveInfo(&tuning, std::string("speeds")).FilePath(), root + "//speeds.scs");
  EXPECT_EQ(ScriptableObjectSaveInfo(&tuning, "Tuning", "speeds").FilePath(), root + "/Tuning/speeds.scs");
  EXPECT_EQ(ScriptableObjectSaveInfo(&tuning, std::nullopt, std::nullopt).FilePath(), root + "//.scs");

  ExtentionFunctions::SaveScriptableObject(ScriptableObjectSaveInfo(&tuning));
  // The file system reads the doubled slash as one, so the unnamed snapshot is a file called
  // ".scs" directly in the data folder.
  EXPECT_TRUE(fs::is_regular_file(data / ".scs"));
}

TEST_F(Snapshots, ModifyInfo_ReplacesOnlyWhatIsGivenAndAlive) {
  Tuning kept, other;
  ScriptableObjectSaveInfo info(&kept, "Folder", "file");
  // A null asset, an empty name and nullopt all mean "keep what is there".
  info.ModifyInfo(nullptr, "", std::nullopt);
  EXPECT_EQ(info.obj.get(), &kept);
  EXPECT_EQ(info.foldername, "Folder");
  EXPECT_EQ(info.filename, "file");

  // The optional lets the test end the asset's life while a Ref to it still exists; that Ref must
  // then test false.
  std::optional<Tuning> destroyed;
  destroyed.emplace();
  engine::Ref<engine::DataAsset> stale(&*destroyed);
  destroyed.reset();
  ASSERT_FALSE(stale);
  // Each argument is judged alone: the dead asset is skipped while the new folder name is still
  // taken.
  info.ModifyInfo(stale, "New", "");
  EXPECT_EQ(info.obj.get(), &kept);
  EXPECT_EQ(info.foldername, "New");
  EXPECT_EQ(info.filename, "file");

  info.ModifyInfo(&other, std::nullopt, "renamed");
  EXPECT_EQ(info.obj.get(), &other);
  EXPECT_EQ(info.filename, "renamed");
}

TEST_F(Snapshots, SaveChangeLoad_RestoresTheSavedFieldsAndWritesIndentedJson) {
  Tuning tuning;
  tuning.Label = "fast";
  tuning.Speed = 2.5f;
  ScriptableObjectSaveInfo info(&tuning, "Tuning", "level1");
  EXPECT_FALSE(ExtentionFunctions::SaveExists(info));
  ExtentionFunctions::SaveScriptableObject(info);
  ASSERT_TRUE(ExtentionFunctions::SaveExists(info));
  auto text = engine::SingleStringStream::Read(ReadBytes(info.FilePath()));
  ASSERT_TRUE(text);
  // Lanes was never set, so its default 1, 2 is written too: a snapshot holds all listed fields,
  // not just changed ones.
  EXPECT_EQ(*text, "{\n    \"Label\": \"fast\",\n    \"Speed\": 2.5,\n    \"Lanes\": [\n        1,\n        2\n    ]\n}");

  tuning.Label = "slow";
  tuning.Speed = 0.5f;
  // Shorter than the saved list, so the check below shows that loading replaces the list and does
  // not append to it.
  tuning.Lanes = {3};
  ExtentionFunctions::LoadScriptableObject(info);
  EXPECT_EQ(tuning.Label, "fast");
  EXPECT_EQ(tuning.Speed, 2.5f);
  EXPECT_EQ(tuning.Lanes, (std::vector<int>{1, 2}));
}

TEST_F(Snapshots, Load_KeepsFieldsTheFileDoesNotName) {
  Tuning tuning;
  ScriptableObjectSaveInfo info(&tuning, "Tuning", "partial");
  // Speed is a whole number going into a float, and Retired matches no field. Both pass without a
  // log line.
  WriteBytes(info.FilePath(), engine::SingleStringStream::Write(R"({"Speed": 4, "Retired": true})"));
  tuning.Label = "mine";
  ExtentionFunctions::LoadScriptableObject(info);
  EXPECT_EQ(tuning.Speed, 4.0f);
  // Neither the file's nor the class default "default": loading leaves an unnamed field at its
  // current value.
  EXPECT_EQ(tuning.Label, "mine");
  EXPECT_TRUE(logs.empty());
}

TEST_F(Snapshots, LoadAndClearOfAMissingSnapshot_DoNothingAndCreateNoFolder) {
  Tuning tuning;
  ScriptableObjectSaveInfo info(&tuning, "Nowhere", "none");
  ExtentionFunctions::LoadScriptableObject(info);
  ExtentionFunctions::ClearScriptableObject(info);
  EXPECT_FALSE(ExtentionFunctions::SaveExists(info));
  // Asking about, loading or clearing a snapshot must not leave an empty folder behind.
  EXPECT_FALSE(fs::exists(data / "Nowhere"));
  EXPECT_EQ(tuning.Label, "default");
  EXPECT_TRUE(logs.empty());
}

TEST_F(Snapshots, Clear_RemovesTheFile) {
  Tuning tuning;
  ScriptableObjectSaveInfo info(&tuning, "Tuning", "gone");
  ExtentionFunctions::SaveScriptableObject(info);
  ExtentionFunctions::ClearScriptableObject(info);
  EXPECT_FALSE(ExtentionFunctions::SaveExists(info));
}

TEST_F(Snapshots, DamagedSnapshot_IsKeptAsideAndTheAssetIsUnchanged) {
  // Three depths of damage: bytes that are no stream, good JSON with the wrong type for a field,
  // and good JSON that is not an object.
  for (std::string bytes : {std::string("garbage"), engine::SingleStringStream::Write(R"({"Speed":"fast"})"),
                            engine::SingleStringStream::Write("[1]")}) {
    Tuning tuning;
    ScriptableObjectSaveInfo info(&tuning, "Tuning", "broken");
    // Removes the previous case's kept copy, so the name ending in .damaged-1 is free again.
    fs::remove_all(data / "Tuning");
    WriteBytes(info.FilePath(), bytes);
    logs.clear();
    ExtentionFunctions::LoadScriptableObject(info);
    EXPECT_EQ(tuning.Speed, 1.0f);
    EXPECT_TRUE(Logged(LogLevel::Error, "cannot be read"));
    EXPECT_FALSE(ExtentionFunctions::SaveExists(info));
    EXPECT_EQ(ReadBytes(info.FilePath() + ".damaged-1"), bytes);
  }
}

TEST_F(Snapshots, SaveWithoutAnAsset_WritesNothing) {
  ScriptableObjectSaveInfo info(nullptr, "Tuning", "empty");
  ExtentionFunctions::SaveScriptableObject(info);
  EXPECT_FALSE(ExtentionFunctions::SaveExists(info));
  EXPECT_TRUE(Logged(LogLevel::Warning, "No asset"));
}

TEST_F(Snapshots, SaveAssetSnapshot_RoundTripsItsSerializedFields) {
  auto save = MainSave();
  ScriptableObjectSaveInfo info(save.get(), "Snapshots", "main");
  ExtentionFunctions::SaveScriptableObject(info);
  // Emptied so that the nine entries can only come back from the file; index 2 then shows that
  // their order survived.
  save->SaveCluster.clear();
  ExtentionFunctions::LoadScriptableObject(info);
  ASSERT_EQ(save->SaveCluster.size(), kAuthoredMainSaveEntries);
  EXPECT_EQ(save->SaveCluster[2].Name, "PlayerLevel");
}
