#pragma once
// One of the four on-screen direction buttons, recognised by its object's name.
#include "engine/core/component.hpp"
#include "engine/ui/pointer_event.hpp"

namespace q {

class Image;

// Writes the direction input of UIManager: the pressed button's vector and the released flag.
// The input itself lives in UIManager; a button keeps only its colour.
class MovingButton : public Component, public PointerHandler {
 public:
  Q_CLONEABLE(MovingButton)

  Ref<Image> btnImg;

  static constexpr Color kPressedColor{1, 1, 1, 200 / 255.f};
  static constexpr Color kReleasedColor{1, 1, 1, 120 / 255.f};

  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
};

}  // namespace q
