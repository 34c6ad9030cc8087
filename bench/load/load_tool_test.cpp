// The load tool's own reading and walking: a fault here would make its figures wrong without
// any run failing.
#include <gtest/gtest.h>

#include <string>

#include "walk.hpp"
#include "wire.hpp"
#include "world_layout.hpp"

namespace quendrith::load {
namespace {

TEST(LoadTool, WalksStayOnTheirMapsAndEveryStepCanBeToldBack) {
  std::string error;
  const auto world = server::WorldLayout::load(QUENDRITH_LOAD_WORLD, error);
  ASSERT_TRUE(world) << error;
  for (int p = 0; p < 400; ++p) {
    const LoopWalk walk = walk_for(p, world->maps());
    for (long long step = 0; step < 2 * walk.steps(); ++step) {
      long long x = 0, y = 0;
      walk.at(step, x, y);
      ASSERT_EQ(world->map_at(x / 100.0, y / 100.0), map_of(p, world->maps())) << p;
      ASSERT_EQ(walk.step_of(x, y), step % walk.steps()) << p << " step " << step;
      EXPECT_FALSE(walk.step_of(x + 1, y));
      EXPECT_FALSE(walk.step_of(x + 25, y + 25));
    }
  }
}

TEST(LoadTool, SpeaksTheWireFormats) {
  EXPECT_EQ(packet("0\n5\n"), std::string("\x04\x00\x00\x00", 4) + "0\n5\n");
  EXPECT_EQ(position_report("n000001", 1250, -325, "2026/12/24 10:00:00"),
            "n000001\n(12.50, -3.25, 0.00)\n2026/12/24 10:00:00");
  EXPECT_EQ(position_report("n000001", -5, 0, "t"), "n000001\n(-0.05, 0.00, 0.00)\nt");

  // A reply cut anywhere, even inside its length, reads whole.
  const std::string bytes = packet("0\n10\nn000001") + packet("0\n2");
  PacketReader reader;
  std::vector<std::string> bodies;
  for (char c : bytes) {
    reader.feed(&c, 1);
    while (auto body = reader.next()) bodies.push_back(*body);
  }
  EXPECT_EQ(bodies, (std::vector<std::string>{"0\n10\nn000001", "0\n2"}));
  EXPECT_EQ(fields_of("0\n5\n"), (std::vector<std::string_view>{"0", "5", ""}));

  const auto records = records_of("n1\n12.50,-3.25,0.00\n40\n\nn2\n\n-0.50,7.00,0.00\n0\nn3\n");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].nickname, "n2");
  long long x = 0, y = 0;
  ASSERT_TRUE(position_hundredths(records[0].position, x, y));
  EXPECT_EQ(x, 1250);
  EXPECT_EQ(y, -325);
  ASSERT_TRUE(position_hundredths(records[1].position, x, y));
  EXPECT_EQ(x, -50);
  EXPECT_EQ(y, 700);
  for (const char* bad : {"1.234,0,0", "1,2", "a,0,0", "1.5"}) {
    EXPECT_FALSE(position_hundredths(bad, x, y)) << bad;
  }
}

}  // namespace
}  // namespace quendrith::load
