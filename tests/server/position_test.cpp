#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "position.hpp"

namespace quendrith::server {
namespace {

TEST(ServerPosition, ParsesReports) {
  struct Case {
    std::string datagram;
    bool ok;
    std::string nickname;
    double x, y, z;
  };
  const Case cases[] = {
      {"甲\n(12.50, -3.25, 0.00)\n2024/5/1 10:00:00", true, "甲", 12.5, -3.25, 0},
      {"A1\n(0.00, 0.00, 0.00)", true, "A1", 0, 0, 0},  // no time line
      {"A1\n1,2,3\nx", true, "A1", 1, 2, 3},            // bare form
      {"A1\n( 1.5 ,2, -3 )\r\nx", true, "A1", 1.5, 2, -3},
      {"A1\n(1.00, 2.00)\nx", false, "", 0, 0, 0},
      {"A1\n(1, 2, 3, 4)\nx", false, "", 0, 0, 0},
      {"A1\n(a, 2, 3)\nx", false, "", 0, 0, 0},
      {"A1\n(1e3, 2, 3)\nx", false, "", 0, 0, 0},
      {"A1\n(nan, 2, 3)\nx", false, "", 0, 0, 0},
      {"A1\n(inf, 2, 3)\nx", false, "", 0, 0, 0},
      {"A1\n(1,,3)\nx", false, "", 0, 0, 0},
      {"A1\n(1.00; 2.00; 3.00)\nx", false, "", 0, 0, 0},
      {"\n(1, 2, 3)\nx", false, "", 0, 0, 0},  // no nickname
      {"A1", false, "", 0, 0, 0},
      {"", false, "", 0, 0, 0},
  };
  for (const auto& c : cases) {
    const auto report = parse_position_report(c.datagram);
    ASSERT_EQ(report.has_value(), c.ok) << testing::PrintToString(c.datagram);
    if (!report) continue;
    EXPECT_EQ(report->nickname, c.nickname);
    EXPECT_DOUBLE_EQ(report->x, c.x);
    EXPECT_DOUBLE_EQ(report->y, c.y);
    EXPECT_DOUBLE_EQ(report->z, c.z);
  }
}

TEST(ServerPosition, WritesTheBareFormWithTwoDecimals) {
  EXPECT_EQ(bare_position(12.5, -3.25, 0), "12.50,-3.25,0.00");
  EXPECT_EQ(bare_position(-0.004, 1234567.891, 7), "-0.00,1234567.89,7.00");
}

// Reads a relay datagram the way the client does: lines at line feeds, empty lines skipped,
// records of three lines, the position three comma-separated numbers.
struct ClientRecord {
  std::string nickname;
  std::string position;
};
std::optional<std::vector<ClientRecord>> read_like_client(const std::string& datagram) {
  std::vector<std::string> lines;
  std::istringstream in(datagram);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  if (lines.size() % 3 != 0) return std::nullopt;
  std::vector<ClientRecord> records;
  for (std::size_t i = 0; i < lines.size(); i += 3) {
    std::istringstream pieces(lines[i + 1]);
    int count = 0;
    for (std::string piece; std::getline(pieces, piece, ',');) {
      std::size_t used = 0;
      std::stod(piece, &used);
      if (used != piece.size()) return std::nullopt;
      ++count;
    }
    if (count != 3) return std::nullopt;
    records.push_back({lines[i], lines[i + 1]});
  }
  return records;
}

TEST(ServerPosition, GroupsWholeRecordsIntoBoundedDatagrams) {
  std::vector<std::string> records;
  std::string all;
  for (int i = 0; i < 150; ++i) {
    std::string record;
    append_record(record, "玩家" + std::to_string(i), bare_position(i * 1.5, -i, 0), 40);
    all += record;
    records.push_back(std::move(record));
  }
  const auto datagrams = group_records(records, 1200);
  ASSERT_GT(datagrams.size(), 1u);
  std::string joined;
  std::size_t seen = 0;
  for (const auto& d : datagrams) {
    EXPECT_LE(d.size(), 1200u);
    const auto read = read_like_client(d);  // no record is cut between two datagrams
    ASSERT_TRUE(read);
    seen += read->size();
    joined += d;
  }
  EXPECT_EQ(seen, records.size());
  EXPECT_EQ(joined, all);
  // Greedy packing: the first record of each datagram would not have fitted into the one before.
  std::size_t record = 0;
  for (std::size_t i = 0; i < datagrams.size(); ++i) {
    std::size_t size = 0;
    while (size < datagrams[i].size()) size += records[record++].size();
    ASSERT_EQ(size, datagrams[i].size());
    if (record < records.size()) {
      EXPECT_GT(size + records[record].size(), 1200u);
    }
  }
}

TEST(ServerPosition, RecordLongerThanTheLimitTravelsAlone) {
  const std::vector<std::string> records = {"a\n1,2,3\n0\n", std::string(50, 'x'), "b\n1,2,3\n0\n"};
  const auto datagrams = group_records(records, 20);
  ASSERT_EQ(datagrams.size(), 3u);
  EXPECT_EQ(datagrams[1], records[1]);
}

}  // namespace
}  // namespace quendrith::server
