#pragma once
// The game's look for UI built in code: lacquer and paper panels, red, jade and dark buttons,
// framed input fields, prompt bars, all from the sprite catalogue.
#include <functional>
#include <string>

#include "engine/ui/builder.hpp"
#include "engine/ui/ui.hpp"

namespace q::scenes::style {

inline const Color kGold = Color::Bytes(238, 205, 120);
inline const Color kInk = Color::Bytes(52, 38, 28);
inline const Color kPaperText = Color::Bytes(70, 48, 30);
inline const Color kLight = Color::Bytes(245, 236, 215);
inline const Color kDim = Color::Bytes(8, 10, 16, 170);

enum class ButtonKind { Red, Jade, Dark };

// A root canvas on which the whole 1920×1080 layout fits on every screen shape: a wider screen
// (a phone held sideways) gets more room at the sides, a squarer one (4:3) more at the top and
// bottom, neither ever less.
GameObject& Canvas(std::string name, int sortingOrder);
// A dark lacquer panel with a gold rim (catches the pointer).
Image& LacquerPanel(GameObject& parent, std::string name, const ui::Place& place);
// A paper panel for dialogs.
Image& PaperPanel(GameObject& parent, std::string name, const ui::Place& place);
// A full-screen dimming layer that blocks the pointer.
Image& Dimmer(GameObject& parent, std::string name, Color color = kDim);
Button& StyledButton(GameObject& parent, std::string name, const ui::Place& place,
                     std::string label, std::function<void()> onClick,
                     ButtonKind kind = ButtonKind::Red, float fontSize = 40);
InputField& StyledInput(GameObject& parent, std::string name, const ui::Place& place,
                        std::string placeholder,
                        InputField::ContentType type = InputField::ContentType::Standard);
// A prompt text on a dark bar; the bar and the text are one object, so hiding the text hides
// the bar with it.
Text& PromptBar(GameObject& parent, std::string name, const ui::Place& place, std::string text);
// A full-screen loading panel (hidden) with a heading and the bar "LoadingSlider".
Slider& LoadingPanel(GameObject& parent, std::string heading);
// A hidden exit confirmation: "ExitPanel/Box" with "Question", "ExitConfirm" and "ExitCancel".
GameObject& ExitPanel(GameObject& parent, std::string question, std::function<void()> onConfirm,
                      std::function<void()> onCancel);
// A round icon button on the game's button background (the HUD's menu, map and feed buttons).
Button& IconButton(GameObject& parent, std::string name, const ui::Place& place, const char* icon,
                   std::function<void()> onClick);
// A heading in gold.
Text& Heading(GameObject& parent, std::string name, const ui::Place& place, std::string text,
              float size = 52);

}  // namespace q::scenes::style
