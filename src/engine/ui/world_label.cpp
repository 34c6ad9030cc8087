/*
 * Draws the Text of an object as a label in the world. DrawWorld lays the text out at the pixel
 * size the view gives and keeps the result in the mutable fields, so frames with the same text
 * version, size and boldness reuse it. WorldBounds needs no layout: its culling box follows from
 * heightInUnits alone. Without a Text, or with an empty one, there are neither bounds nor drawing.
 */
#include "engine/ui/world_label.hpp"

#include "engine/render/camera.hpp"
#include "engine/render/renderer2d.hpp"
#include "engine/text/rich_text.hpp"
#include "engine/ui/text.hpp"

namespace q {

bool WorldLabel::WorldBounds(Rect& out) const {
  const Text* t = gameObject().GetComponent<Text>();
  if (!t || t->text.empty()) return false;
  Vec2 p = transform().position().xy();
  // Names are short: a generous box is enough for culling.
  float w = heightInUnits * 10;
  // At the default 0.42 this is 4.2 units wide and 0.84 high, centred on the position.
  out = {p.x - w / 2, p.y - heightInUnits, w, heightInUnits * 2};
  return true;
}

void WorldLabel::DrawWorld(Renderer2D& r, const WorldView& view) const {
  const Text* t = gameObject().GetComponent<Text>();
  if (!t || t->text.empty() || opacity <= 0) return;
  float px = heightInUnits * view.unitPixels;
  // Too small to read, so layout and drawing are both skipped: at 0.42 units, below about 9.5
  // pixels per unit.
  if (px < 4) return;
  if (laidOut_ != t->text.version() || laidOutSize_ != px || laidOutBold_ != t->bold) {
    text::TextStyle style;
    style.size = px;
    style.bold = t->bold;
    Color c = t->color;
    style.color = {static_cast<std::uint8_t>(c.r * 255), static_cast<std::uint8_t>(c.g * 255),
                   static_cast<std::uint8_t>(c.b * 255), static_cast<std::uint8_t>(c.a * 255)};
    // A name is shown as typed, never as mark-up.
    std::string shown = t->richText ? t->text.str() : text::EscapeForMarkup(t->text);
    layout_ = text::LayoutRichText(shown, style, Text::Metrics(), {});
    laidOut_ = t->text.version();
    laidOutSize_ = px;
    laidOutBold_ = t->bold;
  }
  Vec2 p = transform().position().xy();
  // Both corners are the same point, so only the place of the result is used.
  ScreenRect at = view.ToScreen(p.x, p.y, p.x, p.y);
  float x = at.x - layout_.width / 2;
  float y = at.y - layout_.height / 2;
  // A dark band behind the name keeps it readable on any ground.
  r.FillRect({x - px * 0.3f, y - px * 0.05f, layout_.width + px * 0.6f, layout_.height + px * 0.1f},
             Color{outline.r, outline.g, outline.b, outline.a * 0.6f * opacity});
  r.DrawText(layout_, x, y, 1, opacity);
}

}  // namespace q
