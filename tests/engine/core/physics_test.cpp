// Triggers and solid colliders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/physics/physics.hpp"

namespace {

// Logs the name of the other party: on the house it names the visitor, on a body it names the
// house.
struct TriggerLog : q::Component {
  std::vector<std::string> log;
  void OnTriggerEnter2D(q::Collider2D& other) override {
    log.push_back("enter " + other.gameObject().name);
  }
  void OnTriggerExit2D(q::Collider2D& other) override {
    log.push_back("exit " + other.gameObject().name);
  }
};

q::GameObject& Body(q::Engine& e, const std::string& name, q::Vec3 at, q::BodyType type) {
  auto& o = e.CreateObject(name);
  o.transform().SetPosition(at);
  o.AddComponent<q::Rigidbody2D>().bodyType = type;
  o.AddComponent<q::CircleCollider2D>().radius = 0.4f;
  return o;
}

// The house is a 4 by 4 trigger centred on the origin, so it covers -2 to 2 on both axes. The
// engine is declared before house because members are built in that order and house is created
// from it.
struct PhysicsTest : ::testing::Test {
  q::Engine e{{.fixedStep = 1.0 / 60}};
  q::GameObject& house = e.CreateObject("house");
  TriggerLog* log = nullptr;
  void SetUp() override {
    auto& box = house.AddComponent<q::BoxCollider2D>();
    box.isTrigger = true;
    box.size = {4, 4};
    log = &house.AddComponent<TriggerLog>();
  }
};

TEST_F(PhysicsTest, EnterAndLeaveAreReportedOnceEach) {
  auto& p = Body(e, "player", {10, 0, 0}, q::BodyType::Dynamic);
  e.RunFrame();
  p.transform().SetPosition({0, 0, 0});
  e.RunFrame();
  // A second frame inside must not add a second enter.
  e.RunFrame();
  p.transform().SetPosition({10, 0, 0});
  e.RunFrame();
  EXPECT_EQ(log->log, (std::vector<std::string>{"enter player", "exit player"}));
}

TEST_F(PhysicsTest, StaticBodyAndBodilessColliderSetOffNothing) {
  // Two overlaps that must stay silent: a static body inside the trigger, and a collider with no
  // body at all.
  auto& s = Body(e, "frozen", {0, 0, 0}, q::BodyType::Static);
  auto& wall = e.CreateObject("wall");
  wall.AddComponent<q::BoxCollider2D>();
  e.RunFrame();
  EXPECT_TRUE(log->log.empty());
  // The same body set dynamic again is reported from the next step.
  s.GetComponent<q::Rigidbody2D>()->bodyType = q::BodyType::Dynamic;
  e.RunFrame();
  EXPECT_EQ(log->log, std::vector<std::string>{"enter frozen"});
}

TEST_F(PhysicsTest, TwoBodiesInOneTriggerLeaveSeparately) {
  auto& a = Body(e, "a", {0, 1, 0}, q::BodyType::Dynamic);
  auto& b = Body(e, "b", {0, -1, 0}, q::BodyType::Kinematic);
  e.RunFrame();
  a.transform().SetPosition({20, 0, 0});
  e.RunFrame();
  // Both enters come first, in an order the test leaves open, so the exit is the third entry.
  ASSERT_EQ(log->log.size(), 3u);
  EXPECT_EQ(log->log[2], "exit a");
  b.SetActive(false);  // a body switched off ends its contact too
  e.RunFrame();
  EXPECT_EQ(log->log.back(), "exit b");
}

TEST_F(PhysicsTest, TheBodyHearsOfTheTriggerToo) {
  auto& p = Body(e, "player", {0, 0, 0}, q::BodyType::Dynamic);
  auto& own = p.AddComponent<TriggerLog>();
  e.RunFrame();
  EXPECT_EQ(own.log, std::vector<std::string>{"enter house"});
}

TEST(Physics, SolidCollidersPushDynamicBodiesOut) {
  q::Engine e({.fixedStep = 1.0 / 60});
  auto& wall = e.CreateObject("wall");
  wall.AddComponent<q::BoxCollider2D>().size = {2, 2};
  auto& p = Body(e, "player", {0.9f, 0, 0}, q::BodyType::Dynamic);
  e.RunFrame();
  // The wall reaches x = 1 and the circle has radius 0.4, so the centre is pushed from 0.9 to 1.4.
  // The right side is the nearest way out, which leaves y at 0.
  EXPECT_NEAR(p.transform().position().x, 1.4f, 1e-4);
  EXPECT_NEAR(p.transform().position().y, 0, 1e-4);
  // A kinematic body is moved by its script only.
  auto& k = Body(e, "ghost", {0.5f, 0, 0}, q::BodyType::Kinematic);
  e.RunFrame();
  EXPECT_FLOAT_EQ(k.transform().position().x, 0.5f);
}

TEST(Physics, FiguresPassThroughEachOther) {
  // A remote player's avatar (kinematic) standing on the local player (dynamic) must not push
  // it: each client would push its own player away and report it, without end.
  q::Engine e({.fixedStep = 1.0 / 60});
  // All three circles have radius 0.4 and would only just touch at 0.8 apart; here both neighbours
  // stand 0.1 from the player, well inside it.
  auto& p = Body(e, "player", {0, 0, 0}, q::BodyType::Dynamic);
  Body(e, "avatar", {0.1f, 0, 0}, q::BodyType::Kinematic);
  Body(e, "other", {-0.1f, 0, 0}, q::BodyType::Dynamic);
  for (int i = 0; i < 10; ++i) e.RunFrame();
  EXPECT_EQ(p.transform().position(), q::Vec3(0, 0, 0));
}

}  // namespace
