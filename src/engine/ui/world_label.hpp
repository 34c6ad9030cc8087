#pragma once
// A text standing in the world (a name above a figure): the Text on the same object, drawn
// centred above the object's position, at a size that follows the camera's zoom.
#include <cstdint>

#include "engine/render/world_drawable.hpp"
#include "engine/text/text_layout.hpp"

namespace q {

class WorldLabel : public WorldDrawable {
 public:
  Q_CLONEABLE(WorldLabel)
  float heightInUnits = 0.42f;  // the text's size in world units
  Color outline = Color::Bytes(10, 10, 14, 200);
  float opacity = 1;  // the whole label, its band included (a label faded behind another)

  bool WorldBounds(Rect& out) const override;
  void DrawWorld(Renderer2D& r, const WorldView& view) const override;

 private:
  mutable text::TextLayout layout_;
  mutable std::uint64_t laidOut_ = 0;  // the text's version
  mutable float laidOutSize_ = 0;
  mutable bool laidOutBold_ = false;
};

}  // namespace q
