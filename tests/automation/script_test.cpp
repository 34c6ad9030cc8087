// The script format: every step, its arguments, and the errors that name the line.
#include <gtest/gtest.h>

#include "automation/script.hpp"

namespace {

using q::automation::ParseScript;
using q::automation::StepKind;

TEST(Script, ParsesEveryStep) {
  auto r = ParseScript(
      "# sign in\n"
      "\n"
      "click Canvas/Login/Button\n"
      "type Canvas/Login/Account 账号 with  two blanks\n"
      "key Escape\r\n"
      "wait 2.5\n"
      "frames 3\n"
      "print Canvas/Prompt\n"
      "dump\n"
      "dump Canvas\n"
      "screenshot /tmp/x.png\n"
      "expect Canvas/Prompt 登录成功\\n第二行\n"
      "waitfor Canvas/Prompt 账号注册成功 4\n"
      "waitfor Canvas/Prompt 等 2 人\n"
      "active Canvas/Cover no\n"
      "waitactive Canvas/Rooms 3\n"
      "hold HUD/MovingButton/上键 1.5\n"
      "dump \"Main Camera\"\n"
      "waitinactive SignIn/AnimPrompt 4\n"
      "key D 1.5\n"
      "keydown W\n"
      "keyup Up\n"
      "waitcontains HUD/Feed 禁言 3");
  ASSERT_EQ(r.error, "");
  // ASSERT rather than EXPECT, since the checks below index the steps up to 20.
  ASSERT_EQ(r.steps.size(), 21u);
  EXPECT_EQ(r.steps[0].kind, StepKind::Click);
  EXPECT_EQ(r.steps[0].path, "Canvas/Login/Button");
  EXPECT_EQ(r.steps[0].line, 3);
  // Text runs to the end of the line with its inner blanks kept, so both blanks survive.
  EXPECT_EQ(r.steps[1].text, "账号 with  two blanks");
  // This line ended in \r\n; the \r must not become part of the key's name.
  EXPECT_EQ(r.steps[2].text, "Escape");
  EXPECT_DOUBLE_EQ(r.steps[3].number, 2.5);
  EXPECT_DOUBLE_EQ(r.steps[4].number, 3);
  EXPECT_EQ(r.steps[6].path, "");
  EXPECT_EQ(r.steps[7].path, "Canvas");
  // The script holds a backslash and an n as two characters, and the parser turns them into a real
  // line break.
  EXPECT_EQ(r.steps[9].text, "登录成功\n第二行");
  EXPECT_EQ(r.steps[10].text, "账号注册成功");
  EXPECT_DOUBLE_EQ(r.steps[10].number, 4);
  EXPECT_EQ(r.steps[11].text, "等 2 人");  // a trailing number is the time-out
  // The last word is 人, not a number, so the 2 stays in the text and the time-out falls back to
  // 10.
  EXPECT_DOUBLE_EQ(r.steps[11].number, 10);
  EXPECT_FALSE(r.steps[12].flag);
  EXPECT_DOUBLE_EQ(r.steps[13].number, 3);
  EXPECT_EQ(r.steps[14].kind, StepKind::Hold);
  EXPECT_EQ(r.steps[14].path, "HUD/MovingButton/上键");
  EXPECT_DOUBLE_EQ(r.steps[14].number, 1.5);
  // The quotes keep a path with a blank in one piece and are not part of it.
  EXPECT_EQ(r.steps[15].path, "Main Camera");
  EXPECT_TRUE(r.steps[13].flag);  // waitactive
  // waitinactive has no kind of its own: it is WaitActive with the flag false. waitcontains
  // likewise is WaitFor with the flag true.
  EXPECT_EQ(r.steps[16].kind, StepKind::WaitActive);
  EXPECT_FALSE(r.steps[16].flag);
  EXPECT_DOUBLE_EQ(r.steps[16].number, 4);
  EXPECT_EQ(r.steps[2].number, 0);  // a key for one frame
  EXPECT_EQ(r.steps[17].text, "D");
  EXPECT_DOUBLE_EQ(r.steps[17].number, 1.5);
  EXPECT_EQ(r.steps[18].kind, StepKind::KeyDown);
  EXPECT_EQ(r.steps[19].kind, StepKind::KeyUp);
  EXPECT_EQ(r.steps[19].text, "Up");
  EXPECT_FALSE(r.steps[10].flag);  // waitfor: the whole text
  EXPECT_EQ(r.steps[20].kind, StepKind::WaitFor);
  EXPECT_TRUE(r.steps[20].flag);  // waitcontains: a part of it
  EXPECT_EQ(r.steps[20].text, "禁言");
  EXPECT_DOUBLE_EQ(r.steps[20].number, 3);
}

TEST(Script, ErrorsNameTheLine) {
  struct Case {
    const char* script;
    const char* error;
  };
  for (Case c : {Case{"frames 1\njump A", "script line 2: unknown step 'jump'"},
                 Case{"click", "script line 1: a path is missing"},
                 Case{"wait soon", "script line 1: a number is missing"},
                 Case{"wait -1", "script line 1: a number is missing"},
                 // Beyond what the driver's frame counter and clock hold.
                 Case{"frames 1e10", "script line 1: a number is missing"},
                 Case{"wait inf", "script line 1: a number is missing"},
                 Case{"waitactive A 1e300", "script line 1: the time-out is not a number"},
                 Case{"hold A", "script line 1: a number is missing"},
                 Case{"active A maybe", "script line 1: use: active PATH yes|no"},
                 Case{"\n\nscreenshot", "script line 3: a name is missing"},
                 Case{"key Pause", "script line 1: unknown key 'Pause'"},
                 Case{"keydown", "script line 1: a name is missing"},
                 Case{"keyup W 2", "script line 1: only key takes a number of seconds"},
                 Case{"key W soon", "script line 1: only key takes a number of seconds"}}) {
    EXPECT_EQ(ParseScript(c.script).error, c.error) << c.script;
  }
}

}  // namespace
