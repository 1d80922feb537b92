#pragma once
#include <string>

#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "game/ui/menu_sub_frame.h"

struct LevelResults;

// The game-over menu: a success part (text and "next level" button) and a failure part
// (texts and retry button), of which exactly one is shown. The success part also shows
// the level's results: one to three stars, the score (with the bonus stretch's
// multiplier under it), the followers gathered and the best score of that level.
class UI_Gameover : public Base::B_UI_MenuSubFrame {
 public:
  engine::Ref<engine::SceneObject> SuccessUI;
  engine::Ref<engine::SceneObject> FailUI;


  void EnableOverUI(bool Success);
  void ShowResults(const LevelResults& results);

  // "★★☆" for two stars of three.
  static std::string StarsText(int stars);
  // "94 x3 BONUS" under a score multiplied on the bonus stretch; empty without one.
  static std::string BonusText(const LevelResults& results);

  static void Fields(engine::FieldList<UI_Gameover>& f) {
    MenuFields(f);
    f.Add("SuccessUI", &UI_Gameover::SuccessUI).Add("FailUI", &UI_Gameover::FailUI);
  }
};
