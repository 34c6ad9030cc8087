#pragma once
// The datagrams of the position relay, in both directions.
//
// Client to relay, one report per datagram: "nickname\n(x, y, z)\ntime", each coordinate with
// two decimals and a point, no line feed after the time.
//
// Relay to client, any number of records of three lines: nickname, position, a line the client
// does not read. Empty lines are skipped wherever they are. The relay writes the position bare
// ("x,y,z", two decimals) and the milliseconds since it last heard the player as line 3.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace q::protocol {

// ---------- client to relay ----------

// Never writes "-0.00": a coordinate that rounds to zero is sent as 0.00.
std::string WritePositionReport(std::string_view nickname, double x, double y, double z,
                                std::string_view time);

struct PositionReport {
  std::string_view nickname;  // views the datagram
  double x = 0;
  double y = 0;
  double z = 0;
};

// None unless line 1 is a non-empty nickname and line 2 holds three finite numbers separated by
// commas, optionally in parentheses, with blanks allowed around them. Line 3 is not read.
std::optional<PositionReport> ReadPositionReport(std::string_view datagram);

// ---------- relay to client ----------

// "x,y,z" with two decimals and a point.
std::string BarePosition(double x, double y, double z);

// Appends the record "nickname\nposition\nageMs\n".
void AppendPositionRecord(std::string& out, std::string_view nickname, std::string_view position,
                          long long ageMs);

struct PositionRecord {
  std::string_view nickname;  // all three view the datagram
  std::string_view position;
  std::string_view unread;
};

// The records of a datagram: its non-empty lines taken three at a time. Lines left over at the
// end are no record; they never run into the next datagram.
std::vector<PositionRecord> ReadPositionRecords(std::string_view datagram);

// A record's position line, "12.5, -3.25, 0" or "<12.5, -3.25, 0>": '<' and '>' count as
// blanks, the line is split at commas and the first three pieces read as numbers (blanks around
// them allowed); a piece that is not a finite number gives 0. Parentheses are not stripped, so
// the pieces next to them read as 0. None when there are fewer than three pieces.
std::optional<std::array<float, 3>> ReadRecordPosition(std::string_view line);

}  // namespace q::protocol
