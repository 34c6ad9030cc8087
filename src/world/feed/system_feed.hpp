#pragma once
// The system feed: two views of one running log, the small one at the bottom of the HUD and
// the large one on its panel. A line is appended to the small view first, then to the large one;
// every line starts with "\n[系]" and may carry colour mark-up. Each view keeps its newest
// kFeedLines lines (a flood must not grow the client without end), and a line equal to the one
// before it is counted at the end of that one ("…（×3）") instead of being added again. Its two
// texts are fields of the HUD's manager (UIManager derives from SystemFeed); every other part of
// the game writes through a FeedWriter that the scene connects to it.
#include <cstddef>
#include <string_view>

#include "engine/core/ref.hpp"
#include "engine/services/wired.hpp"

namespace q {

class Text;

class SystemFeed {
 public:
  static constexpr std::size_t kFeedLines = 2000;

  Ref<Text> systemChannel;  // large view
  Ref<Text> smallChannel;   // small view

  // Appends one line to both views: the small view first, then the large one.
  void AppendSystemFeed(std::string_view line);

 protected:
  // The views are long: each gets a ScrollText that follows its end, unless the scene gave it
  // one.
  void MakeViewsScroll();
};

// A manager's way to the feed; `what` names the manager in a wiring fault.
using FeedWriter = Wired<void(std::string_view line)>;

}  // namespace q
