#pragma once
#include "engine/ui/image.h"
#include "game/ui/components_subframe.h"

// The wrapper of an image.
class UI_CImageSubframe : public UI_TComponentsSubframe {
 public:
  engine::Ref<engine::ui::Image> ThisImage;  // from the scene, else the image on this object

  engine::Task<> SetupComponentSubframe(Base::B_UI_MenuSubFrame* Manager) override;
  engine::Task<> FlushData() override;
  // Sets the alpha, keeping red, green and blue.
  void ChangeAlpha(float f);

  static void Fields(engine::FieldList<UI_CImageSubframe>& f) {
    BaseFields(f);
    f.Add("ThisImage", &UI_CImageSubframe::ThisImage);
  }

 protected:
  void Awake() override;
};
