/*
 * Writes each feed line into a TextLog on both views, creating that log at a view's first line,
 * and makes the views scroll. A missing view is skipped and the other still gets the line.
 */
#include "world/feed/system_feed.hpp"

#include "engine/core/game_object.hpp"
#include "engine/ui/scroll_text.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/text_log.hpp"

namespace q {

namespace {

void MakeScroll(const Ref<Text>& view) {
  if (!view || view->gameObject().GetComponent<ScrollText>()) return;
  view->gameObject().AddComponent<ScrollText>().stickToBottom = true;
  view->raycastTarget = true;  // so that it can be dragged and wheeled
}

}  // namespace

void SystemFeed::AppendSystemFeed(std::string_view line) {
  for (Text* view : {smallChannel.get(), systemChannel.get()}) {
    if (!view) continue;
    auto* log = view->gameObject().GetComponent<TextLog>();
    if (!log) {
      log = &view->gameObject().AddComponent<TextLog>();
      // These settings go only to a log made here; one already on the object keeps its own.
      log->capacity = kFeedLines;
      log->foldRepeats = true;
    }
    log->Add(line);
  }
}

void SystemFeed::MakeViewsScroll() {
  MakeScroll(smallChannel);
  MakeScroll(systemChannel);
}

}  // namespace q
