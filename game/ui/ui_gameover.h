#pragma once
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "game/ui/menu_sub_frame.h"

// The game-over menu: a success part (text and "next level" button) and a failure part
// (texts and retry button), of which exactly one is shown.
class UI_Gameover : public Base::B_UI_MenuSubFrame {
 public:
  engine::Ref<engine::SceneObject> SuccessUI;
  engine::Ref<engine::SceneObject> FailUI;


  void EnableOverUI(bool Success);

  static void Fields(engine::FieldList<UI_Gameover>& f) {
    MenuFields(f);
    f.Add("SuccessUI", &UI_Gameover::SuccessUI).Add("FailUI", &UI_Gameover::FailUI);
  }
};
