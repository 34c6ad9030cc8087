#pragma once
// Sounds of windows coming and going: each watched object plays its cue when it shows and,
// if it has one, another when it goes. What is shown when the watch begins plays nothing.
#include <optional>
#include <vector>

#include "audio/cues.hpp"
#include "engine/core/component.hpp"

namespace q::audio {

class WindowSounds : public Component {
 public:
  struct Watched {
    Ref<GameObject> object;
    std::optional<Cue> shown = Cue::WindowOpen;
    std::optional<Cue> hidden = Cue::WindowClose;
  };

  void Watch(GameObject& object, std::optional<Cue> shown = Cue::WindowOpen,
             std::optional<Cue> hidden = Cue::WindowClose);
  void LateUpdate() override;

 private:
  struct Entry {
    Watched w;
    std::optional<bool> wasShown;
  };
  std::vector<Entry> entries_;
};

}  // namespace q::audio
