/*
 * Checks a dialogue text and cuts it into the pages the dialogue window types. Load fetches the
 * asset and passes it to Read, which asks Problem and builds the DialogFile; CutPages is called
 * separately and checks nothing itself.
 */
#include "npc/dialog_file.hpp"

#include "engine/services/log.hpp"
#include "engine/services/storage.hpp"
#include "engine/text/utf.hpp"

namespace q::dialog {

// "A\r\nHi\r\n" gives the three pages "A\r", "Hi\r" and ""; an empty text gives one empty page, so
// the result is never empty.
std::vector<std::string> CutPages(std::string_view text) {
  std::vector<std::string> pages;
  std::size_t start = 0;
  for (;;) {
    const std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      pages.emplace_back(text.substr(start));
      return pages;
    }
    pages.emplace_back(text.substr(start, lf - start));
    start = lf + 1;
  }
}

std::string Problem(std::string_view text) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    // The test for i == 0 keeps text[i - 1] in range when the text starts with a line feed.
    if (i == 0 || text[i - 1] != '\r')
      return "line " + std::to_string(line) + " ends in a bare line feed; lines end in CR LF";
    ++line;
  }
  // Text that does not come back byte for byte from decoding and encoding is refused.
  if (text::EncodeUtf8(text::DecodeUtf8(text)) != text) return "the text is not valid UTF-8";
  return {};
}

std::shared_ptr<const DialogFile> Read(std::string path, std::string_view text,
                                       std::string& error) {
  error = Problem(text);
  if (!error.empty()) return nullptr;
  return std::make_shared<const DialogFile>(DialogFile{std::move(path), std::string(text)});
}

std::shared_ptr<const DialogFile> Load(std::string_view path) {
  const auto text = Storage::LoadTextAsset(path);
  if (!text) {
    Log::Error("the dialogue file " + std::string(path) + " is missing");
    return nullptr;
  }
  std::string error;
  auto file = Read(std::string(path), *text, error);
  if (!file) Log::Error("the dialogue file " + std::string(path) + " is refused: " + error);
  return file;
}

}  // namespace q::dialog
