#include "engine/platform/audio_device.hpp"

namespace q {

void NullAudio::PlayEffect(const std::string& file) {
  requests.push_back({AudioRequest::Kind::Effect, file});
}

void NullAudio::CrossfadeMusic(const std::string& file, double seconds) {
  requests.push_back({AudioRequest::Kind::Music, file, seconds});
}

void NullAudio::SetVolume(AudioBus bus, float volume) {
  requests.push_back({AudioRequest::Kind::Volume, {}, 0, bus, volume});
}

}  // namespace q
