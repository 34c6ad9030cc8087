/*
 * Edits a line of text held as code points and shows it through a text component. chars_ is the
 * working copy that caret_ indexes, and text_ is its UTF-8 form, which has to be re-encoded after
 * a change before Sync updates the placeholder, the shown text and the scroll offset. Activation
 * registers the field with the event system, which then feeds it through HandleKeyboard;
 * deactivation unregisters it. focused_ is switched before those calls, so a nested activation or
 * deactivation returns at once.
 */
#include "engine/ui/input_field.hpp"

#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/text/utf.hpp"
#include "engine/ui/event_system.hpp"

namespace q {

namespace {

bool IsControl(char32_t cp) {
  return cp < 0x20 || cp == 0x7F;
}

std::size_t Utf16Units(char32_t cp) {
  return cp > 0xFFFF ? 2 : 1;
}

std::size_t Utf16Units(const std::u32string& s) {
  std::size_t n = 0;
  for (char32_t cp : s) n += Utf16Units(cp);
  return n;
}

// Where an unfinished multi-byte character starts at the end of `s`, or s.size().
std::size_t IncompleteTail(std::string_view s) {
  // Three bytes back are enough, since a four-byte character is whole once its fourth has come.
  // For a text ending in E4 BD, BD is skipped, then E4 needs 3 bytes but only 2 are there, so the
  // result is size minus 2.
  for (std::size_t back = 1; back <= 3 && back <= s.size(); ++back) {
    auto b = static_cast<unsigned char>(s[s.size() - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    std::size_t need = (b >= 0xC2 && b <= 0xDF)   ? 2
                       : (b >= 0xE0 && b <= 0xEF) ? 3
                       : (b >= 0xF0 && b <= 0xF4) ? 4
                                                  : 0;
    return need > back ? s.size() - back : s.size();
  }
  return s.size();
}

double Now() {
  return Engine::HasCurrent() ? Engine::Current().time() : 0;
}

}  // namespace

void InputField::Assign(std::u32string chars, bool notify) {
  std::erase_if(chars, IsControl);
  if (characterLimit > 0) {
    std::size_t units = 0, keep = 0;
    for (; keep < chars.size(); ++keep) {
      units += Utf16Units(chars[keep]);
      // Everything from the first character that does not fit is cut: with a limit of 2, the
      // letter a, an emoji and b leave just a.
      if (units > static_cast<std::size_t>(characterLimit)) break;
    }
    chars.resize(keep);
  }
  // Compared after cleaning and cutting, so a value that reduces to the current text does not
  // notify.
  bool changed = chars != chars_;
  chars_ = std::move(chars);
  text_ = text::EncodeUtf8(chars_);
  caret_ = std::min(caret_, chars_.size());
  Sync();
  if (changed && notify) onValueChanged.Invoke(text_);
}

void InputField::SetText(std::string_view value) {
  Assign(text::DecodeUtf8(value), true);
}

void InputField::SetTextWithoutNotify(std::string_view value) {
  Assign(text::DecodeUtf8(value), false);
}

void InputField::SetCaretPosition(std::size_t codePoints) {
  caret_ = std::min(codePoints, chars_.size());
  // Restarting the blink shows the caret at once in its new place.
  blinkStart_ = Now();
}

std::string InputField::displayText() const {
  if (contentType == ContentType::Password)
    return text::EncodeUtf8(std::u32string(chars_.size(), asteriskChar));
  return text_;
}

bool InputField::caretVisible() const {
  if (!focused_) return false;
  if (caretBlinkRate <= 0) return true;
  double period = 1.0 / caretBlinkRate;
  // At the default rate of 0.85 the period is about 1.18 seconds, and the caret shows for the
  // first 0.59 of it.
  return std::fmod(Now() - blinkStart_, period) < period / 2;
}

void InputField::ActivateInputField() {
  if (focused_ || !IsInteractable()) return;
  focused_ = true;
  caret_ = chars_.size();
  pending_.clear();
  blinkStart_ = Now();
  if (EventSystem* es = EventSystem::current()) {
    es->SetSelected(this);
    // Selecting runs callbacks that may already have ended the focus; text input must not start
    // then.
    if (focused_) es->BeginEditing(*this);
  }
  Sync();
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  focused_ = false;
  pending_.clear();
  if (EventSystem* es = EventSystem::current()) es->EndEditing(*this);
  Sync();
  // Runs last, when the field is fully out of editing, so a listener may activate it again.
  onEndEdit.Invoke(text_);
}

void InputField::OnSelect() {
  ActivateInputField();
}

void InputField::OnDeselect() {
  DeactivateInputField();
}

void InputField::OnPointerDown(const PointerEvent& e) {
  Selectable::OnPointerDown(e);
  // Needed when the field is still selected but Return ended its editing: SetSelected then returns
  // early, and this call alone starts editing again.
  ActivateInputField();
}

void InputField::OnEnable() {
  Selectable::OnEnable();
  Sync();
}

void InputField::OnDisable() {
  if (focused_) {
    // Editing is ended by hand because DeactivateInputField would also run onEndEdit.
    focused_ = false;
    pending_.clear();
    if (EventSystem* es = EventSystem::current()) es->EndEditing(*this);
  }
  Selectable::OnDisable();
}

void InputField::LateUpdate() {
  if (focused_ && !IsInteractable()) DeactivateInputField();
  Selectable::LateUpdate();
  Sync();
}

void InputField::HandleKeyboard(const InputState& in) {
  if (!focused_) return;
  if (!IsInteractable()) {
    DeactivateInputField();
    return;
  }
  bool changed = false;
  // Bytes held back last time go in front of the new ones, and a character that is still
  // incomplete is held back again, so decoding gets no split character.
  std::string typed = pending_ + in.typedText;
  std::size_t whole = IncompleteTail(typed);
  pending_ = typed.substr(whole);
  typed.resize(whole);
  std::size_t units = Utf16Units(chars_);
  for (char32_t cp : text::DecodeUtf8(typed)) {
    if (IsControl(cp)) continue;
    // Skips only this character: with one unit left, an emoji is refused but a letter after it
    // still goes in.
    if (characterLimit > 0 && units + Utf16Units(cp) > static_cast<std::size_t>(characterLimit))
      continue;
    chars_.insert(chars_.begin() + static_cast<std::ptrdiff_t>(caret_), cp);
    ++caret_;
    units += Utf16Units(cp);
    changed = true;
  }
  // Keys apply after the typed text, so a Backspace in the same frame removes the character just
  // typed.
  if (in.GetKeyDown(Key::Backspace) && caret_ > 0) {
    chars_.erase(caret_ - 1, 1);
    --caret_;
    changed = true;
  }
  if (in.GetKeyDown(Key::Delete) && caret_ < chars_.size()) {
    chars_.erase(caret_, 1);
    changed = true;
  }
  std::size_t before = caret_;
  if (in.GetKeyDown(Key::Left) && caret_ > 0) --caret_;
  if (in.GetKeyDown(Key::Right) && caret_ < chars_.size()) ++caret_;
  if (in.GetKeyDown(Key::Home)) caret_ = 0;
  if (in.GetKeyDown(Key::End)) caret_ = chars_.size();
  if (changed || caret_ != before || !in.typedText.empty()) blinkStart_ = Now();
  if (changed) {
    text_ = text::EncodeUtf8(chars_);
    Sync();
    onValueChanged.Invoke(text_);
  }
  // Checked again because an onValueChanged listener may have ended editing. Coming last, Return
  // hands onEndEdit the text typed in this same frame.
  if (focused_ && (in.GetKeyDown(Key::Return) || in.GetKeyDown(Key::KeypadEnter)))
    DeactivateInputField();
}

void InputField::Sync() {
  if (GameObject* p = placeholder.get()) {
    bool show = chars_.empty();
    if (p->activeSelf() != show) p->SetActive(show);
  }
  Text* t = textComponent.get();
  if (!t) return;
  t->richText = false;
  std::string shown = displayText();
  if (t->text != shown) t->text = std::move(shown);
  // Keep the caret in view: a text wider than its rect slides left while the caret is at its end.
  t->contentOffset = {};
  if (focused_) {
    // Measured after the text is assigned, so the layout matches what is shown. If the caret ends
    // at 230 and the rect at 200, the content moves 30 to the left.
    if (auto caret = CaretRectUnscrolled()) {
      Rect r = t->rectTransform() ? t->rectTransform()->rect() : Rect{};
      float over = caret->x + caret->w - (r.x + r.w);
      if (over > 0) t->contentOffset.x = -over;
    }
  }
}

std::optional<Rect> InputField::CaretRectUnscrolled() {
  Text* t = textComponent.get();
  if (!t) return std::nullopt;
  const text::TextLayout& l = t->layout();
  Rect r = t->rectTransform() ? t->rectTransform()->rect() : Rect{};
  Vec2 origin = t->layoutOrigin();
  float lineH = t->fontSize * Text::Metrics().Line(t->bold).height() * t->lineSpacing;
  float x = 0, top = 0;
  if (l.lines.empty()) {
    // With no lines to measure, the caret follows the alignment, read as row times 3 plus column:
    // 5 gives row 1 and column 2, the right edge at middle height.
    int col = static_cast<int>(t->alignment) % 3, row = static_cast<int>(t->alignment) / 3;
    x = r.x + r.w * 0.5f * static_cast<float>(col);
    // In the middle row, a rect 40 high with a line of 20 puts the top at 30, leaving 10 above and
    // below.
    top = row == 0 ? r.y + r.h : row == 1 ? r.y + (r.h + lineH) / 2 : r.y + lineH;
  } else {
    const text::TextLine& line = l.lines.front();
    std::size_t k = std::min(caret_, l.glyphs.size());
    // The caret stands at the left edge of the glyph it precedes, or after the last glyph's
    // advance when it is at the end.
    float gx = k < l.glyphs.size() ? l.glyphs[k].x
               : k > 0             ? l.glyphs[k - 1].x + l.glyphs[k - 1].advance
                                   : line.x;
    x = origin.x + gx;
    top = origin.y - line.y;
    lineH = line.height;
  }
  return Rect{x - caretWidth / 2, top - lineH, caretWidth, lineH};
}

std::optional<Rect> InputField::CaretRect() {
  auto r = CaretRectUnscrolled();
  // The offset is added only here; Sync derives that offset from the unscrolled rect, so it must
  // not already be included there.
  if (r && textComponent) {
    r->x += textComponent->contentOffset.x;
    r->y += textComponent->contentOffset.y;
  }
  return r;
}

}  // namespace q
