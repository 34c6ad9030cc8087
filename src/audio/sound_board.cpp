/*
 * Turns cues and grounds into effect files for the audio device, and keeps the pointer to the
 * installed board without owning it.
 */
#include "audio/sound_board.hpp"

#include <algorithm>
#include <string>

namespace q::audio {

namespace {
SoundBoard* installed = nullptr;
}

SoundBoard* SoundBoard::current() {
  return installed;
}

void SoundBoard::Install(SoundBoard* board) {
  installed = board;
}

void SoundBoard::Play(Cue cue) {
  if (!EffectsAudible()) return;
  if (auto file = EffectFile(cue); !file.empty()) device_.PlayEffect(std::string(file));
}

void SoundBoard::Footstep(Ground ground) {
  if (!EffectsAudible()) return;
  device_.PlayEffect(std::string(FootstepFile(ground, foot_)));
  // The foot changes only after a step that was sent to the device; muted steps return earlier.
  foot_ ^= 1;
}

void SoundBoard::SetVolumes(float music, float effects, bool mute) {
  effects_ = std::clamp(effects, 0.f, 1.f);
  mute_ = mute;
  device_.SetVolume(AudioBus::Music, mute ? 0 : std::clamp(music, 0.f, 1.f));
  // effects_ keeps its level under mute, which is held apart in mute_.
  device_.SetVolume(AudioBus::Effects, mute ? 0 : effects_);
}

void Play(Cue cue) {
  if (installed) installed->Play(cue);
}

}  // namespace q::audio
