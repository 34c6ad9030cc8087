/*
 * Hands a change of music to the audio device and logs it; a request for the current loop returns
 * at once, so it can be repeated every frame.
 */
#include "audio/music_director.hpp"

#include <string>

#include "engine/services/format.hpp"
#include "engine/services/log.hpp"

namespace q::audio {

void MusicDirector::Play(Music music) {
  if (music == current_) return;
  Log::Info("music: " + std::string(MusicName(current_)) + " -> " + std::string(MusicName(music)) +
            " (crossfade " + FormatFloat(static_cast<float>(crossfade_)) + " s)");
  current_ = music;
  device_.CrossfadeMusic(std::string(MusicFile(music)), crossfade_);
}

}  // namespace q::audio
