#pragma once
#include "engine/core/enum_names.h"

// The menus, and for each menu the names under which its widgets are registered. Only a
// member's name is a key; its number plays no part in lookups.
BEELINE_ENUM(Enum_MenuTypes, int, Menu_Main, Menu_PlayerOverlay, Menu_Paused, Menu_GameOver, Menu_Loading)

BEELINE_ENUM(Enum_Menu_MainComponent, int, ButtonPanel, BTN_Start)
BEELINE_ENUM(Enum_Menu_PlayerOverlayComponent, int, PlayerScorePanel, PlayerScoreText, SwarmText, LevelText, ComboText,
             ProgressFill)
BEELINE_ENUM(Enum_Menu_PausedComponent, int, PausedPanel)
BEELINE_ENUM(Enum_Menu_GameOverComponent, int, Background, EndingPanel, SuccessText, BTN_Sucess, NextLevelText,
             FailText_0, FailText_1, BTN_Fail, ResultStars, ResultScore, ResultFollowers, ResultBest,
             ResultBonus)
BEELINE_ENUM(Enum_Menu_LoadingComponent, int, LoadingPanel, LoadingBackground, LoadingText)
