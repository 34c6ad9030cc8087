/*
 * Plays a list of parsed steps against the engine, one step at a time. Each frame has two halves:
 * FeedInput puts the current step's pointer, key or text input into the frame, and AfterFrame then
 * moves the step on. phase_ links the two: FeedInput only reads it and AfterFrame advances it, so
 * they must be called in turn, once a frame each. When a step ends, RunImmediateSteps works
 * through the prints and checks that follow, in the same frame, until a step needs frames again.
 * The first failure stores its message in error_ and ends the run.
 */
#include "automation/driver.hpp"

#include "engine/input/key_names.hpp"

namespace q::automation {

namespace {
// Margin for engine times built up from rounded frame lengths: ten steps of 0.1 add up to
// 0.9999999999999999 in a double, which would otherwise miss a 1-second mark and cost one more
// frame.
constexpr double kEpsilon = 1e-6;

// The longest prefix of at most 31 bytes that ends on a code point boundary, as a keyboard's
// text events deliver it.
std::size_t PieceLength(const std::string& s) {
  if (s.size() <= 31) return s.size();
  // Steps back from byte 31 while the byte there continues a code point. With 3-byte characters
  // byte 31 is the second byte of the eleventh, so the piece ends at 30, after ten whole ones.
  std::size_t n = 31;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  // Bytes that are all continuations offer no boundary; cutting at 31 anyway keeps pending_
  // shrinking, or the type step would never end.
  return n == 0 ? 31 : n;
}
}  // namespace

ScriptDriver::ScriptDriver(Engine& engine, std::vector<Step> steps, SceneProbe& probe,
                           std::ostream& out)
    : engine_(engine), steps_(std::move(steps)), probe_(probe), out_(out) {}

// Resets the phase and the pending text so that the next step starts clean; past the last step the
// run ends without an error.
void ScriptDriver::Next() {
  ++index_;
  phase_ = 0;
  pending_.clear();
  if (index_ >= steps_.size()) finished_ = true;
}

void ScriptDriver::Fail(const Step& s, const std::string& why) {
  error_ = "script line " + std::to_string(s.line) + ": " + why;
  finished_ = true;
}

// On nullptr the failure is already recorded and the run is over, so callers just return.
GameObject* ScriptDriver::Resolve(const Step& s, bool mustBeActive) {
  GameObject* obj = engine_.FindAny(s.path);
  if (!obj) {
    Fail(s, "no object at '" + s.path + "'");
    return nullptr;
  }
  if (mustBeActive && !obj->activeInHierarchy()) {
    Fail(s, "'" + s.path + "' is not active");
    return nullptr;
  }
  return obj;
}

void ScriptDriver::FeedInput(InputState& input) {
  const Step* s = Current();
  if (!s || finished_) return;
  switch (s->kind) {
    case StepKind::Click:
    case StepKind::Hold:
    case StepKind::Type:
      if (phase_ == 0) {
        GameObject* obj = Resolve(*s, true);
        if (!obj) return;
        auto p = probe_.ScreenPointOf(*obj);
        if (!p) {
          Fail(*s, "'" + s->path + "' is not on screen");
          return;
        }
        // Kept for the release, which must land on the same point even if the object has moved or
        // gone by then.
        point_ = *p;
        input.PressPointer(point_);
      } else if (s->kind == StepKind::Hold) {
        if (phase_ == 2) input.ReleasePointer(point_);
      } else if (phase_ == 1) {
        input.ReleasePointer(point_);
        // Typing starts in the frame after the release, so the click is complete before the first
        // characters arrive. A text of 70 ASCII bytes then goes out as 31, 31 and 8 in three
        // frames.
        if (s->kind == StepKind::Type) pending_ = s->text;
      } else if (!pending_.empty()) {
        std::size_t n = PieceLength(pending_);
        input.typedText += pending_.substr(0, n);
        pending_.erase(0, n);
      }
      break;
    case StepKind::Key:
    case StepKind::KeyDown:
    case StepKind::KeyUp: {
      auto key = KeyFromName(s->text);
      if (!key) {
        Fail(*s, "unknown key '" + s->text + "'");
        return;
      }
      // A timed key goes like hold: 0 pressed, 1 kept down, 2 let go.
      const bool release = s->kind == StepKind::KeyUp ||
                           (s->kind == StepKind::Key && s->number > 0 ? phase_ == 2 : phase_ > 0);
      if (release)
        input.ReleaseKey(*key);
      else if (phase_ == 0)
        input.PressKey(*key);
      break;
    }
    default:
      break;
  }
}

void ScriptDriver::AfterFrame() {
  if (finished_) return;
  const Step* s = Current();
  if (!s) {
    finished_ = true;
    return;
  }
  switch (s->kind) {
    case StepKind::Click:
      if (++phase_ >= 2) Next();
      break;
    case StepKind::Hold:
      // 0: pressed this frame; 1: held until the time is up; 2: released this frame.
      if (phase_ == 0) {
        until_ = engine_.time() + s->number;
        phase_ = 1;
      } else if (phase_ == 1) {
        if (engine_.time() + kEpsilon >= until_) phase_ = 2;
      } else {
        Next();
      }
      break;
    case StepKind::Type:
      ++phase_;
      // Phases 0 and 1 are the press and the release, so even an empty text takes a third frame.
      if (phase_ > 2 && pending_.empty()) Next();
      break;
    case StepKind::Key:
      if (s->number <= 0) {
        if (++phase_ >= 2) Next();
      } else if (phase_ == 0) {
        until_ = engine_.time() + s->number;
        phase_ = 1;
      } else if (phase_ == 1) {
        if (engine_.time() + kEpsilon >= until_) phase_ = 2;
      } else {
        Next();
      }
      break;
    case StepKind::KeyDown:
    case StepKind::KeyUp:
      Next();
      break;
    case StepKind::Wait:
      if (phase_ == 0) {
        // The wait counts from the frame that just ran.
        until_ = engine_.time() + s->number;
        phase_ = 1;
      }
      // Also tested in the frame that set until_, so a wait of 0 ends at once.
      if (engine_.time() + kEpsilon >= until_) Next();
      break;
    case StepKind::Frames:
      // The count is cut to a whole number; kMaxStepNumber keeps the cast within int.
      if (++phase_ >= static_cast<int>(s->number)) Next();
      break;
    case StepKind::WaitFor:
    case StepKind::WaitActive: {
      // These wait for the world outside (a server's reply), so the time-out is real time,
      // whatever clock the game runs on.
      if (phase_ == 0) {
        deadline_ = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(s->number));
        phase_ = 1;
      }
      GameObject* obj = engine_.FindAny(s->path);
      bool active = obj && obj->activeInHierarchy();
      bool met = false;
      if (s->kind == StepKind::WaitActive) {
        // A missing object counts as inactive, so waitinactive is also met by one that was
        // destroyed.
        met = active == s->flag;
      } else if (active) {
        auto t = probe_.TextOf(*obj);
        met = t && (s->flag ? t->find(s->text) != std::string::npos : *t == s->text);
      }
      // The condition goes before the deadline, so a time-out of 0 still gets one check.
      if (met) {
        Next();
      } else if (std::chrono::steady_clock::now() >= deadline_) {
        std::string seen;
        if (obj && s->kind == StepKind::WaitFor)
          if (auto t = probe_.TextOf(*obj)) seen = " (it shows \"" + *t + "\")";
        Fail(*s, s->kind == StepKind::WaitActive
                     ? "'" + s->path + "' did not become " + (s->flag ? "active" : "inactive")
                     : "'" + s->path + "' did not show \"" + s->text + "\"" +
                           (s->flag ? " among its text" : "") + seen);
      }
      break;
    }
    default:
      break;
  }
  RunImmediateSteps();
}

