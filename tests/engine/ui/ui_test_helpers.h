/*
 * Builds small UI scenes in a World for tests and clicks them by screen position. MakeCanvas makes
 * the root, MakeRect and MakeButton hang objects under a parent, and CenterOf yields the point to
 * hand to Click. The helpers return references and own nothing.
 */
#pragma once
#include <string>

#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace uitest {

inline engine::SceneObject& MakeCanvas(engine::World& world) {
  auto& o = world.CreateObject("Canvas");
  o.AddComponent<engine::ui::RectTransform>();
  o.AddComponent<engine::ui::Canvas>();
  return o;
}

// A centred rectangle of `size` at anchored position `at`.
inline engine::SceneObject& MakeRect(engine::World& world, engine::SceneObject& parent, std::string name,
                                     glm::vec2 at, glm::vec2 size) {
  auto& o = world.CreateObject(std::move(name), &parent.transform());
  auto& rt = o.AddComponent<engine::ui::RectTransform>();
  rt.SizeDelta = size;
  o.transform().SetLocalPosition({at.x, at.y, 0});
  return o;
}

inline engine::ui::Button& MakeButton(engine::World& world, engine::SceneObject& parent, std::string name,
                                      glm::vec2 at, glm::vec2 size) {
  auto& o = MakeRect(world, parent, std::move(name), at, size);
  o.AddComponent<engine::ui::Image>();
  return o.AddComponent<engine::ui::Button>();
}

// Both pointer events come before the single Tick, so a press at one point and a release at
// another fall in the same frame.
inline void Click(engine::World& world, glm::vec2 down, glm::vec2 up) {
  auto& ui = world.System<engine::ui::UISystem>();
  ui.PointerDown(down.x, down.y);
  ui.PointerUp(up.x, up.y);
  world.Tick(0.016f);
}

inline glm::vec2 CenterOf(engine::World& world, const engine::SceneObject& o) {
  return world.System<engine::ui::UISystem>().ScreenRectOf(o)->center();
}

}  // namespace uitest
