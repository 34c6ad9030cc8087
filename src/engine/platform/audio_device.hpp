#pragma once
// The sound output: effects played once and one music loop at a time, on two volume buses.
// The SDL mixer plays them; the null device, for headless runs and tests, stays silent and
// keeps what it was asked, in order.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace q {

enum class AudioBus { Music, Effects };

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Plays a sound once. `file` is a path inside the content folder.
  virtual void PlayEffect(const std::string& file) = 0;
  // Fades the music that plays out and `file` in (looping), both over `seconds`; an empty
  // `file` fades to silence.
  virtual void CrossfadeMusic(const std::string& file, double seconds) = 0;
  // 0 … 1, at once, also for what already plays.
  virtual void SetVolume(AudioBus bus, float volume) = 0;
  // "null" or the driver that makes the sound.
  virtual std::string_view name() const = 0;
};

struct AudioRequest {
  enum class Kind { Effect, Music, Volume };
  Kind kind = Kind::Effect;
  std::string file;                  // Effect, Music
  double seconds = 0;                // Music: the crossfade
  AudioBus bus = AudioBus::Effects;  // Volume
  float volume = 0;                  // Volume
};

// Keeps at most kKept requests: a long headless run drops the oldest half when it gets there.
class NullAudio final : public AudioDevice {
 public:
  static constexpr std::size_t kKept = 1 << 16;

  void PlayEffect(const std::string& file) override;
  void CrossfadeMusic(const std::string& file, double seconds) override;
  void SetVolume(AudioBus bus, float volume) override;
  std::string_view name() const override { return "null"; }

  std::vector<AudioRequest> requests;

 private:
  void Keep(AudioRequest r);
};

}  // namespace q
