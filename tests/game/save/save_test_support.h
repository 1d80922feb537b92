#pragma once
// A temporary data folder (and, when a test asks, a temporary assets folder) for the
// persistence tests, with the log captured.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/application.h"
#include "engine/platform/log.h"
#include "engine/platform/preferences.h"
#include "engine/platform/resources.h"
#include "engine/serial/data_asset.h"
#include "engine/serial/single_string_stream.h"
#include "game/save/save_object.h"
#include "game/save/save_system.h"
#include "game/save/save_system_editor.h"

namespace save_test {

namespace fs = std::filesystem;

// A file that is missing or cannot be opened gives an empty string and no failure.
inline std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Replaces existing content and creates missing parent folders. The temporary stream closes at the
// end of the statement, so the bytes can be read right after.
inline void WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The authored main save as it ships.
inline const char* kAuthoredMainSaveJson =
    R"({"SaveName":"MainSave","IsPermanent":false,"Created":false,"SaveCluster":[)"
    R"({"Name":"TutorialPlayed","Value":"0"},{"Name":"GameFinished","Value":"0"},)"
    R"({"Name":"PlayerLevel","Value":"0"},{"Name":"PreviewLevel","Value":"0"},{"Name":"PlayerCoin","Value":"0"},)"
    R"({"Name":"OwnedLooks","Value":"Classic"},{"Name":"WornLook","Value":"Classic"},)"
    R"({"Name":"LevelsWon","Value":"0"},{"Name":"SeenHints","Value":""}],"SaveEnumLocations":""})";
inline constexpr std::size_t kAuthoredMainSaveEntries = 9;

// One run of the game as far as stored data goes: a registry built from the assets and
// their files, handed to SaveSystem as the game manager hands in its own.
struct GameRun {
  std::unique_ptr<Base::SaveSystemEditor> registry = std::make_unique<Base::SaveSystemEditor>();
  GameRun() { Base::SaveSystem::UseRegistry(registry.get()); }
  ~GameRun() { Base::SaveSystem::ReleaseRegistry(registry.get()); }
  GameRun(const GameRun&) = delete;
  GameRun& operator=(const GameRun&) = delete;
};

class SaveTest : public ::testing::Test {
 protected:
  fs::path data;
  // Stays empty unless UseSaveAssets was called; TearDown uses that to decide whether to reset the
  // resource root.
  fs::path assets;
  std::vector<std::pair<engine::LogLevel, std::string>> logs;

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    // Names of parameterized tests contain slashes, which would turn the folder name into nested
    // folders.
    for (char& c : name)
      if (c == '/') c = '_';
    // The process id keeps test processes running at the same time out of each other's folders.
    data = fs::temp_directory_path() / ("beeline-save-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(data);
    fs::create_directories(data);
    // The path must be set before Reload, so that the preferences come from this test's folder.
    engine::Application::SetPersistentDataPath(data);
    engine::PlayerPrefs::Reload();
    engine::Resources::ClearCache();
    engine::Log::SetSink([this](engine::LogLevel level, std::string_view message) { logs.emplace_back(level, std::string(message)); });
  }

  void TearDown() override {
    // The sink holds a pointer to this fixture, so it has to go before the fixture is destroyed.
    engine::Log::SetSink({});
    engine::Application::SetPersistentDataPath({});
    engine::PlayerPrefs::Reload();
    if (!assets.empty()) engine::Resources::SetRoot({});
    engine::Resources::ClearCache();
    std::error_code ec;
    // With an error code, a failed cleanup does not throw.
    fs::remove_all(data, ec);
    if (!assets.empty()) fs::remove_all(assets, ec);
  }

  // Replaces the built-in resources with save assets of the test's own.
  void UseSaveAssets(const std::map<std::string, std::string>& files) {
    // Placed beside the data folder, so listings of that folder do not show the assets.
    assets = data.string() + "-assets";
    fs::remove_all(assets);
    for (const auto& [name, json] : files) WriteBytes(assets / "SaveAssets" / (name + ".json"), json);
    engine::Resources::SetRoot(assets);
  }

  // A fresh instance of the shipped main save, as the registry makes one.
  std::unique_ptr<Base::SaveObject> MainSave() {
    auto asset = engine::Resources::Load<Base::SaveObject>("SaveAssets/MainSave");
    EXPECT_TRUE(asset);
    // Each call returns a copy, so changes made by a test do not reach the loaded asset.
    return engine::CloneAsset(*asset);
  }

  fs::path SaveFilePath(const std::string& name = "MainSave") const { return data / "Saves" / (name + ".save"); }

  // A main save file holding the given cluster entries (JSON objects, comma-separated),
  // as an earlier run or a hand left it.
  void WriteMainSave(const std::string& entries) {
    WriteBytes(SaveFilePath(), engine::SingleStringStream::Write(R"({"SaveName":"MainSave","SaveCluster":[)" + entries + "]}"));
  }

  // The JSON text inside a save file.
  std::string SaveFileJson(const std::string& name = "MainSave") const {
    auto text = engine::SingleStringStream::Read(ReadBytes(SaveFilePath(name)));
    EXPECT_TRUE(text) << name;
    return text.value_or("");
  }

  bool Logged(engine::LogLevel level, const std::string& part) const { return Said(level, part) > 0; }
  // How many lines of that level said it.
  int Said(engine::LogLevel level, const std::string& part) const {
    int n = 0;
    for (const auto& [l, message] : logs) n += l == level && message.find(part) != std::string::npos;
    return n;
  }
};

}  // namespace save_test