void ScriptDriver::RunImmediateSteps() {
  while (!finished_) {
    const Step* s = Current();
    if (!s) {
      finished_ = true;
      return;
    }
    switch (s->kind) {
      case StepKind::Print: {
        GameObject* obj = Resolve(*s, false);
        if (!obj) return;
        auto t = probe_.TextOf(*obj);
        if (!t) return Fail(*s, "'" + s->path + "' shows no text");
        out_ << *t << "\n";
        out_.flush();
        Next();
        break;
      }
      case StepKind::Expect: {
        GameObject* obj = Resolve(*s, true);
        if (!obj) return;
        auto t = probe_.TextOf(*obj);
        if (!t) return Fail(*s, "'" + s->path + "' shows no text");
        if (*t != s->text)
          return Fail(*s, "'" + s->path + "' shows \"" + *t + "\", expected \"" + s->text + "\"");
        Next();
        break;
      }
      case StepKind::Active: {
        // FindAny rather than Resolve, as a missing object must pass "active PATH no" instead of
        // failing the script.
        GameObject* obj = engine_.FindAny(s->path);
        bool active = obj && obj->activeInHierarchy();
        if (active != s->flag)
          return Fail(*s, "'" + s->path + "' is " + (active ? "active" : "not active"));
        Next();
        break;
      }
      case StepKind::Dump: {
        GameObject* root = nullptr;
        if (!s->path.empty() && !(root = Resolve(*s, false))) return;
        out_ << probe_.Dump(root) << "\n";
        out_.flush();
        Next();
        break;
      }
      case StepKind::Screenshot: {
        std::string why;
        if (!probe_.Screenshot(s->text, why)) return Fail(*s, "screenshot failed: " + why);
        Next();
        break;
      }
      case StepKind::Frames:
        if (s->number <= 0) {
          Next();
          break;
        }
        return;
      default:
        return;  // needs frames
    }
  }
}

}  // namespace q::automation
