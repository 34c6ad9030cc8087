/*
 * Appends each call to the silent device as an AudioRequest to one list, so list order is call
 * order.
 */
#include "engine/platform/audio_device.hpp"

namespace q {

void NullAudio::Keep(AudioRequest r) {
  // At 65536 requests the first 32768 go, so the push leaves 32769.
  if (requests.size() >= kKept)
    requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(kKept / 2));
  requests.push_back(std::move(r));
}

void NullAudio::PlayEffect(const std::string& file) {
  Keep({AudioRequest::Kind::Effect, file});
}

void NullAudio::CrossfadeMusic(const std::string& file, double seconds) {
  Keep({AudioRequest::Kind::Music, file, seconds});
}

void NullAudio::SetVolume(AudioBus bus, float volume) {
  Keep({AudioRequest::Kind::Volume, {}, 0, bus, volume});
}

}  // namespace q
