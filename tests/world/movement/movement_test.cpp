// The local player's movement step: both moving modes, the glide to a stop, the camera and the
// animator parameters.
#include <gtest/gtest.h>

#include <cmath>

#include "world_fixture.hpp"

namespace movement_test {
namespace {

using MovingMode = q::UIManager::MovingMode;
// One moving mode with a label for failure messages, so that a test can run the same steps for the
// buttons and the joystick.
struct Mode {
  MovingMode movingMode;
  const char* name;
};
constexpr Mode kButtons{MovingMode::DirectionButtons, "direction buttons"};
constexpr Mode kJoystick{MovingMode::Joystick, "joystick"};

// The input of the mode, and whether it counts as released.
q::Vec2& Input(World& w, Mode m) {
  // Returns a reference into the world, so tests can set the input and later read what the
  // movement step has made of it. It must not outlive `w`.
  return m.movingMode == MovingMode::DirectionButtons ? w.ui.direction : w.circle.direction;
}
void SetReleased(World& w, Mode m, bool released) {
  if (m.movingMode == MovingMode::DirectionButtons)
    w.ui.isMovingBtnUp = released;
  else
    w.circle.isMouseButtonUp = released;
}

TEST(Movement, ReleasedInputShrinksByATenthAndSnapsToZeroPerAxis) {
  // Speed 5 at 60 frames per second: t = (5 + 1) / 60 = 0.1. Starting from 1 the input first
  // falls below 0.2 in the 16th frame, from -0.5 in the 9th.
  for (Mode m : {kButtons, kJoystick}) {
    SCOPED_TRACE(m.name);
    World w;
    w.ui.movingMode = m.movingMode;
    w.MakePlayer();
    // The axes start apart to show that each one snaps by its own size: 0.9^15 is 0.206 and 0.9^16
    // is 0.185, while 0.5 * 0.9^8 is 0.215 and 0.5 * 0.9^9 is 0.194. The sign does not matter,
    // only the distance from 0.
    Input(w, m) = {1, -0.5f};
    SetReleased(w, m, true);
    for (int frame = 1; frame <= 16; ++frame) {
      w.RunFrames(1);
      q::Vec2 d = Input(w, m);
      float expectX = frame < 16 ? std::pow(0.9f, static_cast<float>(frame)) : 0.f;
      float expectY = frame < 9 ? -0.5f * std::pow(0.9f, static_cast<float>(frame)) : 0.f;
      EXPECT_NEAR(d.x, expectX, 1e-4) << "frame " << frame;
      EXPECT_NEAR(d.y, expectY, 1e-4) << "frame " << frame;
      // An exact comparison: the tolerance above would also accept a tiny remainder, but the input
      // has to become 0 in this very frame and not before.
      EXPECT_EQ(d.x == 0, frame >= 16) << "frame " << frame;
      EXPECT_EQ(d.y == 0, frame >= 9) << "frame " << frame;
    }
  }
}

TEST(Movement, HeldInputIsNotDecayed) {
  for (Mode m : {kButtons, kJoystick}) {
    SCOPED_TRACE(m.name);
    World w;
    w.ui.movingMode = m.movingMode;
    w.MakePlayer();
    Input(w, m) = {0, 1};
    SetReleased(w, m, false);
    // Long enough for a released input of 1 to reach 0, which takes 16 frames, so any decay would
    // show.
    w.RunFrames(30);
    EXPECT_EQ(Input(w, m), q::Vec2(0, 1));
  }
}

TEST(Movement, HeldDirectionButtonWalksAtSpeedUnitsPerSecond) {
  struct Case {
    q::Vec2 direction;
    int speed;
    q::Vec3 after1s;
  };
  for (Case c : {Case{{0, 1}, 5, {0, 5, 0}}, Case{{-1, 0}, 5, {-5, 0, 0}},
                 Case{{1, 0}, 3, {3, 0, 0}}, Case{{0, -1}, 2, {0, -2, 0}}}) {
    World w;
    w.ui.movingMode = MovingMode::DirectionButtons;
    w.ui.direction = c.direction;
    w.ui.isMovingBtnUp = false;
    auto& move = w.MakePlayer({10, 20, 0});
    move.speed = c.speed;
    // Sixty frames make one second, so the way walked is direction times speed: from x = 10,
    // direction -1 at speed 5 ends at x = 5. The first frame already takes a full step.
    w.RunFrames(60);
    q::Vec3 p = move.transform().position();
    EXPECT_NEAR(p.x, 10 + c.after1s.x, 1e-3) << c.speed;
    EXPECT_NEAR(p.y, 20 + c.after1s.y, 1e-3) << c.speed;
    EXPECT_EQ(p.z, 0.f);
  }
}

TEST(Movement, DiagonalJoystickIsScaledWithYUsingTheScaledX) {
  World w;
  w.ui.movingMode = MovingMode::Joystick;
  w.circle.direction = {0.7071f, 0.7071f};
  w.circle.isMouseButtonUp = false;
  auto& move = w.MakePlayer();
  move.speed = 6;
  w.RunFrames(10);  // 1/6 s at 6 units/s: the position is the movement vector itself
  q::Vec3 p = move.transform().position();
  // The numbers come from scaling each axis by the other: x = 0.7071 * sqrt(1 - 0.5 / 2) = 0.6124,
  // then y = 0.7071 * sqrt(1 - 0.375 / 2) = 0.6374, where 0.375 is the square of the new x.
  // Scaling y by the original x would give 0.6124 for both, so the order of the two steps matters.
  EXPECT_NEAR(p.x, 0.6124, 1e-3);
  EXPECT_NEAR(p.y, 0.6374, 1e-3);
  EXPECT_GT(p.y, p.x);
  // Slower than walking straight; the figure faces the normalised direction.
  auto* anim = move.animator.get();
  // The length of (0.6124, 0.6374) is 0.884. It is passed on as the magnitude, and dividing by it
  // gives the facing, about (0.693, 0.721).
  EXPECT_NEAR(anim->GetFloat("Magnitude"), std::hypot(0.6124, 0.6374), 1e-3);
  EXPECT_LT(anim->GetFloat("Magnitude"), 1.f);
  EXPECT_NEAR(anim->GetFloat("Horizontal"), 0.6124 / std::hypot(0.6124, 0.6374), 1e-3);
  EXPECT_NEAR(anim->GetFloat("Vertical"), 0.6374 / std::hypot(0.6124, 0.6374), 1e-3);
}

TEST(Movement, FacingFollowsTheInputAndStaysWhenItStops) {
  // Buttons give the facing as it is; the joystick gives it normalised, and (0, 0) when the
  // vector is too short to normalise. A zero input keeps the last facing.
  struct Case {
    Mode mode;
    q::Vec2 input;
    q::Vec2 facing;
  };
  for (Case c : {Case{kButtons, {0.5f, 0}, {0.5f, 0}}, Case{kButtons, {0, 0}, {0, -1}},
                 Case{kButtons, {1e-30f, 0}, {1e-30f, 0}}, Case{kJoystick, {0.5f, 0}, {1, 0}},
                 Case{kJoystick, {0, 0.3f}, {0, 1}}, Case{kJoystick, {0, 0}, {0, -1}},
                 Case{kJoystick, {1e-30f, 0}, {0, 0}}}) {
    SCOPED_TRACE(testing::Message() << c.mode.name << " " << c.input.x << "," << c.input.y);
    World w;
    w.ui.movingMode = c.mode.movingMode;
    auto& move = w.MakePlayer();
    Input(w, c.mode) = c.input;
    // Held, because a released input would shrink before it is used: 0.5 would give a facing of
    // 0.45 with the buttons.
    SetReleased(w, c.mode, false);
    w.RunFrames(1);
    // This comparison is relative to the size of the values, so 1e-30 and 0 count as different,
    // which a fixed tolerance would miss. The rows with a zero input expect (0, -1), the facing
    // from the start.
    EXPECT_FLOAT_EQ(move.animator->GetFloat("Horizontal"), c.facing.x);
    EXPECT_FLOAT_EQ(move.animator->GetFloat("Vertical"), c.facing.y);
  }
}

TEST(Movement, AfterTheGlideTheFigureKeepsFacingTheLastStep) {
  World w;
  w.ui.movingMode = MovingMode::DirectionButtons;
  auto& move = w.MakePlayer();
  w.ui.direction = {1, 0};
  w.ui.isMovingBtnUp = true;
  // Well past the 16th frame, in which the input of 1 falls below 0.2 and becomes 0.
  w.RunFrames(40);
  // The last step was taken with 0.9^15 before the input snapped to 0.
  EXPECT_NEAR(move.animator->GetFloat("Horizontal"), std::pow(0.9, 15), 1e-4);
  // The start facing has -1 here. The steps of the glide wrote both axes, so 0 is what stays.
  EXPECT_EQ(move.animator->GetFloat("Vertical"), 0.f);
  EXPECT_EQ(move.animator->GetFloat("Magnitude"), 0.f);
}

TEST(Movement, OtherMovingModesDoNothing) {
  for (int mode : {0, 3, -1}) {
    World w;
    w.ui.movingMode = MovingMode::DirectionButtons;
    w.ui.direction = {0, 1};
    w.ui.isMovingBtnUp = false;
    auto& move = w.MakePlayer({1, 1, 0});
    // Walking first gives the position, the camera and the animator values that differ from the
    // start, so a reset would be noticed as well as a step.
    w.RunFrames(3);
    q::Vec3 before = move.transform().position();
    q::Vec3 cameraBefore = w.camera->transform().position();
    float h = move.animator->GetFloat("Horizontal"), v = move.animator->GetFloat("Vertical"),
          mag = move.animator->GetFloat("Magnitude");

    w.ui.movingMode = static_cast<MovingMode>(mode);
    // Both inputs are set to a released, non-zero value: whichever one an unknown mode fell back
    // to, the figure would move and the input would shrink.
    w.ui.direction = {1, 0};
    w.ui.isMovingBtnUp = true;
    w.circle.direction = {1, 0};
    w.circle.isMouseButtonUp = true;
    w.RunFrames(30);
    EXPECT_EQ(move.transform().position(), before) << mode;
    EXPECT_EQ(w.camera->transform().position(), cameraBefore) << mode;
    EXPECT_EQ(move.animator->GetFloat("Horizontal"), h) << mode;
    EXPECT_EQ(move.animator->GetFloat("Vertical"), v) << mode;
    EXPECT_EQ(move.animator->GetFloat("Magnitude"), mag) << mode;
    EXPECT_EQ(w.ui.direction, q::Vec2(1, 0)) << mode;  // not decayed either
    EXPECT_EQ(w.circle.direction, q::Vec2(1, 0)) << mode;
  }
}

TEST(Movement, CameraFollowsOnlyThePlayerNamedAfterTheNickname) {
  for (bool named : {true, false}) {
    World w;
    w.ui.movingMode = MovingMode::DirectionButtons;
    w.ui.direction = {1, 0};
    w.ui.isMovingBtnUp = false;
    // Placed off the player on all three axes, so that following and staying put give different
    // positions in each of them.
    w.camera->transform().SetPosition({0, 0, -10});
    auto& move = w.MakePlayer({3, 4, 0}, named ? "" : "someone else");
    w.RunFrames(6);
    q::Vec3 p = move.transform().position();
    // Followed in x, y and z (no bounds are set here), or left alone.
    EXPECT_EQ(w.camera->transform().position(), named ? p : q::Vec3(0, 0, -10));
  }
}

TEST(Movement, CameraIsClampedAfterTheStep) {
  World w;
  auto& maxMarker = w.engine.CreateObject("max");
  maxMarker.transform().SetPosition({5, 5, 0});
  auto& minMarker = w.engine.CreateObject("min");
  minMarker.transform().SetPosition({-5, -5, 0});
  w.camera->GetComponent<q::PlayerCamera>()->SetBounds(q::Ref<q::GameObject>(maxMarker),
                                                       q::Ref<q::GameObject>(minMarker));
  w.ui.movingMode = MovingMode::DirectionButtons;
  w.ui.direction = {1, 0};
  w.ui.isMovingBtnUp = false;
  // Starts inside the bounds and crosses the upper one on the way: at speed 5 the player passes x
  // = 5 after 0.2 s and ends at 9.
  auto& move = w.MakePlayer({4, 1, 0});
  w.RunFrames(60);
  EXPECT_NEAR(move.transform().position().x, 9, 1e-3);
  // x is held at the marker's 5, y = 1 lies within -5 to 5 and stays, and z is -10 although player
  // and markers are at 0: with bounds set the camera keeps its distance, while without them it
  // takes over the player's z.
  EXPECT_EQ(w.camera->transform().position(), q::Vec3(5, 1, -10));
}

}  // namespace
}  // namespace movement_test
