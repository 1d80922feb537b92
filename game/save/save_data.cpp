/*
 * Passes each read and write straight to the stored preferences and keeps no copy, so separate
 * SaveData objects see the same values.
 */
#include "game/save/save_data.h"

#include "engine/platform/preferences.h"
#include "game/save/save_enums.h"

namespace Base {
namespace {
// The member's name is the storage key, so renaming a member makes values stored under the old
// name unreachable.
std::string_view Key(B_SE_DataTypes type) { return engine::EnumName(type); }
}  // namespace

int SaveData::GameFinished() const { return engine::PlayerPrefs::GetInt(Key(B_SE_DataTypes::GameFinished)); }
void SaveData::GameFinished(int value) { engine::PlayerPrefs::SetInt(Key(B_SE_DataTypes::GameFinished), value); }
int SaveData::PlayerLevel() const { return engine::PlayerPrefs::GetInt(Key(B_SE_DataTypes::PlayerLevel)); }
void SaveData::PlayerLevel(int value) { engine::PlayerPrefs::SetInt(Key(B_SE_DataTypes::PlayerLevel), value); }
int SaveData::TutorialPlayed() const { return engine::PlayerPrefs::GetInt(Key(B_SE_DataTypes::TutorialPlayed)); }
void SaveData::TutorialPlayed(int value) { engine::PlayerPrefs::SetInt(Key(B_SE_DataTypes::TutorialPlayed), value); }
int SaveData::PreviewLevel() const { return engine::PlayerPrefs::GetInt(Key(B_SE_DataTypes::PreviewLevel)); }
void SaveData::PreviewLevel(int value) { engine::PlayerPrefs::SetInt(Key(B_SE_DataTypes::PreviewLevel), value); }

void SaveData::PrepareSaveSystem() {
  // Walking the enumeration gives a newly added member its starting 0 without a change here.
  for (const auto& name : engine::EnumNames<B_SE_DataTypes>()) CheckExist(name);
}

void SaveData::CheckExist(std::string_view name) {
  // The test protects existing progress: a stored PlayerLevel of 7 stays 7.
  if (!engine::PlayerPrefs::HasKey(name)) engine::PlayerPrefs::SetInt(name, 0);
}

}  // namespace Base
