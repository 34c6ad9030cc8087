#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "position.hpp"
#include "protocol/position.hpp"

namespace quendrith::server {
namespace {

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
    q::protocol::AppendPositionRecord(record, "玩家" + std::to_string(i),
                                      q::protocol::BarePosition(i * 1.5, -i, 0), 40);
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
