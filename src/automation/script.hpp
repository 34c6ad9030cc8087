#pragma once
// The automation script: one step per line.
//
//   click PATH            press and release the pointer on the object's centre
//   hold PATH SECONDS     press on the object's centre, keep it down that long, release
//   type PATH TEXT        focus the input field and type TEXT (in pieces, like a keyboard)
//   key NAME [SECONDS]    press a key for one frame, or keep it down that long (as hold does):
//                         Escape, Return, Space, W, Up, 1, … (engine/input/key_names.hpp)
//   keydown NAME          press a key and keep it down
//   keyup NAME            let go of a key
//   wait SECONDS          let that much game time pass
//   frames N              run N frames
//   print PATH            print the object's text
//   dump [PATH]           print the active subtree (or the whole scene) as JSON
//   screenshot FILE       render the current frame to a PNG
//   expect PATH TEXT      stop with an error unless the object's text is TEXT
//   waitfor PATH TEXT [S] wait until the object's text is TEXT (at most S real seconds, default 10)
//   waitcontains PATH TEXT [S]  wait until the object's text holds TEXT somewhere (likewise)
//   active PATH yes|no    stop with an error unless the object is (not) active
//   waitactive PATH [S]   wait until the object is active (at most S real seconds, default 10)
//   waitinactive PATH [S] wait until the object is hidden or gone (likewise)
//
// PATH names objects from a root, separated by '/'; put it in double quotes when a name holds
// a blank ("Main Camera"). TEXT is the rest of the line, with \n
// for a line break and \\ for a backslash. Blank lines and lines starting with # are skipped.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace q::automation {

enum class StepKind {
  Click,
  Hold,
  Type,
  Key,
  KeyDown,
  KeyUp,
  Wait,
  Frames,
  Print,
  Dump,
  Screenshot,
  Expect,
  WaitFor,
  Active,
  WaitActive
};

struct Step {
  StepKind kind;
  int line = 0;  // 1-based line in the script, for messages
  std::string path;
  std::string text;   // TEXT, key name, file name
  double number = 0;  // seconds, frames, time-out; for `key`, how long (0: one frame)
  bool flag = false;  // for `active`: yes
};

struct ParseResult {
  std::vector<Step> steps;
  std::string error;  // empty when the whole script is understood
};

// The largest number a step may give (seconds, frames, time-outs): the driver counts frames in
// an int and turns time-outs into clock ticks.
constexpr double kMaxStepNumber = 1e9;

ParseResult ParseScript(std::string_view script);

}  // namespace q::automation
