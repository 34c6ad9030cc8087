#pragma once
// Sound through SDL_mixer. Music loops play as decoded chunks on two reserved channels, so
// that one fades out while the next fades in; effects share the other channels, the oldest
// giving way when all are busy, and one effect does not start twice within a few milliseconds
// (stacked, it would only be louder). The bus volumes are the chunks' volumes, which leaves the
// channels' own volume to the fades.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/audio_device.hpp"

struct Mix_Chunk;

namespace q {

class SdlMixerAudio final : public AudioDevice {
 public:
  // Starts SDL's audio and the mixer (SDL_AUDIODRIVER picks the driver); null with `error`
  // set when there is no sound to be had.
  static std::unique_ptr<SdlMixerAudio> Open(std::string& error);
  ~SdlMixerAudio() override;
  SdlMixerAudio(const SdlMixerAudio&) = delete;
  SdlMixerAudio& operator=(const SdlMixerAudio&) = delete;

  void PlayEffect(const std::string& file) override;
  void CrossfadeMusic(const std::string& file, double seconds) override;
  void SetVolume(AudioBus bus, float volume) override;
  std::string_view name() const override { return driver_; }

 private:
  SdlMixerAudio() = default;
  Mix_Chunk* Load(const std::string& file, float volume);
  Mix_Chunk* Effect(const std::string& file);
  Mix_Chunk* Music(const std::string& file);

  struct Track {
    std::string file;
    Mix_Chunk* chunk = nullptr;
    std::uint64_t lastUse = 0;
  };
  std::map<std::string, Mix_Chunk*> effects_;    // null: the file could not be read (said once)
  std::map<Mix_Chunk*, std::uint32_t> started_;  // when each effect last started (SDL ticks)
  std::vector<Track> music_;                     // the few loops decoded last
  std::uint64_t uses_ = 0;
  int musicChannel_ = 0;  // 0 or 1: the channel the current loop plays on
  std::string playing_;
  float musicVolume_ = 1, effectsVolume_ = 1;
  std::string driver_;
};

}  // namespace q
