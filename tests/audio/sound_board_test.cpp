// The sound board on the silent device: what each cue, step and change of music asks of the
// device, mute and the volumes, the footsteps' cadence, the windows' sounds, and the shipped
// files the tables name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "audio/footsteps.hpp"
#include "audio/sound_board.hpp"
#include "audio/window_sounds.hpp"
#include "engine/core/engine.hpp"
#include "engine/services/log.hpp"
#include "engine/services/storage.hpp"

namespace q::audio {
namespace {

using Kind = AudioRequest::Kind;

// Keeps the order of the requests and leaves out volume and music, so a test can compare just the
// effects. The names are copied, so the result stays valid after requests.clear().
std::vector<std::string> Effects(const NullAudio& d) {
  std::vector<std::string> out;
  for (const AudioRequest& r : d.requests)
    if (r.kind == Kind::Effect) out.push_back(r.file);
  return out;
}

TEST(SoundBoard, EachCueAndStepPlaysItsOwnFile) {
  NullAudio device;
  SoundBoard board(device);
  std::set<std::string> seen;
  // Count stands one past the last cue, so a newly added cue is tested here without a change to
  // the loop.
  for (int c = 0; c < static_cast<int>(Cue::Count); ++c) {
    device.requests.clear();
    board.Play(static_cast<Cue>(c));
    ASSERT_EQ(Effects(device).size(), 1u) << c;
    // insert().second is false when the name is already in the set, which is how a file used by
    // two cues is caught.
    EXPECT_TRUE(seen.insert(Effects(device)[0]).second) << "two cues share " << Effects(device)[0];
  }
  // The feet take turns: left, right, left, on whatever ground they are.
  device.requests.clear();
  board.Footstep(Ground::Stone);
  board.Footstep(Ground::Stone);
  // The third step is on new ground yet expects the file ending in _1: the turn of the feet is
  // kept across grounds and does not restart. Had each ground its own count, the result here would
  // be the same, but two stone steps followed by one grass step also fit left, right, left.
  board.Footstep(Ground::Grass);
  EXPECT_EQ(Effects(device), (std::vector<std::string>{"audio/effects/step_stone_1.ogg",
                                                       "audio/effects/step_stone_2.ogg",
                                                       "audio/effects/step_grass_1.ogg"}));
}

TEST(SoundBoard, MuteSilencesBothBusesAndDropsEffectsUntilLifted) {
  NullAudio device;
  SoundBoard board(device);
  // The arguments are the music volume, the effects volume and mute. Each call sends two volume
  // requests, music first and then effects, and the indices below rely on that order.
  board.SetVolumes(0.5f, 0.25f, true);
  board.Play(Cue::Buy);
  board.Footstep(Ground::Sand);
  board.PlayMusic(Music::Town);  // the loop goes on, unheard, so that unmuting resumes it
  // Two volumes and the music make three: the cue and the footstep left no request while muted.
  ASSERT_EQ(device.requests.size(), 3u);
  EXPECT_EQ(device.requests[0].kind, Kind::Volume);
  EXPECT_EQ(device.requests[0].volume, 0);
  EXPECT_EQ(device.requests[1].volume, 0);
  EXPECT_EQ(device.requests[2].kind, Kind::Music);
  device.requests.clear();
  board.SetVolumes(0.5f, 0.25f, false);
  board.Play(Cue::Buy);
  ASSERT_EQ(device.requests.size(), 3u);
  EXPECT_EQ(device.requests[0].bus, AudioBus::Music);
  // 0.5 and 0.25 are exact in binary, so comparing the floats for equality is sound here.
  EXPECT_EQ(device.requests[0].volume, 0.5f);
  EXPECT_EQ(device.requests[1].bus, AudioBus::Effects);
  EXPECT_EQ(device.requests[1].volume, 0.25f);
  EXPECT_EQ(device.requests[2].file, "audio/effects/buy.ogg");
  // Effects turned all the way down are not played at all.
  device.requests.clear();
  board.SetVolumes(0.5f, 0, false);
  board.Play(Cue::Buy);
  EXPECT_TRUE(Effects(device).empty());
}

TEST(MusicDirector, CrossfadesOnlyOnAChangeAndSaysSo) {
  NullAudio device;
  MusicDirector music(device, 1.5);
  std::vector<std::string> lines;
  // The sink writes into the local vector by reference, so it has to be removed before that vector
  // goes. Removal also comes before the first ASSERT, which could leave the test early and keep
  // the sink registered.
  int sink = Log::AddSink([&](LogLevel, std::string_view l) { lines.emplace_back(l); });
  Log::SetQuiet(true);
  music.Play(Music::Town);
  music.Play(Music::Town);
  music.Play(Music::Battle);
  music.Play(Music::None);
  Log::SetQuiet(false);
  Log::RemoveSink(sink);
  // Four calls give three requests, since the second Town changes nothing. The log lines follow
  // the same count.
  ASSERT_EQ(device.requests.size(), 3u);
  EXPECT_EQ(device.requests[0].file, "audio/music/town.ogg");
  EXPECT_EQ(device.requests[1].file, "audio/music/battle.ogg");
  EXPECT_EQ(device.requests[1].seconds, 1.5);
  EXPECT_EQ(device.requests[2].file, "");  // fades to silence
  EXPECT_EQ(lines, (std::vector<std::string>{"music: none -> town (crossfade 1.5 s)",
                                             "music: town -> battle (crossfade 1.5 s)",
                                             "music: battle -> none (crossfade 1.5 s)"}));
}

TEST(NullAudioTest, ALongRunKeepsTheLatestRequestsWithinItsBound) {
  NullAudio device;
  // The loop runs to kKept inclusive, one request more than the bound, which forces the older ones
  // out. With a bound of 100, requests 0 to 100 are made, 0 to 49 are dropped and 50 to 100 stay:
  // 51 in all, or kKept / 2 + 1.
  for (std::size_t i = 0; i <= NullAudio::kKept; ++i) device.PlayEffect(std::to_string(i));
  EXPECT_EQ(device.requests.size(), NullAudio::kKept / 2 + 1);
  EXPECT_EQ(device.requests.back().file, std::to_string(NullAudio::kKept));
  EXPECT_EQ(device.requests.front().file, std::to_string(NullAudio::kKept / 2));
}

TEST(Tables, MapsAndGroundsHaveTheirSounds) {
  EXPECT_EQ(MusicOfMap("town"), Music::Town);
  EXPECT_EQ(MusicOfMap("bamboo_forest"), Music::BambooForest);
  EXPECT_EQ(MusicOfMap("pine_ridge"), Music::PineRidge);
  EXPECT_EQ(MusicOfMap("dungeon"), Music::Dungeon);
  // A map the table doesn't know gives no value, which is distinct from Music::None.
  EXPECT_EQ(MusicOfMap("nowhere"), std::nullopt);
  EXPECT_EQ(GroundOfTerrain("石板"), Ground::Stone);
  EXPECT_EQ(GroundOfTerrain("水"), Ground::Wood);  // only a bridge is walked over water
  EXPECT_EQ(GroundOfTerrain("岩浆"), std::nullopt);
}

// Every file the tables name is shipped, is Ogg Vorbis, and the whole set stays small.
TEST(Tables, EveryNamedFileIsAShippedOggVorbis) {
  std::vector<std::string> files;
  for (int c = 0; c < static_cast<int>(Cue::Count); ++c)
    files.emplace_back(EffectFile(static_cast<Cue>(c)));
  // Two files a ground, one for each foot, with 0 and 1 as the index.
  for (int g = 0; g < static_cast<int>(Ground::Count); ++g)
    for (int s = 0; s < 2; ++s) files.emplace_back(FootstepFile(static_cast<Ground>(g), s));
  // Starts at 1 and so leaves out value 0, unlike the loops above. Music::None asks the device for
  // an empty name, so it has no file to look for.
  for (int m = 1; m < static_cast<int>(Music::Count); ++m)
    files.emplace_back(MusicFile(static_cast<Music>(m)));
  std::uintmax_t total = 0;
  for (const std::string& f : files) {
    const auto path = Storage::AssetsPath() / f;
    auto bytes = Storage::ReadFile(path);
    ASSERT_TRUE(bytes) << f;
    // An Ogg page begins with OggS, and the first Vorbis header is a byte 1 followed by the word
    // vorbis. The v is not a hex digit, so the escape in the next line ends after 01.
    EXPECT_EQ(bytes->substr(0, 4), "OggS") << f;
    EXPECT_NE(bytes->find("\x01vorbis"), std::string::npos) << f;
    total += bytes->size();
  }
  // 5u << 20 is 5,242,880 bytes for all the files together.
  EXPECT_LT(total, 5u << 20) << "the sounds should stay a few MiB";
}

// A walker, the footsteps that follow it and a silent device to record them. The order of the
// members matters: the objects come from the engine and the board holds the device, so both must
// be built first and destroyed last. The board is installed globally, so the destructor takes it
// out before the members go.
struct Walk : ::testing::Test {
  Engine engine{{.fixedStep = 1.0 / 60}};
  NullAudio device;
  SoundBoard board{device};
  GameObject& walker = engine.CreateObject("Walker");
  Footsteps& steps = engine.CreateObject("Steps").AddComponent<Footsteps>();

