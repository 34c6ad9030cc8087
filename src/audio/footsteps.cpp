#include "audio/footsteps.hpp"

#include "audio/sound_board.hpp"

namespace q::audio {

namespace {
// A walk that starts hears its first step after a short way, not a whole stride.
constexpr float kFirstStep = 0.6f;
}  // namespace

void Footsteps::Update() {
  GameObject* w = walker ? walker() : nullptr;
  if (!w || !w->activeInHierarchy()) {
    last_.reset();
    return;
  }
  Vec3 p3 = w->transform().position();
  Vec2 p{p3.x, p3.y};
  if (!last_) {
    last_ = p;
    walked_ = strideLength * kFirstStep;
    return;
  }
  float d = (p - *last_).Magnitude();
  last_ = p;
  if (d > jumpDistance || d < 1e-5f) {
    walked_ = strideLength * kFirstStep;
    return;
  }
  walked_ += d;
  if (walked_ < strideLength) return;
  walked_ -= strideLength;
  if (SoundBoard* board = SoundBoard::current())
    board->Footstep(groundAt ? groundAt(p) : Ground::Grass);
}

}  // namespace q::audio
