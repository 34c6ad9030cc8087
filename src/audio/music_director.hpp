#pragma once
// One music loop at a time: a change of place crossfades from the loop that plays to the
// place's own, and says so in the log.
#include "audio/cues.hpp"
#include "engine/platform/audio_device.hpp"

namespace q::audio {

inline constexpr double kCrossfadeSeconds = 2.0;

class MusicDirector {
 public:
  explicit MusicDirector(AudioDevice& device, double crossfadeSeconds = kCrossfadeSeconds)
      : device_(device), crossfade_(crossfadeSeconds) {}

  // Crossfades to `music` unless it plays already (None fades to silence).
  void Play(Music music);
  Music current() const { return current_; }

 private:
  AudioDevice& device_;
  double crossfade_;
  Music current_ = Music::None;
};

}  // namespace q::audio
