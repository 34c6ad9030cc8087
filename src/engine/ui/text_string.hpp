#pragma once
// The string of a Text: reads as a std::string, and counts its changes and where they begin, so
// that the Text knows whether its layout is current without comparing the whole string, and
// lays out again only from the first byte that changed (appending to a feed lays out the new
// line alone). Setting the same value again is no change.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace q {

class TextString {
 public:
  static constexpr std::size_t npos = std::string::npos;

  TextString() : version_(NextVersion()) {}
  explicit TextString(std::string_view s) : s_(s), version_(NextVersion()) {}
  // A copy is another string: its changes are counted apart.
  TextString(const TextString& o) : s_(o.s_), version_(NextVersion()) {}
  TextString& operator=(const TextString& o) { return Assign(o.s_); }
  TextString& operator=(std::string_view s) { return Assign(s); }
  TextString& operator=(const char* s) { return Assign(s); }
  TextString& operator=(const std::string& s) { return Assign(s); }

  TextString& operator+=(std::string_view s) { return append(s); }
  TextString& operator+=(const std::string& s) { return append(s); }
  TextString& operator+=(const char* s) { return append(s); }
  TextString& operator+=(char c) { return append(std::string_view(&c, 1)); }
  TextString& append(std::string_view s) {
    if (s.empty()) return *this;
    s_.append(s);
    Changed(npos);
    return *this;
  }
  void push_back(char c) { append(std::string_view(&c, 1)); }
  void pop_back() { erase(s_.size() - 1, 1); }
  void clear() { Assign({}); }
  void erase(std::size_t pos, std::size_t n = npos) {
    if (pos >= s_.size() || n == 0) return;
    s_.erase(pos, n);
    Changed(pos);
  }
  void resize(std::size_t n, char c = '\0') {
    if (n == s_.size()) return;
    const std::size_t from = std::min(n, s_.size());
    s_.resize(n, c);
    Changed(from);
  }

  const std::string& str() const { return s_; }
  operator const std::string&() const { return s_; }
  operator std::string_view() const { return s_; }
  bool empty() const { return s_.empty(); }
  std::size_t size() const { return s_.size(); }
  std::size_t length() const { return s_.size(); }
  const char* c_str() const { return s_.c_str(); }
  const char* data() const { return s_.data(); }
  char front() const { return s_.front(); }
  char back() const { return s_.back(); }
  char operator[](std::size_t i) const { return s_[i]; }
  std::string::const_iterator begin() const { return s_.begin(); }
  std::string::const_iterator end() const { return s_.end(); }
  template <class... A>
  std::size_t find(A&&... a) const {
    return s_.find(std::forward<A>(a)...);
  }
  template <class... A>
  std::size_t rfind(A&&... a) const {
    return s_.rfind(std::forward<A>(a)...);
  }
  std::string substr(std::size_t pos = 0, std::size_t n = npos) const { return s_.substr(pos, n); }
  bool starts_with(std::string_view s) const { return s_.starts_with(s); }
  bool ends_with(std::string_view s) const { return s_.ends_with(s); }

  // Changes so far: a number that moves with every change and no other string shares.
  std::uint64_t version() const { return version_; }
  // How many bytes from the start are as they were at the last MarkSeen.
  std::size_t unchangedPrefix() const { return unchanged_; }
  void MarkSeen() { unchanged_ = s_.size(); }

  friend bool operator==(const TextString& a, const TextString& b) { return a.s_ == b.s_; }
  friend bool operator==(const TextString& a, std::string_view b) { return a.s_ == b; }
  friend std::string operator+(const TextString& a, std::string_view b) {
    std::string out = a.s_;
    out += b;
    return out;
  }
  friend std::string operator+(std::string_view a, const TextString& b) {
    std::string out(a);
    out += b.s_;
    return out;
  }
  friend std::string operator+(const TextString& a, const TextString& b) { return a.s_ + b.s_; }
  friend std::ostream& operator<<(std::ostream& out, const TextString& s) { return out << s.s_; }

 private:
  static std::uint64_t NextVersion();
  TextString& Assign(std::string_view s) {
    const std::size_t most = std::min(s.size(), s_.size());
    const auto same = static_cast<std::size_t>(
        std::mismatch(s.begin(), s.begin() + most, s_.begin()).first - s.begin());
    if (same == s.size() && same == s_.size()) return *this;
    s_.assign(s);
    Changed(same);
    return *this;
  }
  void Changed(std::size_t from) {
    version_ = NextVersion();
    if (from < unchanged_) unchanged_ = from;
  }

  std::string s_;
  std::uint64_t version_;
  std::size_t unchanged_ = 0;
};

}  // namespace q
