#pragma once
// The root of a UI tree: a surface of reference units scaled to the screen.
#include <vector>

#include "engine/core/component.hpp"

namespace q {

// Everything below a Canvas is laid out in reference units (1920×1080 by default) and scaled to
// the screen by one factor that weighs the width and height ratios equally (in logarithms), so a
// 1280×720 window shows the canvas at 2/3 and a 2400×1080 phone at about 1.12. The canvas rect
// is the screen size divided by that factor, with its origin at the lower-left corner.
//
// Canvases are drawn and hit in the order of sortingOrder, then of the scene hierarchy; a higher
// order is on top. A Canvas below another Canvas is laid out as an ordinary element of the outer
// one and sorts with it.
class Canvas : public Component {
 public:
  Vec2 referenceResolution{1920, 1080};
  float matchWidthOrHeight = 0.5f;  // 0: width decides, 1: height decides
  // The whole reference rect fits on every screen: the smaller of the width and height ratios
  // decides, so the canvas is never narrower nor lower than the reference (matchWidthOrHeight
  // is then not used).
  bool expand = false;
  int sortingOrder = 0;

  Q_CLONEABLE(Canvas)

  // Screen pixels per canvas unit: the screen's fit times the player's UI scale.
  float scaleFactor() const;
  // The screen's fit alone (expand or matchWidthOrHeight), without the player's scale.
  float fitFactor() const;
  // The player's UI scale for every canvas (1: as laid out).
  static void SetPlayerScale(float scale);
  static float PlayerScale();
  static float ScaleFactorFor(Vec2 screen, Vec2 reference, float match);
  // The canvas rect's size in reference units.
  Vec2 size() const;
  // True when no ancestor carries a Canvas.
  bool isRootCanvas() const;

  // The screen the UI is laid out for: the engine's input state (its screen size), or the
  // reference resolution when no engine runs.
  static Vec2 ScreenSize();
  // Active, enabled root canvases in drawing order (the last one is on top).
  static std::vector<Canvas*> ActiveCanvases();

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace q
