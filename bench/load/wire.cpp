/*
 * Builds and parses the text that travels over the game link and the relay. On the link, requests
 * are line-separated fields that packet prefixes with a length, and PacketReader undoes that
 * framing on the receiving side before fields_of splits a body. On the relay, position_report
 * writes a datagram, while records_of and position_hundredths take incoming ones apart. The
 * parsers that return string views copy nothing, so the parsed bytes must outlive the result.
 */
#include "wire.hpp"

#include <charconv>
#include <cstdint>

namespace quendrith::load {
namespace {

constexpr std::size_t kMaxBody = 1 << 20;

// Joins the fields with line feeds, as in "0\n1\nname\npassword" for a login. Arguments go in as
// they are, so a line feed inside one would shift the fields after it.
std::string request(std::string_view kind, std::initializer_list<std::string_view> args) {
  std::string body = "0\n";
  body += kind;
  for (auto arg : args) {
    body += '\n';
    body += arg;
  }
  return body;
}

// The sign is written first because dividing would lose it for small values: -5 has whole part 0
// but must give "-0.05".
void append_fixed2(std::string& out, long long hundredths) {
  if (hundredths < 0) {
    out += '-';
    hundredths = -hundredths;
  }
  out += std::to_string(hundredths / 100);
  out += '.';
  out += static_cast<char>('0' + hundredths % 100 / 10);
  out += static_cast<char>('0' + hundredths % 10);
}

// "-12.5" or "3.25" or "7" to hundredths; false for anything else.
bool hundredths_of(std::string_view text, long long& out) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // The sign is kept apart from the whole part, since "-0.5" parses to 0 units and would otherwise
  // come out as +50.
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  const auto dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? "" : text.substr(dot + 1);
  if (whole.empty() || fraction.size() > 2) return false;
  long long units = 0;
  auto [end, error] = std::from_chars(whole.data(), whole.data() + whole.size(), units);
  // from_chars stops at the first character it can't use, so the end must be checked too, or "12a"
  // would pass as 12.
  if (error != std::errc() || end != whole.data() + whole.size()) return false;
  long long cents = 0;
  for (std::size_t i = 0; i < 2; ++i) {
    // A missing decimal counts as zero, so "12.5" gives 50 cents and 1250 in all, not 1205.
    const char c = i < fraction.size() ? fraction[i] : '0';
    if (c < '0' || c > '9') return false;
    cents = cents * 10 + (c - '0');
  }
  out = (units * 100 + cents) * (negative ? -1 : 1);
  return true;
}

}  // namespace

std::string packet(std::string_view body) {
  const auto n = static_cast<std::uint32_t>(body.size());
  std::string out;
  out.reserve(4 + body.size());
  // Lowest byte first, counting the body only: 300 bytes give 44, 1, 0, 0.
  for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xff);
  out += body;
  return out;
}

std::vector<std::string_view> fields_of(std::string_view body) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const auto end = body.find('\n', start);
    if (end == std::string_view::npos) {
      fields.push_back(body.substr(start));
      return fields;
    }
    fields.push_back(body.substr(start, end - start));
    start = end + 1;
  }
}

void PacketReader::feed(const char* data, std::size_t size) {
  // Space is reclaimed only once everything has been consumed; otherwise the unread part of a
  // packet stays where start_ points.
  if (start_ > 0 && start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  }
  buffer_.append(data, size);
}

// One feed may bring several bodies or part of one, so callers repeat this until it returns
// nullopt. An incomplete packet leaves start_ alone, and its length is read again next time.
std::optional<std::string> PacketReader::next() {
  if (broken_ || buffer_.size() - start_ < 4) return std::nullopt;
  std::uint32_t n = 0;
  for (int i = 0; i < 4; ++i) {
    // Going through unsigned char stops a byte above 127 from being sign-extended into the higher
    // bytes.
    n |= static_cast<std::uint32_t>(static_cast<unsigned char>(buffer_[start_ + i])) << (8 * i);
  }
  // A negative length reads as a huge unsigned one, so this check catches both. It also comes
  // before the sum below, which therefore can't overflow.
  if (n > kMaxBody) {
    broken_ = true;
    return std::nullopt;
  }
  if (buffer_.size() - start_ < 4 + n) return std::nullopt;
  std::string body = buffer_.substr(start_ + 4, n);
  start_ += 4 + n;
  return body;
}

std::string register_request(std::string_view account, std::string_view password) {
  return request("0", {account, password});
}

std::string login_request(std::string_view account, std::string_view password) {
  return request("1", {account, password});
}

std::string nickname_request(std::string_view account, std::string_view password,
                             std::string_view nickname) {
  return request("2", {account, password, nickname});
}

std::string position_report(std::string_view nickname, long long x_hundredths,
                            long long y_hundredths, std::string_view time_text) {
  std::string out(nickname);
  out += "\n(";
  append_fixed2(out, x_hundredths);
  out += ", ";
  append_fixed2(out, y_hundredths);
  out += ", 0.00)\n";
  out += time_text;
  return out;
}

std::vector<Record> records_of(std::string_view datagram) {
  std::vector<Record> records;
  std::string_view lines[3];
  int have = 0;
  for (std::size_t start = 0; start < datagram.size();) {
    auto end = datagram.find('\n', start);
    if (end == std::string_view::npos) end = datagram.size();
    // Empty lines are skipped and don't break up a record: "a\n\n1,2,0\nt\nb" yields one record,
    // for a, and drops b.
    if (end > start) {
      lines[have++] = datagram.substr(start, end - start);
      if (have == 3) {
        records.push_back({lines[0], lines[1]});
        have = 0;
      }
    }
    start = end + 1;
  }
  return records;
}

// What follows the second comma is not looked at. The line must come without the brackets
// position_report writes, as "(12" is no number. If only y fails, x has already been overwritten.
bool position_hundredths(std::string_view line, long long& x, long long& y) {
  const auto first = line.find(',');
  if (first == std::string_view::npos) return false;
  const auto second = line.find(',', first + 1);
  if (second == std::string_view::npos) return false;
  return hundredths_of(line.substr(0, first), x) &&
         hundredths_of(line.substr(first + 1, second - first - 1), y);
}

}  // namespace quendrith::load
