// A remote avatar walking toward its reported position, its 5 s snap and its animator.
#include <gtest/gtest.h>

#include "world_fixture.hpp"

namespace movement_test {
namespace {

// An avatar at `at` with `speed`, started (its first frame has run).
q::OtherPlayerPositionSync& StartedAvatar(World& w, q::Vec3 at, int speed) {
  w.avatarTemplate.GetComponent<q::OtherPlayerPositionSync>()->speed = speed;
  auto& obj = w.engine.Instantiate(w.avatarTemplate, at);
  auto* sync = obj.GetComponent<q::OtherPlayerPositionSync>();
  sync->position = at;
  w.RunFrames(1);
  return *sync;
}

TEST(AvatarWalk, ThreeUnitsAtSpeedTwoTakeOneAndAHalfSeconds) {
  World w;
  auto& a = StartedAvatar(w, {0, 0, 0}, 2);
  a.position = {3, 0, 0};
  w.RunFrames(60);  // 1 s: two units walked
  EXPECT_NEAR(a.transform().position().x, 2, 1e-3);
  w.RunFrames(28);  // 88 frames: not there yet
  EXPECT_LT(a.transform().position().x, 3.f);
  EXPECT_GT(a.transform().position().x, 2.9f);
  w.RunFrames(3);  // 91 frames: landed exactly, and stays
  EXPECT_EQ(a.transform().position(), q::Vec3(3, 0, 0));
  w.RunFrames(30);
  EXPECT_EQ(a.transform().position(), q::Vec3(3, 0, 0));
}

TEST(AvatarWalk, WalksTheStraightLine) {
  World w;
  auto& a = StartedAvatar(w, {1, 1, 0}, 5);
  a.position = {4, 5, 0};  // 5 units away along (0.6, 0.8)
  w.RunFrames(30);         // half a second: half the way
  q::Vec3 p = a.transform().position();
  EXPECT_NEAR(p.x, 2.5, 1e-3);
  EXPECT_NEAR(p.y, 3.0, 1e-3);
}

TEST(AvatarWalk, SnapsOntoItsTargetAtTheFirstFrameAndEveryFiveSeconds) {
  World w;
  auto& obj = w.engine.Instantiate(w.avatarTemplate, q::Vec3{0, 0, 0});
  auto& a = *obj.GetComponent<q::OtherPlayerPositionSync>();
  a.speed = 0;  // only the snap moves it
  a.position = {50, 60, 0};
  w.RunFrames(1);
  EXPECT_EQ(obj.transform().position(), q::Vec3(50, 60, 0));

  // The first frame ran at time 0; the next snap comes in the frame at 5 s, the 300th after.
  a.position = {-20, 0, 0};
  for (int frame = 1; frame < 300; ++frame) {
    w.RunFrames(1);
    ASSERT_EQ(obj.transform().position(), q::Vec3(50, 60, 0)) << "at " << w.engine.time();
  }
  w.RunFrames(1);
  EXPECT_EQ(obj.transform().position(), q::Vec3(-20, 0, 0)) << "at " << w.engine.time();
}

TEST(AvatarWalk, SnapCatchesUpAnAvatarFarBehind) {
  World w;
  auto& a = StartedAvatar(w, {0, 0, 0}, 1);
  a.position = {100, 0, 0};
  w.RunFrames(4 * 60);
  EXPECT_NEAR(a.transform().position().x, 4, 1e-2);  // walking
  w.RunFrames(61);                                   // past 5 s since the first frame
  EXPECT_EQ(a.transform().position(), q::Vec3(100, 0, 0));
}

TEST(AvatarWalk, AnimatorShowsTheWayAndTheDistanceLeft) {
  World w;
  auto& a = StartedAvatar(w, {0, 0, 0}, 2);
  auto* anim = a.gameObject().GetComponent<q::Animator>();
  ASSERT_NE(anim, nullptr);
  // Before any walk it faces down, standing.
  EXPECT_EQ(anim->GetFloat("Horizontal"), 0.f);
  EXPECT_EQ(anim->GetFloat("Vertical"), -1.f);
  EXPECT_EQ(anim->GetFloat("Magnitude"), 0.f);

  a.position = {-3, 0, 0};
  w.RunFrames(30);  // one unit walked, two to go
  EXPECT_FLOAT_EQ(anim->GetFloat("Horizontal"), -1);
  EXPECT_FLOAT_EQ(anim->GetFloat("Vertical"), 0);
  EXPECT_NEAR(anim->GetFloat("Magnitude"), 2, 1e-3);

  w.RunFrames(90);  // arrived: standing
  EXPECT_EQ(anim->GetFloat("Magnitude"), 0.f);
  EXPECT_EQ(a.transform().position(), q::Vec3(-3, 0, 0));

  // A target within one step is reached at once: nothing left to walk, the facing stays.
  a.position = {-3, 1, 0};
  w.RunFrames(20);  // on the way up
  EXPECT_FLOAT_EQ(anim->GetFloat("Vertical"), 1);
  q::Vec3 near = a.transform().position() + q::Vec3{-0.01f, 0, 0};
  a.position = near;
  w.RunFrames(1);
  EXPECT_EQ(a.transform().position(), near);
  EXPECT_EQ(anim->GetFloat("Magnitude"), 0.f);
  EXPECT_FLOAT_EQ(anim->GetFloat("Vertical"), 1);
}

}  // namespace
}  // namespace movement_test
