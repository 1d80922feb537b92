/*
 * Small builders and probes for the UI tests: they assemble canvases, menus and widget wrappers by
 * hand in a World, and record the log's error lines. FiveMenus builds on Canvas, Menu and Wrapper,
 * in that order, since a menu needs its canvas as parent and a wrapper needs its menu. The
 * builders return references or keep raw pointers to objects the World owns, so nothing obtained
 * here may be used after that World is gone. FiveMenus only wires the lists; strapping the manager
 * is left to the test.
 */
#pragma once
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/ui/gui_manager.h"
#include "game/ui/manager_main_frame.h"

namespace menutest {

// Collects the error lines of the log while it lives.
struct LogCapture {
  std::vector<std::string> errors;
  // Initialised before the constructor body runs, so it holds the flag as it was before logging is
  // switched on.
  bool wasEnabled = engine::Log::IsEnabled();
  LogCapture() {
    engine::Log::SetEnabled(true);
    // The sink keeps a pointer to this object, so a LogCapture must stay where it was constructed.
    engine::Log::SetSink([this](engine::LogLevel level, std::string_view m) {
      if (level == engine::LogLevel::Error) errors.emplace_back(m);
    });
  }
  ~LogCapture() {
    // Dropped first, because the sink would otherwise write into a destroyed vector. Only the
    // enabled flag gets its earlier state back; the sink ends up empty.
    engine::Log::SetSink({});
    engine::Log::SetEnabled(wasEnabled);
  }
};

inline engine::SceneObject& Canvas(engine::World& world) {
  auto& o = world.CreateObject("UI");
  o.AddComponent<engine::ui::RectTransform>();
  o.AddComponent<engine::ui::Canvas>();
  return o;
}

// A full-screen menu of class M under `parent`.
template <class M>
M& Menu(engine::World& world, engine::SceneObject& parent, Enum_MenuTypes type, std::string name = "Menu") {
  auto& o = world.CreateObject(std::move(name), &parent.transform());
  o.AddComponent<engine::ui::RectTransform>().Stretch();
  M& m = o.AddComponent<M>();
  m.MenuType = type;
  return m;
}

// A widget object under the menu with its wrapper W, listed in the menu.
template <class W>
W& Wrapper(engine::World& world, Base::B_UI_MenuSubFrame& menu, const std::string& enumName, bool list = true) {
  // The same string names the scene object and fills EnumName. With `list` false the widget is
  // still a child of the menu but is missing from SubComponents.
  auto& o = world.CreateObject(enumName, &menu.transform());
  o.AddComponent<engine::ui::RectTransform>();
  W& w = o.AddComponent<W>();
  w.EnumName = enumName;
  if (list) menu.SubComponents.emplace_back(&w);
  return w;
}

// The five menus of the game, each with the widgets the game's flow uses.
struct FiveMenus {
  engine::SceneObject* canvas;
  Base::B_UI_ManagerMainFrame* frame;
  UI_Main* main;
  UI_PlayerOverlay* overlay;
  UI_Paused* paused;
  UI_Gameover* gameOver;
  UI_Loading* loading;

  explicit FiveMenus(engine::World& world) {
    canvas = &Canvas(world);
    frame = &canvas->AddComponent<Base::B_UI_ManagerMainFrame>();
    main = &Menu<UI_Main>(world, *canvas, Enum_MenuTypes::Menu_Main, "Main");
    overlay = &Menu<UI_PlayerOverlay>(world, *canvas, Enum_MenuTypes::Menu_PlayerOverlay, "Overlay");
    paused = &Menu<UI_Paused>(world, *canvas, Enum_MenuTypes::Menu_Paused, "Paused");
    gameOver = &Menu<UI_Gameover>(world, *canvas, Enum_MenuTypes::Menu_GameOver, "GameOver");
    loading = &Menu<UI_Loading>(world, *canvas, Enum_MenuTypes::Menu_Loading, "Loading");
    // The explicit initializer_list type converts the five different menu pointers to their common
    // base, which a plain braced list could not deduce.
    for (Base::B_UI_MenuSubFrame* m : std::initializer_list<Base::B_UI_MenuSubFrame*>{main, overlay, paused, gameOver, loading})
      frame->Subframes.emplace_back(m);
    Wrapper<UI_CButtonTMProSubframe>(world, *main, "BTN_Start").gameObject().AddComponent<engine::ui::Button>();
    Wrapper<UI_CButtonTMProSubframe>(world, *gameOver, "BTN_Sucess").gameObject().AddComponent<engine::ui::Button>();
    Wrapper<UI_CButtonTMProSubframe>(world, *gameOver, "BTN_Fail").gameObject().AddComponent<engine::ui::Button>();
  }
};

// Position relative to the parent, so a menu's value does not depend on where its canvas stands.
inline glm::vec3 At(const engine::Component& c) { return c.transform().localPosition(); }

}  // namespace menutest