  Walk() {
    SoundBoard::Install(&board);
    steps.walker = [this] { return &walker; };
    // The ground changes at x = 10: the first walk from 0 to 5 stays on grass, and the jump to 20
    // lands on stone.
    steps.groundAt = [](Vec2 p) { return p.x < 10 ? Ground::Grass : Ground::Stone; };
  }
  ~Walk() override { SoundBoard::Install(nullptr); }
  // Moves `units` to the right at `speed` units a second.
  void WalkRight(float units, float speed) {
    // The 60 must match the engine's fixed step. 5 units at 5 a second make 60 frames of 1/12
    // unit; adding 0.5 rounds to the nearest frame instead of cutting down.
    const int frames = static_cast<int>(units / speed * 60 + 0.5f);
    for (int i = 0; i < frames; ++i) {
      walker.transform().SetPosition(walker.transform().position() + Vec3{speed / 60, 0, 0});
      engine.RunFrame();
    }
  }
};

TEST_F(Walk, AStepEachStrideOnTheGroundUnderfootAndNoneForAJump) {
  engine.RunFrame();
  WalkRight(5, 5);  // one second at the player's pace
  // The first step after 0.4 of a stride, then one a stride: 0.5, 1.75, 3.0, 4.25.
  EXPECT_EQ(Effects(device).size(), 4u);
  device.requests.clear();
  // From 5 to 20 is 15 units within one frame, twelve strides' length, yet it must give no step.
  walker.transform().SetPosition({20, 0, 0});  // a map change
  engine.RunFrame();
  EXPECT_TRUE(Effects(device).empty());
  // Exactly one stride of 1.25 units, walked in 15 frames, so one step is due wherever in the
  // stride the count stood.
  WalkRight(1.25f, 5);
  ASSERT_EQ(Effects(device).size(), 1u);
  EXPECT_NE(Effects(device)[0].find("step_stone"), std::string::npos);
  device.requests.clear();
  for (int i = 0; i < 120; ++i) engine.RunFrame();  // standing still
  EXPECT_TRUE(Effects(device).empty());
}

TEST(WindowSoundsTest, AWindowSoundsWhenItComesAndGoesButNotForHowItStarted) {
  Engine engine({.fixedStep = 1.0 / 60});
  NullAudio device;
  SoundBoard board(device);
  SoundBoard::Install(&board);
  GameObject& bag = engine.CreateObject("Bag");
  GameObject& notice = engine.CreateObject("Notice");
  GameObject& announcement = engine.CreateObject("Announcement");
  bag.SetActive(false);
  notice.SetActive(false);
  auto& sounds = engine.CreateObject("Sounds").AddComponent<WindowSounds>();
  sounds.Watch(bag);
  // The second cue is empty, so the notice is heard when it comes and goes silently.
  sounds.Watch(notice, Cue::Notice, std::nullopt);
  sounds.Watch(announcement);
  // The first frame must add no sound, although the announcement is already showing.
  engine.RunFrame();
  EXPECT_TRUE(device.requests.empty());
  bag.SetActive(true);
  notice.SetActive(true);
  engine.RunFrame();
  bag.SetActive(false);
  notice.SetActive(false);
  announcement.SetActive(false);
  engine.RunFrame();
  // Nothing changed since the frame before, so this one must not repeat the closing sounds.
  engine.RunFrame();
  SoundBoard::Install(nullptr);
  // The two closing sounds belong to the bag and the announcement. The latter was open from the
  // start, so it is heard only as it goes.
  EXPECT_EQ(Effects(device),
            (std::vector<std::string>{"audio/effects/window_open.ogg", "audio/effects/notice.ogg",
                                      "audio/effects/window_close.ogg",
                                      "audio/effects/window_close.ogg"}));
}

}  // namespace
}  // namespace q::audio
