// The patrol: per-frame steps of at most `speed`, the 3 s stops, the pause before each round.
#include "battle_test_support.hpp"
#include "engine/services/random.hpp"

namespace q::testing {
namespace {

struct PatrolTest : EngineTest {
  GameObject& home = Marker("home", {0, 0, 0});
  GameObject& stop1 = Marker("stop1", {3, 0, 0});
  GameObject& stop2 = Marker("stop2", {3, 4, 0});
  GameObject* monster = nullptr;

  MonsterMove& Make(float speed, Vec3 at = {0, 0, 0}) {
    monster = &engine.CreateObject("怪");
    monster->SetActive(false);
    monster->transform().SetPosition(at);
    auto& move = monster->AddComponent<MonsterMove>();
    move.monster = monster;
    move.originalPosition = &home;
    move.position1 = &stop1;
    move.position2 = &stop2;
    move.speed = speed;
    monster->SetActive(true);
    return move;
  }
  Vec3 At() const { return monster->transform().position(); }
  // The frame time at which the monster first moves.
  double FirstMove() {
    const Vec3 from = At();
    const double until = engine.time() + 5;
    while (At() == from && engine.time() < until) Frame();
    return engine.time();
  }
};

TEST_F(PatrolTest, TheRoundStartsAfterAPauseOfAFifthToOneSecond) {
  for (std::uint64_t seed = 1; seed <= 8; ++seed) {
    Random::Seed(seed);
    const double shown = engine.time();
    Make(0.5f);
    const double moved = FirstMove() - shown;
    EXPECT_GE(moved, 0.2);
    EXPECT_LE(moved, 1.0 + kStep + 1e-9);
    engine.Destroy(*monster);
    Frame();
  }
}

TEST_F(PatrolTest, StepsOfSpeedPerFrameThenThreeSecondsAtEachMarker) {
  Make(0.5f);
  FirstMove();
  EXPECT_NEAR(At().x, 0.5f, 1e-5);
  Frame();
  EXPECT_NEAR(At().x, 1.0f, 1e-5);
  while (At() != stop1.transform().position()) Frame();  // the last step lands on the marker
  const double arrived = engine.time();
  while (At() == stop1.transform().position()) Frame();
  EXPECT_NEAR(engine.time() - arrived, 3 + kStep, 1e-6);
  EXPECT_NEAR(At().y, 0.5f, 1e-5) << "the second leg, toward stop2";
  // Markers are read afresh each frame: moved, the leg follows.
  stop2.transform().SetPosition({3, 2, 0});
  while (At() != stop2.transform().position()) Frame();
  EXPECT_EQ(At(), Vec3(3, 2, 0));
}

TEST_F(PatrolTest, AMonsterAtItsFirstStopWaitsThereAndOneWithoutSpeedStands) {
  Make(0.5f, {3.05f, 0, 0});
  const double shown = engine.time();
  const double moved = FirstMove() - shown;
  EXPECT_GE(moved, 3.2);  // pause, then the 3 s stop with no step
  EXPECT_NEAR(At().y, 0.5f, 1e-3);
  engine.Destroy(*monster);
  Frame();

  Make(0);
  RunFor(3);
  EXPECT_EQ(At(), Vec3(0, 0, 0));
}

// Hidden for a battle, the monster stands where it was met and starts its round afresh when shown.
TEST_F(PatrolTest, AHiddenMonsterStandsStill) {
  Make(0.05f);
  FirstMove();
  Frames(5);
  monster->SetActive(false);
  const Vec3 met = At();
  RunFor(2);
  EXPECT_EQ(At(), met);
}

}  // namespace
}  // namespace q::testing
