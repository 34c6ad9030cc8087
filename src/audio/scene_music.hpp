#pragma once
// The music a scene asks for, every frame: the installed board crossfades when it changes.
#include <functional>
#include <optional>

#include "audio/cues.hpp"
#include "engine/core/component.hpp"

namespace q::audio {

class SceneMusic : public Component {
 public:
  // The loop wanted now; nullopt keeps the one that plays (nothing known yet).
  std::function<std::optional<Music>()> wanted;

  void Update() override;
};

}  // namespace q::audio
