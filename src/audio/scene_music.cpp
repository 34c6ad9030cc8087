/*
 * Passes the wanted loop to the board each frame; the board's director ignores repeats.
 */
#include "audio/scene_music.hpp"

#include "audio/sound_board.hpp"

namespace q::audio {

void SceneMusic::Update() {
  SoundBoard* board = SoundBoard::current();
  if (!board || !wanted) return;
  if (auto music = wanted()) board->PlayMusic(*music);
}

}  // namespace q::audio
