#pragma once
// Names and titles above figures that stand close: where the labels of two figures would cover
// each other, the figure farther from the local player has its labels faded, so the nearer one
// reads. The local player's own labels are never faded.
#include "engine/core/component.hpp"
#include "engine/services/wired.hpp"

namespace q {

class WorldLabel;

class NameLabelSpacing : public Component {
 public:
  Wired<GameObject*()> player{"NameLabelSpacing: the local player"};
  float fadedOpacity = 0.2f;

  // Where a label's band lies in the world, from its text (a wide character takes one height,
  // a narrow one a little over half).
  static Rect BandOf(const WorldLabel& label);

  void LateUpdate() override;
};

}  // namespace q
