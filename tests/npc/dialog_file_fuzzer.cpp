// Feeds arbitrary bytes to the dialogue-file reader. Whatever it accepts is cut into pages that
// rebuild the text; every page's typewriter steps are whole characters, one step per UTF-16
// unit; and a conversation over an accepted file shows each page once and then closes, however
// its markers lie.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/engine.hpp"
#include "engine/services/log.hpp"
#include "engine/text/utf.hpp"
#include "engine/ui/ui.hpp"
#include "npc/dialog_file.hpp"
#include "npc/dialog_system.hpp"
#include "npc/dialog_target_info.hpp"
#include "npc/typewriter.hpp"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckSteps(std::string_view page) {
  const auto steps = q::dialog::TypewriterSteps(page);
  const bool cr = !page.empty() && page.back() == '\r';
  const std::string_view typed = cr ? page.substr(0, page.size() - 1) : page;
  std::string joined;
  for (const auto& s : steps) {
    if (!s.empty()) {
      std::size_t pos = 0;
      q::text::NextCodePoint(s, pos);
      Check(pos == s.size());  // one whole character
    }
    joined += s;
  }
  Check(joined == q::text::EncodeUtf8(q::text::DecodeUtf8(typed)));
  Check(steps.size() == q::text::Utf16Length(typed));
}

// Continues whenever the page is complete; the window must close after the last page.
void Converse(const std::shared_ptr<const q::DialogFile>& file, std::size_t pageCount) {
  q::Engine engine({.fixedStep = 1.0 / 60});
  auto& target = engine.CreateObject("DialogTargetInfo").AddComponent<q::DialogTargetInfo>();
  target.dialogFile = file;
  q::GameObject& window = engine.CreateObject("DialogUI");
  window.SetActive(false);
  q::Text& label = q::ui::MakeText(window, "Text", q::ui::Place::Fill(), "");
  auto& dialog = window.AddComponent<q::DialogSystem>();
  dialog.textLabel = &label;
  dialog.textSpeed = 0;
  window.SetActive(true);
  std::size_t presses = 0;
  while (window.activeSelf()) {
    for (int frames = 0; !dialog.pageComplete(); ++frames) {
      Check(frames <= 4 * 1024);
      engine.RunFrame();
    }
    Check(dialog.index >= 0 && static_cast<std::size_t>(dialog.index) <= pageCount);
    dialog.CloseDialog();
    Check(++presses <= pageCount + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (q::Log::SetQuiet(true), true);
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto pages = q::dialog::CutPages(text);
  std::string joined;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    joined += (i ? "\n" : "") + pages[i];
    CheckSteps(pages[i]);
  }
  Check(joined == text);

  std::string error;
  const auto file = q::dialog::Read("fuzz.txt", text, error);
  Check(!file == !error.empty());
  if (!file) return 0;
  for (const auto& page : pages) Check(page.find('\n') == std::string::npos);
  if (size <= 2048) Converse(file, pages.size());
  return 0;
}
