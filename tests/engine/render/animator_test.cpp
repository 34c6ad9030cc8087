// Animators: the clip picked from the float parameters, and frames advancing on the clock.
#include <gtest/gtest.h>

#include "engine/render/animator.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "render_support.hpp"

namespace {

using namespace rt;

// Distinct sprites standing in for frames: the rectangle's x tells them apart.
q::Sprite Frame(int id) {
  q::Sprite s;
  s.texture = std::make_shared<q::Texture>(nullptr, "frame");
  s.rect = {static_cast<float>(id), 0, 1, 1};
  return s;
}

q::AnimationClip Clip(int firstId, int frames, float fps, bool loop = true) {
  q::AnimationClip c;
  for (int i = 0; i < frames; ++i) c.frames.push_back(Frame(firstId + i));
  c.framesPerSecond = fps;
  c.loop = loop;
  return c;
}

class AnimatorTest : public ::testing::Test, public WorldFixture {
 protected:
  void SetUp() override {
    q::FourDirectionClips clips;
    clips.idleDown = Clip(0, 1, 1);
    clips.idleLeft = Clip(10, 1, 1);
    clips.idleRight = Clip(20, 1, 1);
    clips.idleUp = Clip(30, 1, 1);
    clips.walkDown = Clip(100, 4, 10);  // fixed step 0.05 s: a new frame every second step
    clips.walkLeft = Clip(110, 4, 10);
    clips.walkRight = Clip(120, 4, 10);
    clips.walkUp = Clip(130, 4, 10);
    controller = q::AnimatorController::FourDirectionWalk(std::move(clips));
    auto& o = engine->CreateObject("Player");
    renderer = &o.AddComponent<q::SpriteRenderer>();
    animator = &o.AddComponent<q::Animator>();
    animator->controller = controller;
  }
  void Set(float h, float v, float m) {
    animator->SetFloat("Horizontal", h);
    animator->SetFloat("Vertical", v);
    animator->SetFloat("Magnitude", m);
  }
  std::string ClipName() const {
    auto* c = animator->currentClipData();
    return c ? c->name : "";
  }
  int Shown() const { return static_cast<int>(renderer->sprite.rect.x); }

  std::shared_ptr<q::AnimatorController> controller;
  q::SpriteRenderer* renderer = nullptr;
  q::Animator* animator = nullptr;
};

TEST_F(AnimatorTest, ParametersPickTheWalkOrIdleClipOfTheDirection) {
  struct Step {
    float h, v, m;
    const char* clip;
  };
  // Each step follows the one before it in the same figure.
  std::vector<Step> steps = {
      {0, 0, 0, "idle_down"},          // nothing set yet: facing down
      {1, 0, 1, "walk_right"},         //
      {1, 0, 0, "idle_right"},         // stopped, still facing right
      {0, 0, 0, "idle_right"},         // no direction at all: the last one
      {-0.2f, 0.9f, 0.5f, "walk_up"},  // the larger component wins
      {-0.9f, 0.2f, 0.5f, "walk_left"}, {0.3f, -0.8f, 0.9f, "walk_down"},
      {0, 0, 0.9f, "walk_down"},       // moving without a direction keeps the last one
      {0.7f, 0.7f, 1, "walk_right"},   // a tie goes to the horizontal
      {-0.7f, -0.7f, 1, "walk_left"},  //
      {0, -1, 0.005f, "idle_down"},    // below the threshold counts as standing
      {0, 1, 0.02f, "walk_up"},        // above it as walking
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    Set(steps[i].h, steps[i].v, steps[i].m);
    engine->RunFrame();
    EXPECT_EQ(ClipName(), steps[i].clip) << "step " << i;
  }
  EXPECT_FLOAT_EQ(animator->GetFloat("Magnitude"), 0.02f);
  EXPECT_FLOAT_EQ(animator->GetFloat("never set"), 0);
}

TEST_F(AnimatorTest, FramesAdvanceOnTheClockAndRestartWithANewClip) {
  Set(1, 0, 1);
  std::vector<int> shown;
  for (int i = 0; i < 10; ++i) {
    engine->RunFrame();
    shown.push_back(Shown());
  }
  // 10 frames per second at 0.05 s a step; the loop wraps after four frames.
  EXPECT_EQ(shown, (std::vector<int>{120, 120, 121, 121, 122, 122, 123, 123, 120, 120}));
  EXPECT_NEAR(animator->clipTime(), 0.45, 1e-6);

  Set(0, 1, 1);  // a new clip starts from its first frame
  engine->RunFrame();
  EXPECT_EQ(Shown(), 130);
  engine->RunFrame();
  engine->RunFrame();
  EXPECT_EQ(Shown(), 131);
}

TEST_F(AnimatorTest, AClipThatDoesNotLoopStaysOnItsLastFrame) {
  auto once = std::make_shared<q::AnimatorController>();
  once->clips.push_back(Clip(200, 3, 20, false));  // one frame per step
  animator->controller = once;
  std::vector<int> shown;
  for (int i = 0; i < 6; ++i) {
    engine->RunFrame();
    shown.push_back(Shown());
  }
  EXPECT_EQ(shown, (std::vector<int>{200, 201, 202, 202, 202, 202}));
}

TEST_F(AnimatorTest, AGeneralRuleChoosesByNameAndAnUnknownAnswerKeepsTheClip) {
  auto ctl = std::make_shared<q::AnimatorController>();
  ctl->clips.push_back(Clip(300, 1, 1));
  ctl->clips.back().name = "calm";
  ctl->clips.push_back(Clip(310, 1, 1));
  ctl->clips.back().name = "angry";
  ctl->rule = [ctl = ctl.get()](const q::Animator& a) {
    float anger = a.GetFloat("Anger");
    if (anger < 0) return 99;  // no such clip
    return ctl->IndexOf(anger > 0.5f ? "angry" : "calm");
  };
  animator->controller = ctl;
  struct Step {
    float anger;
    int shown;
  };
  for (Step s : {Step{0, 300}, Step{0.8f, 310}, Step{-1, 310}, Step{0.1f, 300}}) {
    animator->SetFloat("Anger", s.anger);
    engine->RunFrame();
    EXPECT_EQ(Shown(), s.shown) << s.anger;
  }
  EXPECT_EQ(ctl->IndexOf("sleepy"), -1);
}

TEST_F(AnimatorTest, CopiesShareTheControllerButKeepTheirOwnParameters) {
  q::GameObject tmpl("Avatar");
  tmpl.AddComponent<q::SpriteRenderer>();
  tmpl.AddComponent<q::Animator>().controller = controller;
  auto& a = engine->Instantiate(tmpl);
  auto& b = engine->Instantiate(tmpl);
  a.GetComponent<q::Animator>()->SetFloat("Horizontal", -1);
  a.GetComponent<q::Animator>()->SetFloat("Magnitude", 1);
  b.GetComponent<q::Animator>()->SetFloat("Vertical", 1);
  engine->RunFrame();
  EXPECT_EQ(a.GetComponent<q::SpriteRenderer>()->sprite.rect.x, 110);
  EXPECT_EQ(b.GetComponent<q::SpriteRenderer>()->sprite.rect.x, 30);
  EXPECT_EQ(a.GetComponent<q::Animator>()->controller, b.GetComponent<q::Animator>()->controller);
}

}  // namespace
