#pragma once
#include "engine/core/enum_names.h"

// Keys of the save system. Only a member's name is ever used as a key (MainSave is
// the save named "MainSave"); the numbers never reach storage.
BEELINE_ENUM(Enum_Saves, int, MainSave, WillBeDeleted)
BEELINE_ENUM(Enum_MainSave, int, TutorialPlayed, GameFinished, PlayerLevel, PreviewLevel, PlayerCoin)

namespace Base {
// The stored-preference keys of SaveData.
BEELINE_ENUM(B_SE_DataTypes, int, GameFinished, PlayerLevel, TutorialPlayed, PreviewLevel)
}  // namespace Base
