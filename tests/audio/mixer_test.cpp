// The SDL mixer backend on SDL's disk driver, which writes what would reach the speakers to a
// file: effects and a crossfade come out as sound, one effect started twice at once plays once,
// a missing file is a log line and silence.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include <SDL_mixer.h>

#include "engine/platform/sdl_mixer_audio.hpp"
#include "engine/services/log.hpp"
#include "engine/services/storage.hpp"

namespace q {
namespace {

struct DiskAudio : ::testing::Test {
  std::filesystem::path file;
  DiskAudio() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quendrith-disk-XXXXXX").string();
    int fd = ::mkstemp(pattern.data());
    if (fd >= 0) ::close(fd);
    file = pattern;
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  }
  ~DiskAudio() override {
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
    std::filesystem::remove(file);
  }
  // The loudest sample written (16-bit stereo), and how many there are.
  std::pair<int, std::size_t> Written() const {
    auto bytes = Storage::ReadFile(file);
    if (!bytes) return {0, 0};
    int peak = 0;
    for (std::size_t i = 0; i + 1 < bytes->size(); i += 2) {
      int16_t s = static_cast<int16_t>(static_cast<uint8_t>((*bytes)[i]) |
                                       (static_cast<uint8_t>((*bytes)[i + 1]) << 8));
      peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    return {peak, bytes->size() / 2};
  }
};

TEST_F(DiskAudio, EffectsAndMusicReachTheDriver) {
  std::string error;
  {
    auto mixer = SdlMixerAudio::Open(error);
    ASSERT_TRUE(mixer) << error;
    EXPECT_EQ(mixer->name(), "disk");
    mixer->SetVolume(AudioBus::Music, 0.8f);
    mixer->PlayEffect("audio/effects/strike.ogg");
    mixer->PlayEffect("audio/effects/strike.ogg");  // at once again: not stacked
    EXPECT_EQ(Mix_Playing(-1), 1);
    mixer->PlayEffect("audio/effects/button.ogg");
    EXPECT_EQ(Mix_Playing(-1), 2);
    mixer->CrossfadeMusic("audio/music/town.ogg", 0.2);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    mixer->CrossfadeMusic("audio/music/battle.ogg", 0.2);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  auto [peak, samples] = Written();
  EXPECT_GT(samples, 0u);
  EXPECT_GT(peak, 1000) << "the driver got only silence";
}

TEST_F(DiskAudio, AMissingFileIsSaidAndPlaysNothing) {
  std::vector<std::string> warnings;
  int sink = Log::AddSink([&](LogLevel level, std::string_view l) {
    if (level == LogLevel::Warning) warnings.emplace_back(l);
  });
  Log::SetQuiet(true);
  std::string error;
  {
    auto mixer = SdlMixerAudio::Open(error);
    ASSERT_TRUE(mixer) << error;
    mixer->PlayEffect("audio/effects/none.ogg");
    mixer->PlayEffect("audio/effects/none.ogg");
    mixer->CrossfadeMusic("audio/music/none.ogg", 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  Log::SetQuiet(false);
  Log::RemoveSink(sink);
  EXPECT_EQ(Written().first, 0);
  ASSERT_EQ(warnings.size(), 2u) << "once for the effect, once for the music";
  EXPECT_NE(warnings[0].find("audio/effects/none.ogg could not be read"), std::string::npos);
}

}  // namespace
}  // namespace q
