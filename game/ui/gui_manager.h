#pragma once
#include <string_view>

#include <glm/glm.hpp>

#include "engine/core/ref.h"
#include "engine/tween/tween.h"
#include "game/ui/button_subframe.h"
#include "game/ui/image_subframe.h"
#include "game/ui/menu_enums.h"
#include "game/ui/panel_subframe.h"
#include "game/ui/slider_subframe.h"
#include "game/ui/text_subframe.h"
#include "game/ui/toggle_subframe.h"
#include "game/ui/ui_gameover.h"
#include "game/ui/ui_loading.h"
#include "game/ui/ui_main.h"
#include "game/ui/ui_paused.h"
#include "game/ui/ui_player_overlay.h"

// The static facade through which the game reaches its menus. It shows one menu at a
// time by sliding it to the origin and parking every other menu at its own place off to
// the side, and turns a member of a menu's component enumeration into that menu's
// wrapper. Every operation on a menu that is missing does nothing. Showing, hiding or
// parking a menu stops its earlier moves still running, so exactly one menu stands at
// the origin after ActivateOnePanel.
class GUIManager {
 public:
  static inline engine::Ref<UI_Gameover> GameOver;
  static inline engine::Ref<UI_Loading> Loading;
  static inline engine::Ref<UI_Main> Main;
  static inline engine::Ref<UI_Paused> Paused;
  static inline engine::Ref<UI_PlayerOverlay> PlayerOverlay;

  static constexpr glm::vec3 kGameOverPark{1500, 0, 0};
  static constexpr glm::vec3 kLoadingPark{3000, 0, 0};
  static constexpr glm::vec3 kMainPark{4500, 0, 0};
  static constexpr glm::vec3 kPausedPark{6000, 0, 0};
  static constexpr glm::vec3 kPlayerOverlayPark{7500, 0, 0};

  // Picks the first menu of each type from the main frame's Subframes. Throws
  // std::runtime_error when a type has no menu; the references after it stay empty.
  static void SetupStaticFrame();
  static void FlushData();

  static void AddSafeArea(Base::B_UI_MenuSubFrame& subFrame);
  static void AddSafeArea(UI_CPanelSubframe& subPanel);

  static void ActivateAllPanels(float time);
  static void DeactivateAllPanels();
  // The same parking moves over 2 s; the player overlay's tween, the last, stands for all.
  static engine::Tween DeactivateAllPanelsWithAnim();
  static void ActivateOnePanel(Enum_MenuTypes menu, float time);

  static UI_CTMProGUISubframe* GetText(Enum_Menu_GameOverComponent e) { return Text(GameOver.get(), e); }
  static UI_CTMProGUISubframe* GetText(Enum_Menu_LoadingComponent e) { return Text(Loading.get(), e); }
  static UI_CTMProGUISubframe* GetText(Enum_Menu_MainComponent e) { return Text(Main.get(), e); }
  static UI_CTMProGUISubframe* GetText(Enum_Menu_PausedComponent e) { return Text(Paused.get(), e); }
  static UI_CTMProGUISubframe* GetText(Enum_Menu_PlayerOverlayComponent e) { return Text(PlayerOverlay.get(), e); }

  static UI_CSliderSubframe* GetSlider(Enum_Menu_GameOverComponent e) { return Slider(GameOver.get(), e); }
  static UI_CSliderSubframe* GetSlider(Enum_Menu_LoadingComponent e) { return Slider(Loading.get(), e); }
  static UI_CSliderSubframe* GetSlider(Enum_Menu_MainComponent e) { return Slider(Main.get(), e); }
  static UI_CSliderSubframe* GetSlider(Enum_Menu_PausedComponent e) { return Slider(Paused.get(), e); }
  static UI_CSliderSubframe* GetSlider(Enum_Menu_PlayerOverlayComponent e) { return Slider(PlayerOverlay.get(), e); }

