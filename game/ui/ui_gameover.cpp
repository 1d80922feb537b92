#include "game/ui/ui_gameover.h"

#include "game/ui/components_subframe.h"

BEELINE_COMPONENT(UI_Gameover, "UI_Gameover");

void UI_Gameover::EnableOverUI(bool Success) {
  if (SuccessUI) SuccessUI->SetActive(Success);
  if (FailUI) FailUI->SetActive(!Success);
}
