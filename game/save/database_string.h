/*
 * Gathers fixed texts as compile-time views, so using one builds no string. Each view refers to a
 * literal that lives as long as the program and can therefore be kept or passed on freely.
 */
#pragma once
#include <string_view>

namespace Base {

// Named text constants. The level manager loads its levels from the two level paths;
// the rest are kept for the menus and tools that name them.
struct B_Database_String {
  // Static constexpr members are implicitly inline, so several sources can include this header
  // without a separate definition anywhere.
  static constexpr std::string_view Save_Int_FirstTime = "FirstTime";
  static constexpr std::string_view Text_Object_Debug = "DebugTextObject";
  static constexpr std::string_view Panel_Loading = "panel_loading";
  static constexpr std::string_view Panel_Start = "panel_start";
  static constexpr std::string_view Panel_Settings = "panel_settings";
  static constexpr std::string_view Panel_Ending = "panel_ending";
  static constexpr std::string_view Panel_Ingame = "panel_ingame";
  static constexpr std::string_view BG_Ending_Fail = "bg_ending_fail";
  static constexpr std::string_view BG_Ending_Success = "bg_ending_success";
  static constexpr std::string_view BTN_M_Start = "btn_m_start";
  static constexpr std::string_view BTN_M_Settings = "btn_m_settings";
  static constexpr std::string_view BTN_IG_Restart = "btn_ig_restart";
  static constexpr std::string_view BTN_IG_Menu = "btn_ig_menu";
  static constexpr std::string_view BTN_IG_Pause = "btn_ig_pause";
  static constexpr std::string_view BTN_IG_WatchAdd = "btn_ig_watchadd";
  static constexpr std::string_view BTN_IG_ClaimReward = "btn_ig_claimreward";
  static constexpr std::string_view BTN_IG_End = "btn_ig_end";
  static constexpr std::string_view Path_Res_Levels = "Levels";
  // This path and the tutorial one end in a slash, so a level's name can be appended directly:
  // "Levels/MainLevels/" and "Level1" join to "Levels/MainLevels/Level1". The plain "Levels" above
  // would need a separator first.
  static constexpr std::string_view Path_Res_MainLevels = "Levels/MainLevels/";
  static constexpr std::string_view Path_Res_TutorialLevels = "Levels/TutorialLevels/";
  static constexpr std::string_view Path_Res_ScriptableObjects = "";
};

}  // namespace Base
