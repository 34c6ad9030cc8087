#pragma once
// Visible UI elements: the Graphic base, images and rectangular masks.
#include "engine/core/component.hpp"
#include "engine/render/sprite.hpp"
#include "engine/ui/rect_transform.hpp"

namespace q {

// Something drawn in its RectTransform's rect. `color` is the authored colour; `tint` is set by
// the Selectable that uses this graphic as its target (its colour block), and the two multiply.
// With raycastTarget on, the element takes part in the UI ray cast (it blocks the pointer from
// what lies below and can receive presses); off, the pointer passes through it.
class Graphic : public Component {
 public:
  Color color{1, 1, 1, 1};
  bool raycastTarget = true;

  Q_CLONEABLE(Graphic)

  Color tint() const { return tint_; }
  void SetTint(Color c) { tint_ = c; }
  Color drawnColor() const { return color * tint_; }
  RectTransform* rectTransform() const { return gameObject().GetComponent<RectTransform>(); }

 private:
  Color tint_{1, 1, 1, 1};
};

// A sprite, or a plain rectangle of `color` when no sprite is set.
class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Filled };
  enum class FillOrigin { Left, Right };

  Sprite sprite;
  Type type = Type::Simple;
  float fillAmount = 1;  // Filled: the part of the width shown, 0..1
  FillOrigin fillOrigin = FillOrigin::Left;
  bool preserveAspect = false;        // Simple and Filled: the sprite keeps its shape, centred
  float pixelsPerUnitMultiplier = 1;  // Sliced: border size in canvas units per sprite pixel

  Q_CLONEABLE(Image)
};

// Cuts away everything of its children's drawing that lies outside its rect, and keeps the
// pointer from hitting children outside it. Masks nest.
class RectMask : public Component {
 public:
  Q_CLONEABLE(RectMask)
};

namespace ui {
// Whether the object cuts its children's drawing and hits at its rect (an enabled RectMask or
// ScrollText on it).
bool ClipsChildren(const GameObject& obj);
}  // namespace ui

}  // namespace q
