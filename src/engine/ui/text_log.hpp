#pragma once
// Keeps the Text beside it as a log (a feed): Add appends an entry, usually a line break and a
// line. Past `capacity` entries the oldest go from the front, so the log's memory and layout
// stay bounded; with foldRepeats an entry equal to the one before it is not added again but
// counted at the end of that one: "…（×3）". The Text lays out only what changed.
//
// Text put into the view by other means counts as one entry, the oldest. When the text does not
// start with a line break, the oldest entry goes together with the line break after it, so the
// view never starts with an empty line it did not have.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "engine/core/component.hpp"

namespace q {

class Text;

class TextLog : public Component {
 public:
  std::size_t capacity = 0;  // entries kept; 0: every one
  bool foldRepeats = false;

  Q_CLONEABLE(TextLog)

  void Add(std::string_view entry);
  std::size_t entryCount() const { return sizes_.size(); }
  // "（×n）", what a folded entry ends with.
  static std::string RepeatMark(int n);

 private:
  void Resync(const Text& t);

  std::deque<std::size_t> sizes_;  // bytes of each entry in the text, oldest first
  std::string last_;               // the newest entry as it was added
  int repeats_ = 0;                // how often it came in a row
  std::uint64_t seen_ = 0;         // the text's version after the last Add
};

}  // namespace q
