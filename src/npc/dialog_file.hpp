#pragma once
// Dialogue files: UTF-8 text whose lines end in CR LF. The text is cut into pages at line feeds
// only, so every page but the last keeps its CR, and a file ending in a line end has a last,
// empty page. A page "A\r" means the NPC speaks next, "B\r" the player.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace q {

struct DialogFile {
  std::string path;  // inside the content data, for log lines
  std::string text;
};

namespace dialog {

inline constexpr std::string_view kNpcSpeaks = "A\r";
inline constexpr std::string_view kPlayerSpeaks = "B\r";

inline bool IsSpeakerMarker(std::string_view page) {
  return page == kNpcSpeaks || page == kPlayerSpeaks;
}

// The pages of a dialogue text: cut at every line feed, empty pieces kept.
std::vector<std::string> CutPages(std::string_view text);

// Why `text` cannot be a dialogue file, or "" when it can. A line feed without a CR before it
// is refused: the marker on such a line would lack its CR and be typed as text.
std::string Problem(std::string_view text);

// A dialogue file from its text; null with `error` set when Problem refuses it.
std::shared_ptr<const DialogFile> Read(std::string path, std::string_view text, std::string& error);

// Reads a dialogue file from the content data (e.g. "dialogs/shop_keeper.txt"); null, with an
// error in the log, when it is missing or refused.
std::shared_ptr<const DialogFile> Load(std::string_view path);

}  // namespace dialog
}  // namespace q
