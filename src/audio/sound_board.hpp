#pragma once
// The game's sound for the whole run: effects by cue, footsteps by ground, the music director,
// and the two volumes with mute. The app installs one (on the mixer, or on the null device when
// headless); cues sent while none is installed are not heard.
#include "audio/cues.hpp"
#include "audio/music_director.hpp"
#include "audio/play.hpp"
#include "engine/platform/audio_device.hpp"

namespace q::audio {

class SoundBoard {
 public:
  explicit SoundBoard(AudioDevice& device) : device_(device), music_(device) {}

  void Play(Cue cue);
  // The two feet take turns.
  void Footstep(Ground ground);
  void PlayMusic(Music music) { music_.Play(music); }
  Music music() const { return music_.current(); }
  // 0 … 1 each; mute silences both without stopping the music.
  void SetVolumes(float music, float effects, bool mute);
  AudioDevice& device() { return device_; }

  static SoundBoard* current();
  static void Install(SoundBoard* board);

 private:
  bool EffectsAudible() const { return !mute_ && effects_ > 0; }

  AudioDevice& device_;
  MusicDirector music_;
  float effects_ = 1;
  bool mute_ = false;
  int foot_ = 0;
};

}  // namespace q::audio