  static UI_CButtonTMProSubframe* GetButton(Enum_Menu_GameOverComponent e) { return Button(GameOver.get(), e); }
  static UI_CButtonTMProSubframe* GetButton(Enum_Menu_LoadingComponent e) { return Button(Loading.get(), e); }
  static UI_CButtonTMProSubframe* GetButton(Enum_Menu_MainComponent e) { return Button(Main.get(), e); }
  static UI_CButtonTMProSubframe* GetButton(Enum_Menu_PausedComponent e) { return Button(Paused.get(), e); }
  static UI_CButtonTMProSubframe* GetButton(Enum_Menu_PlayerOverlayComponent e) { return Button(PlayerOverlay.get(), e); }

  static UI_CImageSubframe* GetImage(Enum_Menu_GameOverComponent e) { return Image(GameOver.get(), e); }
  static UI_CImageSubframe* GetImage(Enum_Menu_LoadingComponent e) { return Image(Loading.get(), e); }
  static UI_CImageSubframe* GetImage(Enum_Menu_MainComponent e) { return Image(Main.get(), e); }
  static UI_CImageSubframe* GetImage(Enum_Menu_PausedComponent e) { return Image(Paused.get(), e); }
  static UI_CImageSubframe* GetImage(Enum_Menu_PlayerOverlayComponent e) { return Image(PlayerOverlay.get(), e); }

  static UI_CPanelSubframe* GetPanel(Enum_Menu_GameOverComponent e) { return Panel(GameOver.get(), e); }
  static UI_CPanelSubframe* GetPanel(Enum_Menu_LoadingComponent e) { return Panel(Loading.get(), e); }
  static UI_CPanelSubframe* GetPanel(Enum_Menu_MainComponent e) { return Panel(Main.get(), e); }
  static UI_CPanelSubframe* GetPanel(Enum_Menu_PausedComponent e) { return Panel(Paused.get(), e); }
  static UI_CPanelSubframe* GetPanel(Enum_Menu_PlayerOverlayComponent e) { return Panel(PlayerOverlay.get(), e); }

  static UI_CToggleSubframe* GetToggle(Enum_Menu_GameOverComponent e) { return Toggle(GameOver.get(), e); }
  static UI_CToggleSubframe* GetToggle(Enum_Menu_LoadingComponent e) { return Toggle(Loading.get(), e); }
  static UI_CToggleSubframe* GetToggle(Enum_Menu_MainComponent e) { return Toggle(Main.get(), e); }
  static UI_CToggleSubframe* GetToggle(Enum_Menu_PausedComponent e) { return Toggle(Paused.get(), e); }
  static UI_CToggleSubframe* GetToggle(Enum_Menu_PlayerOverlayComponent e) { return Toggle(PlayerOverlay.get(), e); }

 private:
  // A lookup in a menu that is missing is a miss like any other.
  template <class E>
  static UI_CTMProGUISubframe* Text(Base::B_UI_MenuSubFrame* m, E e) {
    return m ? m->GetText(e) : Missing<UI_CTMProGUISubframe>(e);
  }
  template <class E>
  static UI_CSliderSubframe* Slider(Base::B_UI_MenuSubFrame* m, E e) {
    return m ? m->GetSlider(e) : Missing<UI_CSliderSubframe>(e);
  }
  template <class E>
  static UI_CButtonTMProSubframe* Button(Base::B_UI_MenuSubFrame* m, E e) {
    return m ? m->GetButton(e) : Missing<UI_CButtonTMProSubframe>(e);
  }
  template <class E>
  static UI_CImageSubframe* Image(Base::B_UI_MenuSubFrame* m, E e) {
    return m ? m->GetImage(e) : Missing<UI_CImageSubframe>(e);
  }
  template <class E>
  static UI_CPanelSubframe* Panel(Base::B_UI_MenuSubFrame* m, E e) {
    return m ? m->GetPanel(e) : Missing<UI_CPanelSubframe>(e);
  }
  template <class E>
  static UI_CToggleSubframe* Toggle(Base::B_UI_MenuSubFrame* m, E e) {
    return m ? m->GetToggle(e) : Missing<UI_CToggleSubframe>(e);
  }
  template <class W, class E>
  static W* Missing(E e) {
    Base::B_UI_MenuSubFrame::LogMissing(engine::EnumName(e));
    return nullptr;
  }
};
