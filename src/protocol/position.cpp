/*
 * Writes and reads two text forms of player positions: a report with a nickname, a bracketed
 * position and a time, and a run of three-line records. Reports are read strictly, one bad
 * coordinate rejecting the whole, while a bad coordinate in a record becomes 0. Numbers go through
 * to_chars and from_chars, so the locale's decimal sign plays no part.
 */
#include "protocol/position.hpp"

#include <charconv>
#include <cmath>

namespace q::protocol {
namespace {

void AppendFixed2(std::string& out, double value) {
  // The largest double has 309 digits before the point; with sign, point and two decimals that is
  // 313 characters, so the conversion cannot run out of room.
  char buffer[400];  // room for the largest double written in full
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  out.append(buffer, result.ptr);
}

std::string_view Trim(std::string_view s, std::string_view front, std::string_view back) {
  const auto begin = s.find_first_not_of(front);
  if (begin == std::string_view::npos) return {};
  s.remove_prefix(begin);
  const auto end = s.find_last_not_of(back);
  // Nothing may be left when the two sets differ: a lone CR in a record passes the front set and
  // is then removed by the back set.
  return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

// A coordinate of a report: a plain decimal, finite.
std::optional<double> ReportNumber(std::string_view piece) {
  constexpr std::string_view kBlanks = " \t\r";
  piece = Trim(piece, kBlanks, kBlanks);
  if (piece.empty()) return std::nullopt;
  double value = 0;
  const auto [end, error] =
      std::from_chars(piece.data(), piece.data() + piece.size(), value, std::chars_format::fixed);
  // from_chars stops at the first character it cannot use, so "1e5" fails the end test in fixed
  // format. It does accept "inf" and "nan", hence the finite test.
  if (error != std::errc() || end != piece.data() + piece.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// A coordinate of a record: any float form with an optional '+', or 0.
float RecordNumber(std::string_view piece) {
  piece = Trim(piece, " \t<>", " \t\r<>");
  // from_chars knows no plus sign, so one is removed beforehand.
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  float value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (piece.empty() || error != std::errc() || end != piece.data() + piece.size() ||
      !std::isfinite(value))
    return 0;
  return value;
}

}  // namespace

std::string WritePositionReport(std::string_view nickname, double x, double y, double z,
                                std::string_view time) {
  std::string out(nickname);
  out += "\n(";
  bool first = true;
  for (double value : {x, y, z}) {
    if (!first) out += ", ";
    first = false;
    // Values that would round to zero are written as plain zero; otherwise -0.004 would come out
    // as "-0.00".
    AppendFixed2(out, std::abs(value) < 0.005 ? 0.0 : value);
  }
  out += ")\n";
  out += time;
  return out;
}

std::optional<PositionReport> ReadPositionReport(std::string_view datagram) {
  const auto firstBreak = datagram.find('\n');
  if (firstBreak == std::string_view::npos || firstBreak == 0) return std::nullopt;
  PositionReport report;
  report.nickname = datagram.substr(0, firstBreak);
  std::string_view line = datagram.substr(firstBreak + 1);
  constexpr std::string_view kBlanks = " \t\r";
  // Without a second line feed the rest of the datagram is the position, so the time may be
  // missing; it is not read.
  line = Trim(line.substr(0, line.find('\n')), kBlanks, kBlanks);
  // Brackets are optional but go only as a pair. A single one stays in the text and makes its
  // coordinate fail.
  if (line.size() >= 2 && line.front() == '(' && line.back() == ')')
    line = line.substr(1, line.size() - 2);
  double* coordinates[] = {&report.x, &report.y, &report.z};
  for (int i = 0; i < 3; ++i) {
    const auto comma = line.find(',');
    // The first two numbers must be followed by a comma and the third must not, so two or four
    // numbers are refused.
    if ((comma == std::string_view::npos) != (i == 2)) return std::nullopt;
    const auto value = ReportNumber(line.substr(0, comma));
    if (!value) return std::nullopt;
    *coordinates[i] = *value;
    if (comma != std::string_view::npos) line.remove_prefix(comma + 1);
  }
  return report;
}

// 1, 2.5 and 0 give "1.00,2.50,0.00", a line that ReadRecordPosition can read.
std::string BarePosition(double x, double y, double z) {
  std::string out;
  for (double value : {x, y, z}) {
    if (!out.empty()) out += ',';
    AppendFixed2(out, value);
  }
  return out;
}

void AppendPositionRecord(std::string& out, std::string_view nickname, std::string_view position,
                          long long ageMs) {
  out += nickname;
  out += '\n';
  out += position;
  out += '\n';
  out += std::to_string(ageMs);
  // The closing line feed lets the next record be appended directly.
  out += '\n';
}

std::vector<PositionRecord> ReadPositionRecords(std::string_view datagram) {
  std::vector<PositionRecord> records;
  std::string_view lines[3];
  int held = 0;
  // Start may equal the size, which covers an empty tail; the step past the end then stops the
  // loop.
  for (std::size_t start = 0; start <= datagram.size();) {
    std::size_t end = datagram.find('\n', start);
    if (end == std::string_view::npos) end = datagram.size();
    // Empty lines are skipped without being counted, so a record with an empty field would pull in
    // a line of the next one.
    if (end > start) {
      lines[held++] = datagram.substr(start, end - start);
      if (held == 3) {
        records.push_back({lines[0], lines[1], lines[2]});
        held = 0;
      }
    }
    start = end + 1;
  }
  // One or two lines left over at the end form no record and are dropped.
  return records;
}

std::optional<std::array<float, 3>> ReadRecordPosition(std::string_view line) {
  std::array<float, 3> v{0, 0, 0};
  std::size_t start = 0;
  for (float& coordinate : v) {
    // After the last piece start is the size plus one, so "1,2" fails at the third number. "1,2,"
    // leaves an empty piece, read as 0, and anything after a third comma is ignored.
    if (start > line.size()) return std::nullopt;
    std::size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) comma = line.size();
    coordinate = RecordNumber(line.substr(start, comma - start));
    start = comma + 1;
  }
  return v;
}

}  // namespace q::protocol
