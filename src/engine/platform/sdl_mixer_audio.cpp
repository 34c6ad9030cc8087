/*
 * Plays effects and music loops as decoded SDL_mixer chunks that this object owns and frees. Open
 * starts SDL audio, the Ogg decoder and the device in that order, and the destructor ends them in
 * reverse after freeing the chunks. Effects stay cached by path until then, while loops sit in a
 * short list that gives up the one unused longest. Bus volumes are written into chunks, at load
 * and again on each change.
 */
#include "engine/platform/sdl_mixer_audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/services/log.hpp"
#include "engine/services/storage.hpp"

namespace q {

namespace {
constexpr int kMusicChannels = 2;  // 0 and 1
constexpr int kChannels = 16;
constexpr int kEffectGroup = 1;
// Decoded loops kept: the map's, the battle's and the one before.
constexpr std::size_t kMusicKept = 3;
// The shortest gap between two starts of one effect, in real milliseconds.
constexpr std::uint32_t kRepeatMs = 40;

// Clamps first, because SDL_mixer takes a negative volume as a query and would leave the old one
// in place. With a maximum of 128, 0.5 gives 64.
int MixVolume(float v) {
  return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME));
}
int Milliseconds(double seconds) {
  return static_cast<int>(std::lround(std::max(0.0, seconds) * 1000));
}
}  // namespace

std::unique_ptr<SdlMixerAudio> SdlMixerAudio::Open(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("SDL audio could not start: ") + SDL_GetError();
    return nullptr;
  }
  if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0) {
    error = std::string("the mixer cannot decode Ogg Vorbis: ") + Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    error = std::string("no audio device: ") + Mix_GetError();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  // Channels 0 and 1 are reserved, so a play on channel -1 never takes them. Channels 2 to 15 form
  // the effect group, which keeps Mix_GroupOldest from picking music.
  Mix_AllocateChannels(kChannels);
  Mix_ReserveChannels(kMusicChannels);
  Mix_GroupChannels(kMusicChannels, kChannels - 1, kEffectGroup);
  Mix_Volume(-1, MIX_MAX_VOLUME);
  // The object is made only once all three layers run, because its destructor shuts down all
  // three; the failures above undo their own steps.
  std::unique_ptr<SdlMixerAudio> a(new SdlMixerAudio());
  const char* driver = SDL_GetCurrentAudioDriver();
  a->driver_ = driver ? driver : "sdl";
  Log::Info("sound on the " + a->driver_ + " audio driver");
  return a;
}

SdlMixerAudio::~SdlMixerAudio() {
  Mix_HaltChannel(-1);
  for (auto& [file, chunk] : effects_)
    if (chunk) Mix_FreeChunk(chunk);
  for (Track& t : music_) Mix_FreeChunk(t.chunk);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlMixerAudio::Load(const std::string& file, float volume) {
  const std::string path = (Storage::AssetsPath() / file).string();
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
  if (!chunk) {
    Log::Warning("sound " + file + " could not be read: " + Mix_GetError());
    return nullptr;
  }
  Mix_VolumeChunk(chunk, MixVolume(volume));
  return chunk;
}

Mix_Chunk* SdlMixerAudio::Effect(const std::string& file) {
  auto it = effects_.find(file);
  if (it == effects_.end()) it = effects_.emplace(file, Load(file, effectsVolume_)).first;
  return it->second;
}

// The use counter serves as a clock: with loops used at 2, 3 and 4, the one at 2 goes first unless
// it still plays. The new file is loaded before anything is evicted, so an unreadable one costs no
// cached loop. Two channels can hold two of the three loops at most, so a victim can be found.
Mix_Chunk* SdlMixerAudio::Music(const std::string& file) {
  ++uses_;
  for (Track& t : music_)
    if (t.file == file) {
      t.lastUse = uses_;
      return t.chunk;
    }
  Mix_Chunk* chunk = Load(file, musicVolume_);
  if (!chunk) return nullptr;
  if (music_.size() >= kMusicKept) {
    // The least recently used loop that no music channel still plays (or fades out).
    auto playing = [](const Track& t) {
      for (int c = 0; c < kMusicChannels; ++c)
        if (Mix_Playing(c) && Mix_GetChunk(c) == t.chunk) return true;
      return false;
    };
    auto victim = music_.end();
    for (auto it = music_.begin(); it != music_.end(); ++it)
      if (!playing(*it) && (victim == music_.end() || it->lastUse < victim->lastUse)) victim = it;
    if (victim != music_.end()) {
      Mix_FreeChunk(victim->chunk);
      music_.erase(victim);
    }
  }
  music_.push_back({file, chunk, uses_});
  return chunk;
}

void SdlMixerAudio::PlayEffect(const std::string& file) {
  Mix_Chunk* chunk = Effect(file);
  if (!chunk) return;
  // The same sound again at once adds nothing but loudness: it would only stack and clip.
  const std::uint32_t now = SDL_GetTicks();
  // An effect started at tick 1000 is refused at 1039 and plays at 1040. A refused call leaves the
  // stored tick alone, and the unsigned difference stays right when the tick counter wraps.
  if (auto last = started_.find(chunk); last != started_.end() && now - last->second < kRepeatMs)
    return;
  started_[chunk] = now;
  if (Mix_PlayChannel(-1, chunk, 0) < 0) {
    // Every effect channel is busy: the oldest sound gives way.
    int oldest = Mix_GroupOldest(kEffectGroup);
    if (oldest >= 0) {
      Mix_HaltChannel(oldest);
      Mix_PlayChannel(oldest, chunk, 0);
    }
  }
}

void SdlMixerAudio::CrossfadeMusic(const std::string& file, double seconds) {
  if (file == playing_) return;
  const int ms = Milliseconds(seconds);
  if (Mix_Playing(musicChannel_)) {
    if (ms > 0)
      Mix_FadeOutChannel(musicChannel_, ms);
    else
      Mix_HaltChannel(musicChannel_);
  }
  // Stored before loading, so asking again for an unreadable file returns at the top without
  // another attempt.
  playing_ = file;
  if (file.empty()) return;
  Mix_Chunk* chunk = Music(file);
  if (!chunk) return;
  musicChannel_ = 1 - musicChannel_;
  Mix_HaltChannel(musicChannel_);  // a loop still fading out there gives way
  // The fade-in climbs to the channel's own volume, so that is set to full first.
  Mix_Volume(musicChannel_, MIX_MAX_VOLUME);
  if (ms > 0)
    Mix_FadeInChannel(musicChannel_, chunk, -1, ms);
  else
    Mix_PlayChannel(musicChannel_, chunk, -1);
}

void SdlMixerAudio::SetVolume(AudioBus bus, float volume) {
  const int v = MixVolume(volume);
  if (bus == AudioBus::Music) {
    musicVolume_ = volume;
    for (Track& t : music_) Mix_VolumeChunk(t.chunk, v);
  } else {
    effectsVolume_ = volume;
    for (auto& [file, chunk] : effects_)
      if (chunk) Mix_VolumeChunk(chunk, v);
  }
}

}  // namespace q
