#pragma once
// The typewriter's steps for one page. The pace is one wait per UTF-16 unit, but a character is
// never cut: a character outside the BMP is typed whole at its first unit and its second unit
// types nothing. The page's trailing CR is not typed; the finished page shows it.
#include <string>
#include <string_view>
#include <vector>

namespace q::dialog {

// What each step appends, in order; empty for a page of no units (or only its CR).
std::vector<std::string> TypewriterSteps(std::string_view page);

}  // namespace q::dialog
