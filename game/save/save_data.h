#pragma once
#include <string_view>

namespace Base {

// Four integers in the platform's stored preferences, each under the name of a
// B_SE_DataTypes member ("GameFinished", "PlayerLevel", "TutorialPlayed",
// "PreviewLevel"). They are separate from the save files; an absent key reads as 0.
class SaveData {
 public:
  int GameFinished() const;
  void GameFinished(int value);
  int PlayerLevel() const;
  void PlayerLevel(int value);
  int TutorialPlayed() const;
  void TutorialPlayed(int value);
  int PreviewLevel() const;
  void PreviewLevel(int value);

  // Stores 0 under every key that is not stored yet, in the members' order.
  void PrepareSaveSystem();

 private:
  void CheckExist(std::string_view name);
};

}  // namespace Base
