#include "position.hpp"

#include <charconv>
#include <cmath>

namespace quendrith::server {
namespace {

std::string_view trim(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\r";
  const auto begin = s.find_first_not_of(kBlanks);
  if (begin == std::string_view::npos) return {};
  const auto end = s.find_last_not_of(kBlanks);
  return s.substr(begin, end - begin + 1);
}

std::optional<double> parse_number(std::string_view piece) {
  piece = trim(piece);
  if (piece.empty()) return std::nullopt;
  double value = 0;
  const auto [end, error] =
      std::from_chars(piece.data(), piece.data() + piece.size(), value, std::chars_format::fixed);
  if (error != std::errc() || end != piece.data() + piece.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<PositionReport> parse_position_report(std::string_view datagram) {
  const auto first_break = datagram.find('\n');
  if (first_break == std::string_view::npos || first_break == 0) return std::nullopt;
  PositionReport report;
  report.nickname = datagram.substr(0, first_break);
  std::string_view line = datagram.substr(first_break + 1);
  line = trim(line.substr(0, line.find('\n')));
  if (line.size() >= 2 && line.front() == '(' && line.back() == ')') {
    line = line.substr(1, line.size() - 2);
  }
  double* coordinates[] = {&report.x, &report.y, &report.z};
  for (int i = 0; i < 3; ++i) {
    const auto comma = line.find(',');
    if ((comma == std::string_view::npos) != (i == 2)) return std::nullopt;
    const auto value = parse_number(line.substr(0, comma));
    if (!value) return std::nullopt;
    *coordinates[i] = *value;
    if (comma != std::string_view::npos) line.remove_prefix(comma + 1);
  }
  return report;
}

std::string bare_position(double x, double y, double z) {
  std::string out;
  char buffer[400];
  for (double value : {x, y, z}) {
    if (!out.empty()) out += ',';
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    out.append(buffer, result.ptr);
  }
  return out;
}

void append_record(std::string& out, std::string_view nickname, std::string_view position,
                   long long age_ms) {
  out += nickname;
  out += '\n';
  out += position;
  out += '\n';
  out += std::to_string(age_ms);
  out += '\n';
}

std::vector<std::string> group_records(const std::vector<std::string>& records, std::size_t limit) {
  std::vector<std::string> datagrams;
  for (const auto& record : records) {
    if (datagrams.empty() || datagrams.back().size() + record.size() > limit) {
      datagrams.emplace_back();
      datagrams.back().reserve(limit);
    }
    datagrams.back() += record;
  }
  return datagrams;
}

}  // namespace quendrith::server
