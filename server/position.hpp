// Position datagrams of the relay: the report a client sends and the records the relay sends.
//
// A client reports "nickname\n(x, y, z)\ntime". The relay sends records of three lines each,
// "nickname\nx,y,z\nage\n", where the position is bare with two decimals and the third line is
// the number of milliseconds since the relay last heard from that player.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendrith::server {

struct PositionReport {
  std::string_view nickname;  // views the datagram
  double x = 0;
  double y = 0;
  double z = 0;
};

// nullopt unless line 1 is a non-empty nickname and line 2 holds three finite numbers separated
// by commas, optionally in parentheses, with blanks allowed around them. Line 3 is not read.
std::optional<PositionReport> parse_position_report(std::string_view datagram);

// "x,y,z" with two decimals and a point.
std::string bare_position(double x, double y, double z);

// Appends one record.
void append_record(std::string& out, std::string_view nickname, std::string_view position,
                   long long age_ms);

// Packs whole records into as few datagrams as the greedy order allows, none longer than
// `limit` bytes unless a single record is longer on its own.
std::vector<std::string> group_records(const std::vector<std::string>& records, std::size_t limit);

}  // namespace quendrith::server
