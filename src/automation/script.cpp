/*
 * Turns the script text into a list of steps, stopping at the first line it cannot read.
 * ParseScript cuts off one line at a time, takes its first word as the step's name and lets the
 * switch read the arguments that kind needs. The helpers work on views into the script; what a
 * step keeps is copied into its own strings, so the script may go away after parsing. Errors carry
 * the line number, which counts blank and comment lines too.
 */
#include "automation/script.hpp"

#include <charconv>
#include <map>

#include "engine/input/key_names.hpp"

namespace q::automation {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Splits off the first blank-separated word; a word in double quotes may hold blanks.
std::string_view NextWord(std::string_view& rest) {
  rest = Trim(rest);
  if (rest.size() >= 2 && rest.front() == '"') {
    auto close = rest.find('"', 1);
    // A quote that is never closed is no quote: the word is then cut at the next blank and keeps
    // its quote mark.
    if (close != std::string_view::npos) {
      std::string_view w = rest.substr(1, close - 1);
      rest = rest.substr(close + 1);
      return w;
    }
  }
  auto end = rest.find_first_of(" \t");
  std::string_view w = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  return w;
}

// One pass from left to right, so an escaped backslash cannot take part in a second escape: two
// backslashes and an n give one backslash and an n, not a line break. Any other backslash stays as
// written.
std::string Unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char n = s[i + 1];
      if (n == 'n') {
        out += '\n';
        ++i;
        continue;
      }
      if (n == '\\') {
        out += '\\';
        ++i;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

bool ToNumber(std::string_view s, double& out) {
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  // The whole string must be used up, so 5s is refused, and the range test also turns away inf and
  // nan. out may be overwritten even when the result is false.
  return r.ec == std::errc{} && r.ptr == s.data() + s.size() && out >= 0 && out <= kMaxStepNumber;
}

}  // namespace

ParseResult ParseScript(std::string_view script) {
  static const std::map<std::string_view, StepKind> kinds = {
      {"click", StepKind::Click},
      {"hold", StepKind::Hold},
      {"type", StepKind::Type},
      {"key", StepKind::Key},
      {"keydown", StepKind::KeyDown},
      {"keyup", StepKind::KeyUp},
      {"wait", StepKind::Wait},
      {"frames", StepKind::Frames},
      {"print", StepKind::Print},
      {"dump", StepKind::Dump},
      {"screenshot", StepKind::Screenshot},
      {"expect", StepKind::Expect},
      {"waitfor", StepKind::WaitFor},
      {"waitcontains", StepKind::WaitFor},
      {"active", StepKind::Active},
      {"waitactive", StepKind::WaitActive},
      {"waitinactive", StepKind::WaitActive}};
  ParseResult result;
  int lineNo = 0;
  // The line count lets an empty script through once; it yields no steps and no error.
  while (!script.empty() || lineNo == 0) {
    ++lineNo;
    auto nl = script.find('\n');
    std::string_view line = script.substr(0, nl);
    script = nl == std::string_view::npos ? std::string_view{} : script.substr(nl + 1);
    line = Trim(line);
    if (line.empty() || line.front() == '#') {
      if (script.empty()) break;
      continue;
    }
    std::string_view rest = line;
    std::string_view word = NextWord(rest);
    auto it = kinds.find(word);
    // Returns a copy of the result with the steps read so far, so callers must go by error and not
    // by whether there are steps.
    auto fail = [&](const std::string& why) {
      result.error = "script line " + std::to_string(lineNo) + ": " + why;
      return result;
    };
    if (it == kinds.end()) return fail("unknown step '" + std::string(word) + "'");
    Step step{it->second, lineNo, {}, {}, 0, false};
    switch (step.kind) {
      case StepKind::Click:
      case StepKind::Print:
        step.path = NextWord(rest);
        if (step.path.empty()) return fail("a path is missing");
        break;
      case StepKind::Dump:
        step.path = NextWord(rest);
        break;
      case StepKind::Hold:
        step.path = NextWord(rest);
        if (step.path.empty()) return fail("a path is missing");
        if (!ToNumber(Trim(rest), step.number)) return fail("a number is missing");
        break;
      case StepKind::Type:
      case StepKind::Expect:
        // The text may be empty: type then only clicks the object, and expect asks for an empty
        // text.
        step.path = NextWord(rest);
        if (step.path.empty()) return fail("a path is missing");
        // The text is everything after one separating blank, kept as written.
        step.text = Unescape(Trim(rest));
        break;
      case StepKind::WaitFor: {
        step.path = NextWord(rest);
        if (step.path.empty()) return fail("a path is missing");
        std::string_view t = Trim(rest);
        step.number = 10;
        // A trailing number is the time-out when the text before it is not empty.
        auto sp = t.find_last_of(" \t");
        double limit = 0;
        // With "12 5" the text is 12 and the time-out 5; a lone 12 is all text and keeps 10. A
        // text that itself ends in a number needs the time-out written out: "Level 3" alone waits
        // 3 seconds for Level. limit keeps a refused number out of step.number.
        if (sp != std::string_view::npos && ToNumber(t.substr(sp + 1), limit)) {
          step.number = limit;
          t = Trim(t.substr(0, sp));
        }
        step.text = Unescape(t);
        step.flag = word == "waitcontains";  // the text need only hold TEXT
        break;
      }
      case StepKind::Key:
      case StepKind::KeyDown:
      case StepKind::KeyUp:
        step.text = std::string(NextWord(rest));
        if (step.text.empty()) return fail("a name is missing");
        // Checked here so that a misspelt key stops the script before any step has run.
        if (!KeyFromName(step.text)) return fail("unknown key '" + step.text + "'");
        if (std::string_view t = Trim(rest); !t.empty()) {
          if (step.kind != StepKind::Key || !ToNumber(t, step.number))
            return fail("only key takes a number of seconds");
        }
        break;
      case StepKind::Screenshot:
        // The rest of the line, so a file name may hold blanks without quotes.
        step.text = std::string(Trim(rest));
        if (step.text.empty()) return fail("a name is missing");
        break;
      case StepKind::Wait:
      case StepKind::Frames:
        if (!ToNumber(Trim(rest), step.number)) return fail("a number is missing");
        break;
      case StepKind::Active: {
        step.path = NextWord(rest);
        std::string_view v = NextWord(rest);
        if (step.path.empty() || (v != "yes" && v != "no")) return fail("use: active PATH yes|no");
        step.flag = v == "yes";
        break;
      }
      case StepKind::WaitActive: {
        step.flag = word == "waitactive";  // waitinactive waits for the object to go
        step.path = NextWord(rest);
        if (step.path.empty()) return fail("a path is missing");
        step.number = 10;
        std::string_view t = Trim(rest);
        if (!t.empty() && !ToNumber(t, step.number)) return fail("the time-out is not a number");
        break;
      }
    }
    result.steps.push_back(std::move(step));
    if (script.empty()) break;
  }
  return result;
}

}  // namespace q::automation
