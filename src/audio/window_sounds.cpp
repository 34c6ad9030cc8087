/*
 * Compares each watched object's active state with the one stored a frame earlier and plays a cue
 * on a change; a null object counts as hidden.
 */
#include "audio/window_sounds.hpp"

#include "audio/sound_board.hpp"

namespace q::audio {

void WindowSounds::Watch(GameObject& object, std::optional<Cue> shown, std::optional<Cue> hidden) {
  // No earlier state yet, so the first LateUpdate only records one.
  entries_.push_back({{&object, shown, hidden}, std::nullopt});
}

void WindowSounds::LateUpdate() {
  for (Entry& e : entries_) {
    GameObject* obj = e.w.object.get();
    bool shown = obj && obj->activeInHierarchy();
    if (e.wasShown && *e.wasShown != shown) {
      if (shown && e.w.shown)
        Play(*e.w.shown);
      else if (!shown && e.w.hidden)
        Play(*e.w.hidden);
    }
    e.wasShown = shown;
  }
}

}  // namespace q::audio
