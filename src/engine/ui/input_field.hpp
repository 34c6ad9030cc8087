#pragma once
// A single-line text entry that takes Chinese text from the platform's text input.
#include <optional>
#include <string>
#include <string_view>

#include "engine/input/input.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text.hpp"

namespace q {

// A press on the field starts editing: the event system starts the platform's text input, the
// caret blinks, typed text (InputState::typedText, UTF-8, in pieces of any size) is inserted at
// the caret, Backspace and Delete remove one code point, Left/Right/Home/End move the caret.
// Return or keypad Enter, a press anywhere else, or becoming non-interactable ends editing and
// runs onEndEdit; hiding or disabling the field ends it without onEndEdit.
//
// The text is one line: line feeds and other control characters are dropped, from typing and
// from SetText alike. characterLimit counts UTF-16 code units (a character outside the BMP, like
// most emoji, counts two and is refused whole when only one unit is left); 0 means no limit.
// The text is shown in textComponent with rich text off, so typed mark-up shows as typed; a
// Password field shows one asterisk per code point. The placeholder object is shown while the
// text is empty.
class InputField : public Selectable {
 public:
  enum class ContentType { Standard, Password };

  Ref<Text> textComponent;
  Ref<GameObject> placeholder;
  ContentType contentType = ContentType::Standard;
  int characterLimit = 0;
  char32_t asteriskChar = U'*';
  float caretBlinkRate = 0.85f;  // blinks per second
  float caretWidth = 2;          // canvas units
  Color caretColor = Color::Bytes(50, 50, 50);
  UiEvent<const std::string&> onValueChanged;
  UiEvent<const std::string&> onEndEdit;

  Q_CLONEABLE(InputField)

  const std::string& text() const { return text_; }
  // Replaces the text (cleaned and cut to the limit); runs onValueChanged when it changed.
  void SetText(std::string_view value);
  void SetTextWithoutNotify(std::string_view value);

  bool isFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();  // ends editing and runs onEndEdit

  std::size_t caretPosition() const { return caret_; }  // in code points
  void SetCaretPosition(std::size_t codePoints);
  // What textComponent shows.
  std::string displayText() const;
  // Editing, and in the visible half of the blink.
  bool caretVisible() const;
  // The caret in textComponent's local space, or nullopt without a text component.
  std::optional<Rect> CaretRect();

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  void OnPointerDown(const PointerEvent& e) override;

  // Applies typed text and editing keys; called by the event system for the field it edits.
  void HandleKeyboard(const InputState& in);

 protected:
  void OnSelect() override;
  void OnDeselect() override;

 private:
  void Assign(std::u32string chars, bool notify);
  void Sync();
  std::optional<Rect> CaretRectUnscrolled();

  std::u32string chars_;
  std::string text_;
  std::size_t caret_ = 0;
  std::string pending_;  // the start of a character whose remaining bytes have not come yet
  bool focused_ = false;
  double blinkStart_ = 0;
};

}  // namespace q
