// Feeds arbitrary bytes to the automation script's reader (the scripts of bots, checks and the
// end-to-end tests). Whatever the bytes, a script is either refused with the number of a line it
// has, or read into steps in line order that the driver can run as they stand: a path wherever
// the step acts on an object, a key the driver knows, and every number finite, not negative and
// small enough for the driver's frame counter and clock.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "automation/script.hpp"
#include "engine/input/key_names.hpp"

namespace {

using q::automation::StepKind;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

bool NeedsPath(StepKind k) {
  switch (k) {
    case StepKind::Click:
    case StepKind::Hold:
    case StepKind::Type:
    case StepKind::Print:
    case StepKind::Expect:
    case StepKind::WaitFor:
    case StepKind::Active:
    case StepKind::WaitActive:
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t lines = 1;
  for (char c : text) lines += c == '\n';

  const auto result = q::automation::ParseScript(text);
  if (!result.error.empty()) {
    constexpr std::string_view kHead = "script line ";
    Check(result.error.starts_with(kHead));
    const std::size_t line = std::stoul(result.error.substr(kHead.size()));
    Check(line >= 1 && line <= lines);
    return 0;
  }
  int last = 0;
  for (const auto& step : result.steps) {
    Check(step.line > last && static_cast<std::size_t>(step.line) <= lines);
    last = step.line;
    if (NeedsPath(step.kind)) Check(!step.path.empty());
    if (step.kind == StepKind::Key || step.kind == StepKind::KeyDown ||
        step.kind == StepKind::KeyUp)
      Check(q::KeyFromName(step.text).has_value());
    if (step.kind == StepKind::Screenshot) Check(!step.text.empty());
    Check(std::isfinite(step.number) && step.number >= 0 &&
          step.number <= q::automation::kMaxStepNumber);
  }
  return 0;
}
