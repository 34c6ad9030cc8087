/*
 * Walks each active canvas tree depth first and turns rects into draw calls. Draw reads the screen
 * height first, because the conversion from canvas to renderer coordinates flips y against it.
 * DrawObject gets a frame already worked out for its object, draws the images and texts on it,
 * then recurses with a frame derived for each child. The image and text helpers do no clipping
 * themselves and rely on the clip pushed around them.
 */
#include "engine/ui/ui_renderer.hpp"

#include <algorithm>
#include <cmath>

#include "engine/ui/canvas.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scroll_text.hpp"
#include "engine/ui/text.hpp"

namespace q {

namespace {

// The sprite's shape fitted inside `dst`, centred.
ScreenRect FitAspect(const ScreenRect& dst, const Sprite& s) {
  // An empty sprite or target has no usable ratio, and returning here keeps the divisions below
  // away from zero.
  if (s.rect.w <= 0 || s.rect.h <= 0 || dst.w <= 0 || dst.h <= 0) return dst;
  float aspect = s.rect.w / s.rect.h;
  ScreenRect out = dst;
  // A target wider than the sprite's shape is narrowed, otherwise its height is cut: a square
  // sprite in a 200 by 100 target becomes 100 by 100, moved right by 50.
  if (dst.w / dst.h > aspect) {
    out.w = dst.h * aspect;
    out.x = dst.x + (dst.w - out.w) / 2;
  } else {
    out.h = dst.w / aspect;
    out.y = dst.y + (dst.h - out.h) / 2;
  }
  return out;
}

void DrawImage(Renderer2D& r, const Image& img, const ScreenRect& dst, float scale, bool flipX) {
  Color c = img.drawnColor();
  if (c.a <= 0 || dst.w <= 0 || dst.h <= 0) return;
  switch (img.type) {
    case Image::Type::Simple:
      if (img.sprite.valid())
        r.DrawSprite(img.sprite, img.preserveAspect ? FitAspect(dst, img.sprite) : dst, c, flipX);
      else
        r.FillRect(dst, c);
      return;
    case Image::Type::Sliced:
      if (img.sprite.valid())
        r.DrawSliced(img.sprite, dst, c, scale * img.pixelsPerUnitMultiplier);
      else
        r.FillRect(dst, c);
      return;
    case Image::Type::Filled: {
      float amount = std::clamp(img.fillAmount, 0.f, 1.f);
      // The negated test drops a NaN amount along with zero.
      if (!(amount > 0)) return;
      ScreenRect box = img.sprite.valid() && img.preserveAspect ? FitAspect(dst, img.sprite) : dst;
      // Mirroring swaps the side the fill grows from. A left origin under flipX with amount 0.25,
      // in a box 100 wide at x 0, gives a part 25 wide at x 75.
      bool fromRight = (img.fillOrigin == Image::FillOrigin::Right) != flipX;
      ScreenRect part = box;
      part.w = box.w * amount;
      if (fromRight) part.x = box.x + box.w - part.w;
      if (!img.sprite.valid()) {
        r.FillRect(part, c);
        return;
      }
      Sprite cut = img.sprite;
      cut.rect.w = img.sprite.rect.w * amount;
      // The cut follows fillOrigin alone, since DrawSprite is given flipX for the mirroring;
      // testing fromRight here would pick the wrong end of the sprite.
      if (img.fillOrigin == Image::FillOrigin::Right)
        cut.rect.x = img.sprite.rect.x + img.sprite.rect.w - cut.rect.w;
      r.DrawSprite(cut, part, c, flipX);
      return;
    }
  }
}

void DrawLayout(Renderer2D& r, const text::TextLayout& layout, const UiFrame& frame, Vec2 origin,
                float scale, float screenHeight) {
  if (layout.lines.empty()) return;
  Vec2 canvas = frame.ToCanvas(origin);
  float s = scale * std::abs(frame.scale.y);
  r.DrawText(layout, canvas.x * scale, screenHeight - canvas.y * scale, s, 1);
}

void DrawText(Renderer2D& r, GameObject& obj, Text& t, const UiFrame& frame, float scale,
              float screenHeight) {
  if (t.drawnColor().a <= 0) return;
  Vec2 origin = t.layoutOrigin() + t.contentOffset;
  const text::TextLayout* part = nullptr;
  auto* scroll = obj.GetComponent<ScrollText>();
  // A disabled ScrollText counts as none, and the text falls back to its own drawn lines.
  if (scroll && scroll->enabled()) {
    auto [first, last] = scroll->visibleLines();
    origin.y += scroll->drawShift();
    part = &t.LinesLayout(first, last);
  } else {
    auto [first, last] = t.drawnLines();
    part = &t.LinesLayout(first, last);
  }
  DrawLayout(r, *part, frame, origin, scale, screenHeight);
}

}  // namespace

void UiRenderer::Draw(Renderer2D& r) {
  screenHeight_ = Canvas::ScreenSize().y;
  for (Canvas* canvas : Canvas::ActiveCanvases()) {
    DrawObject(r, canvas->gameObject(), ui::CanvasFrame(*canvas), canvas->scaleFactor());
  }
}

void UiRenderer::DrawObject(Renderer2D& r, GameObject& obj, const UiFrame& frame, float scale) {
  ScreenRect dst =
      ui::ScreenToRenderer(ui::CanvasToScreen(frame.CanvasRect(), scale), screenHeight_);
  bool clip = ui::ClipsChildren(obj);
  if (clip) r.PushClip(dst);  // nested clips intersect
  bool flipX = frame.scale.x < 0;
  for (std::size_t i = 0; i < obj.components().size(); ++i) {
    Component* c = obj.components()[i].get();
    if (!c->isActiveAndEnabled()) continue;
    if (auto* img = dynamic_cast<Image*>(c))
      DrawImage(r, *img, dst, scale * std::abs(frame.scale.y), flipX);
    else if (auto* t = dynamic_cast<Text*>(c))
      DrawText(r, obj, *t, frame, scale, screenHeight_);
  }
  for (std::size_t i = 0; i < obj.children().size(); ++i) {
    GameObject& child = *obj.children()[i];
    if (!child.activeSelf()) continue;
    DrawObject(r, child, ui::ChildFrame(frame, child), scale);
  }
  // The caret comes after the children and before PopClip, so it lies over them and stays inside a
  // clip this object pushed.
  if (auto* field = obj.GetComponent<InputField>(); field && field->caretVisible()) {
    Text* t = field->textComponent.get();
    if (auto caret = field->CaretRect(); caret && t && t->gameObject().activeInHierarchy()) {
      // The caret rect is local to the text object, so that object's origin and scale are reused
      // with the caret as the rect.
      UiFrame tf = ui::FrameOf(t->gameObject());
      Rect local = *caret;
      UiFrame cf{tf.origin, tf.scale, local};
      r.FillRect(ui::ScreenToRenderer(ui::CanvasToScreen(cf.CanvasRect(), scale), screenHeight_),
                 field->caretColor);
    }
  }
  if (clip) r.PopClip();
}

}  // namespace q
