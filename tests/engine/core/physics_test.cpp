// Triggers and solid colliders.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <tuple>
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

// The body a collider belongs to is looked up once and kept; it must follow every change of the
// objects: a body added or removed, the collider moved under a parent with a body or out again.
TEST_F(PhysicsTest, AColliderFollowsItsBodyThroughChangesOfTheObjects) {
  auto& ghost = e.CreateObject("ghost");
  ghost.AddComponent<q::CircleCollider2D>().radius = 0.4f;  // no body: sets off nothing
  e.RunFrame();
  EXPECT_TRUE(log->log.empty());
  auto& body = ghost.AddComponent<q::Rigidbody2D>();
  e.RunFrame();
  EXPECT_EQ(log->log, std::vector<std::string>{"enter ghost"});
  e.Destroy(body);
  e.RunFrame();  // gone at the end of this frame
  e.RunFrame();
  EXPECT_EQ(log->log.back(), "exit ghost");
  auto& rider = e.CreateObject("rider");
  rider.AddComponent<q::Rigidbody2D>().bodyType = q::BodyType::Kinematic;
  rider.transform().SetPosition({0, 0, 0});
  ghost.transform().SetParent(&rider.transform());
  e.RunFrame();
  EXPECT_EQ(log->log.back(), "enter ghost");
  ghost.transform().SetParent(nullptr);
  e.RunFrame();
  EXPECT_EQ(log->log.back(), "exit ghost");
  EXPECT_EQ(log->log.size(), 4u);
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

TEST(Physics, ATriggerHearsOnlyTheBodiesItIsSetOffBy) {
  struct Case {
    unsigned triggeredBy;
    std::vector<std::string> want;
  };
  for (const Case& c :
       {Case{q::kMovingBodies, {"enter player", "enter avatar"}},
        Case{q::kDynamicBodies, {"enter player"}}, Case{q::kKinematicBodies, {"enter avatar"}}}) {
    q::Engine local({.fixedStep = 1.0 / 60});
    auto& range = local.CreateObject("range");
    auto& trigger = range.AddComponent<q::CircleCollider2D>();
    trigger.isTrigger = true;
    trigger.radius = 1.5f;
    trigger.triggeredBy = c.triggeredBy;
    auto& heard = range.AddComponent<TriggerLog>();
    Body(local, "player", {0.5f, 0, 0}, q::BodyType::Dynamic);
    auto& avatar = Body(local, "avatar", {-0.5f, 0, 0}, q::BodyType::Kinematic);
    local.RunFrame();
    EXPECT_EQ(heard.log, c.want) << c.triggeredBy;
    // The body the range does not take may leave unheard; the one it does take is heard.
    avatar.transform().SetPosition({30, 0, 0});
    local.RunFrame();
    if (c.triggeredBy & q::kKinematicBodies) {
      EXPECT_EQ(heard.log.back(), "exit avatar");
    } else {
      EXPECT_EQ(heard.log, c.want);
    }
  }
}

// Everything a step should report, worked out pair by pair: (trigger, other) names.
using Pairs = std::set<std::pair<std::string, std::string>>;

struct Crowd {
  std::vector<std::string> calls;  // outlives the engine, which tells the last exits
  q::Engine e{{.fixedStep = 1.0 / 60}};
  std::vector<q::GameObject*> bodies, triggers;

  struct Recorder : q::Component {
    std::vector<std::string>* calls = nullptr;
    void OnTriggerEnter2D(q::Collider2D& other) override {
      calls->push_back("+" + gameObject().name + ">" + other.gameObject().name);
    }
    void OnTriggerExit2D(q::Collider2D& other) override {
      calls->push_back("-" + gameObject().name + ">" + other.gameObject().name);
    }
  };

  q::GameObject& Add(const std::string& name, q::Vec3 at) {
    auto& o = e.CreateObject(name);
    o.transform().SetPosition(at);
    o.AddComponent<Recorder>().calls = &calls;
    return o;
  }

  Pairs Expected() const {
    Pairs want;
    for (q::GameObject* t : triggers) {
      auto* tc = t->GetComponent<q::Collider2D>();
      for (q::GameObject* b : bodies) {
        auto* bc = b->GetComponent<q::Collider2D>();
        auto type = b->GetComponent<q::Rigidbody2D>()->bodyType;
        unsigned bit = type == q::BodyType::Dynamic ? q::kDynamicBodies : q::kKinematicBodies;
        if ((tc->triggeredBy & bit) && q::Overlaps(*tc, *bc)) want.insert({t->name, b->name});
      }
    }
    return want;
  }
};

TEST(Physics, ACrowdGetsTheSameEntersAndExitsAsPairByPairTests) {
  // Triggers of every size (one far wider than a cell, one as wide as the map) among 300
  // bodies walking at random over negative and positive cells.
  Crowd c;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> where(-15, 15), step(-1.5f, 1.5f);
  for (int i = 0; i < 40; ++i) {
    auto& t = c.Add("t" + std::to_string(i), {where(rng), where(rng), 0});
    auto& box = t.AddComponent<q::BoxCollider2D>();
    box.isTrigger = true;
    box.size = i == 0 ? q::Vec2{200, 200} : i < 4 ? q::Vec2{9, 7} : q::Vec2{1.f + i % 5, 2};
    box.triggeredBy = i % 3 == 0   ? q::kMovingBodies
                      : i % 3 == 1 ? q::kDynamicBodies
                                   : q::kKinematicBodies;
    c.triggers.push_back(&t);
  }
  for (int i = 0; i < 300; ++i) {
    auto& b = c.Add("b" + std::to_string(i), {where(rng), where(rng), 0});
    b.AddComponent<q::Rigidbody2D>().bodyType =
        i % 4 == 0 ? q::BodyType::Dynamic : q::BodyType::Kinematic;
    if (i % 10 == 0)
      b.AddComponent<q::BoxCollider2D>().size = {5, 5};  // wider than a cell
    else
      b.AddComponent<q::CircleCollider2D>().radius = 0.4f;
    c.bodies.push_back(&b);
  }
  Pairs inside;
  for (int frame = 0; frame < 30; ++frame) {
    c.calls.clear();
    c.e.RunFrame();
    Pairs want = c.Expected();
    // Each change is told once to each side; nothing else is told.
    std::multiset<std::string> got(c.calls.begin(), c.calls.end()), told;
    for (auto& [t, b] : want)
      if (!inside.count({t, b})) told.insert({"+" + t + ">" + b, "+" + b + ">" + t});
    for (auto& [t, b] : inside)
      if (!want.count({t, b})) told.insert({"-" + t + ">" + b, "-" + b + ">" + t});
    ASSERT_EQ(got, told) << "frame " << frame;
    inside = want;
    for (q::GameObject* b : c.bodies)
      b->transform().SetPosition(b->transform().position() + q::Vec3{step(rng), step(rng), 0});
  }
}

TEST(Physics, TheWorkOfTheTriggersGrowsWithTheCrowdNotItsSquare) {
  // As the world scene has it: every avatar carries a trade range that only the local player
  // sets off; houses all over are set off by every moving body.
  for (bool crowded : {false, true}) {
    Crowd c;
    const int avatars = 300;
    for (int i = 0; i < avatars; ++i) {
      q::Vec3 at = crowded ? q::Vec3{0.002f * i, 0, 0} : q::Vec3(3.f * (i % 20), 3.f * (i / 20), 0);
      auto& a = c.Add("a" + std::to_string(i), at);
      a.AddComponent<q::Rigidbody2D>().bodyType = q::BodyType::Kinematic;
      a.AddComponent<q::BoxCollider2D>().size = {0.5f, 0.3f};
      auto range = std::make_unique<q::GameObject>("range" + std::to_string(i));
      range->AddComponent<q::Rigidbody2D>().bodyType = q::BodyType::Static;
      auto& circle = range->AddComponent<q::CircleCollider2D>();
      circle.isTrigger = true;
      circle.radius = 1.5f;
      circle.triggeredBy = q::kDynamicBodies;
      range->AddComponent<Crowd::Recorder>().calls = &c.calls;
      a.AddChild(std::move(range));
    }
    for (int i = 0; i < 30; ++i) {
      auto& house = c.Add("house" + std::to_string(i), {6.f * (i % 10), 9.f * (i / 10), 0});
      auto& box = house.AddComponent<q::BoxCollider2D>();
      box.isTrigger = true;
      box.size = {4, 3};
    }
    auto& player = c.Add("player", {0, 0, 0});
    player.AddComponent<q::Rigidbody2D>();
    player.AddComponent<q::BoxCollider2D>().size = {0.5f, 0.3f};
    c.e.RunFrame();
    std::size_t ranges = std::count_if(c.calls.begin(), c.calls.end(), [](const std::string& s) {
      return s.starts_with("+range") && s.ends_with(">player");
    });
    EXPECT_EQ(ranges, crowded ? static_cast<std::size_t>(avatars) : 1u);
    // Pair by pair it would be 330 triggers × 301 bodies.
    EXPECT_LT(c.e.physics().pairsTested(), crowded ? 2u * avatars + 30u * avatars : 4u * avatars)
        << (crowded ? "crowded" : "spread");
    c.calls.clear();
    player.transform().SetPosition({-50, -50, 0});
    c.e.RunFrame();
    EXPECT_EQ(std::count_if(c.calls.begin(), c.calls.end(),
                            [](const std::string& s) { return s.starts_with("-range"); }),
              static_cast<long>(ranges));
  }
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
