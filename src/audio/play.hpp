#pragma once
// The one call a manager makes for a sound: the installed board plays the cue's effect (nothing
// while none is installed, as in most tests).
#include "audio/cues.hpp"

namespace q::audio {

void Play(Cue cue);

}  // namespace q::audio
