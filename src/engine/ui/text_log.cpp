/*
 * Appends entries to the Text on the same object and records each one's size in bytes, so the
 * oldest can be cut off the front exactly. The sizes hold only while the text's version is the one
 * last seen; after an outside change, Resync starts over with the whole text as one entry.
 */
#include "engine/ui/text_log.hpp"

#include "engine/ui/text.hpp"

namespace q {

std::string TextLog::RepeatMark(int n) {
  return "（×" + std::to_string(n) + "）";
}

void TextLog::Resync(const Text& t) {
  sizes_.clear();
  if (!t.text.empty()) sizes_.push_back(t.text.size());
  last_.clear();
  repeats_ = 0;
}

void TextLog::Add(std::string_view entry) {
  Text* t = gameObject().GetComponent<Text>();
  if (!t || entry.empty()) return;
  if (t->text.version() != seen_) Resync(*t);
  if (foldRepeats && repeats_ > 0 && entry == last_) {
    // The first entry carries no mark, so the second copy only appends one; the third replaces
    // （×2） with （×3）.
    const std::size_t old = repeats_ > 1 ? RepeatMark(repeats_).size() : 0;
    const std::string mark = RepeatMark(++repeats_);
    t->text.resize(t->text.size() - old);
    t->text += mark;
    sizes_.back() += mark.size() - old;
  } else {
    t->text += entry;
    sizes_.push_back(entry.size());
    last_ = entry;
    repeats_ = 1;
  }
  while (capacity > 0 && sizes_.size() > capacity) {
    std::size_t bytes = sizes_.front();
    sizes_.pop_front();
    const std::string& s = t->text.str();
    // For "a" followed by "\nb", two bytes go instead of one, and the remaining entry's size drops
    // from 2 to 1 to match "b".
    if (!s.empty() && s.front() != '\n' && bytes < s.size() && s[bytes] == '\n') {
      ++bytes;
      --sizes_.front();
    }
    t->EraseFront(bytes);
  }
  seen_ = t->text.version();
}

}  // namespace q
