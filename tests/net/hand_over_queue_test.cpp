// The thread hand-over queue: order, bounds that drop the oldest, and items taken one by one no
// longer counting against the bounds.
#include "net/hand_over_queue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace q {
namespace {

using Strings = std::vector<std::string>;

TEST(HandOverQueue, BoundsDropTheOldestAndCountThem) {
  struct Case {
    const char* what;
    HandOverQueue<std::string>::Bounds bounds;
    Strings pushed;
    Strings kept;
  };
  const std::vector<Case> cases = {
      {"unbounded keeps all in order", {}, {"a", "b", "c"}, {"a", "b", "c"}},
      {"by count", {.items = 2}, {"a", "b", "c", "d"}, {"c", "d"}},
      {"by bytes", {.bytes = 4}, {"aa", "bb", "cc", "d"}, {"cc", "d"}},
      {"the newest stays even alone beyond the bytes", {.bytes = 3}, {"aa", "bbbbbb"}, {"bbbbbb"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HandOverQueue<std::string> queue(c.bounds);
    for (const auto& s : c.pushed) queue.Push(s);
    EXPECT_EQ(queue.size(), c.kept.size());
    EXPECT_EQ(queue.TakeAll(), c.kept);
    EXPECT_EQ(queue.TakeDropped(), c.pushed.size() - c.kept.size());
    EXPECT_EQ(queue.TakeDropped(), 0u);
    EXPECT_FALSE(queue.Take());
  }
}

TEST(HandOverQueue, ItemsTakenOneByOneFreeTheirBytes) {
  HandOverQueue<std::vector<std::string>> queue({.bytes = 6});
  queue.Push({"1", "3", "ab"});  // four bytes of fields
  ASSERT_EQ(queue.Take(), (Strings{"1", "3", "ab"}));
  queue.Push({"1", "5", "cd"});
  queue.Push({"x"});  // 5 bytes held: within the bound only if the taken item no longer counts
  EXPECT_EQ(queue.TakeDropped(), 0u);
  EXPECT_EQ(queue.Take(), (Strings{"1", "5", "cd"}));
  EXPECT_EQ(queue.Take(), (Strings{"x"}));
  EXPECT_FALSE(queue.Take());
}

}  // namespace
}  // namespace q
