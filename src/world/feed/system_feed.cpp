#include "world/feed/system_feed.hpp"

#include "engine/core/game_object.hpp"
#include "engine/ui/scroll_text.hpp"
#include "engine/ui/text.hpp"

namespace q {

namespace {

void MakeScroll(const Ref<Text>& view) {
  if (!view || view->gameObject().GetComponent<ScrollText>()) return;
  view->gameObject().AddComponent<ScrollText>().stickToBottom = true;
  view->raycastTarget = true;  // so that it can be dragged and wheeled
}

}  // namespace

void SystemFeed::AppendSystemFeed(std::string_view line) {
  if (smallChannel) smallChannel->text += line;
  if (systemChannel) systemChannel->text += line;
}

void SystemFeed::MakeViewsScroll() {
  MakeScroll(smallChannel);
  MakeScroll(systemChannel);
}

}  // namespace q
