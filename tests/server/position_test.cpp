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

std::vector<std::string_view> views(const std::vector<std::string>& records) {
  return {records.begin(), records.end()};
}

// Each datagram read alone, as the client and the load tool read it, gives whole records; all
// of them together give every record once, in order; all but the last have the same length.
TEST(ServerPosition, PacksWholeRecordsIntoEqualBoundedDatagrams) {
  std::vector<std::string> records;
  std::string all;
  for (int i = 0; i < 150; ++i) {
    std::string record;
    q::protocol::AppendPositionRecord(record, "玩家" + std::to_string(i),
                                      q::protocol::BarePosition(i * 1.5, -i, 0), 40);
    all += record;
    records.push_back(std::move(record));
  }
  const PackedRecords packed = pack_records(views(records), 1200);
  ASSERT_GT(packed.count(), 1u);
  EXPECT_LE(packed.segment, 1200u);
  EXPECT_GT(packed.segment, 1200u - records.back().size());
  std::string joined;
  std::size_t seen = 0;
  for (std::size_t i = 0; i < packed.count(); ++i) {
    const std::string d(packed.datagram(i));
    if (i + 1 < packed.count()) {
      EXPECT_EQ(d.size(), packed.segment);
    }
    const auto read = read_like_client(d);  // no record is cut between two datagrams
    ASSERT_TRUE(read);
    const auto by_client = q::protocol::ReadPositionRecords(d);
    ASSERT_EQ(by_client.size(), read->size());
    for (std::size_t r = 0; r < by_client.size(); ++r) {
      EXPECT_EQ(by_client[r].nickname, (*read)[r].nickname);
      EXPECT_EQ(by_client[r].position, (*read)[r].position);
    }
    seen += read->size();
    joined += d.substr(0, d.find_last_not_of('\n') + 1) + "\n";
  }
  EXPECT_EQ(seen, records.size());
  EXPECT_EQ(joined, all);  // only line feeds were added, at the ends
}

TEST(ServerPosition, PackingEdgeCases) {
  // A record longer than the limit travels alone, and the others are filled up to it.
  const std::vector<std::string> records = {"a\n1,2,3\n0\n", std::string(49, 'x') + "\n",
                                            "b\n1,2,3\n0\n"};
  const auto packed = pack_records(views(records), 20);
  ASSERT_EQ(packed.count(), 3u);
  EXPECT_EQ(packed.segment, 50u);
  EXPECT_EQ(packed.datagram(1), records[1]);
  EXPECT_EQ(packed.datagram(0), records[0] + std::string(50 - records[0].size(), '\n'));
  EXPECT_EQ(packed.datagram(2), records[2]);  // the last is never filled

  const auto one = pack_records(views({records[0]}), 1200);
  EXPECT_EQ(one.count(), 1u);
  EXPECT_EQ(one.payload, records[0]);
  EXPECT_EQ(pack_records({}, 1200).count(), 0u);
}

}  // namespace
}  // namespace quendrith::server
