/*
 * Reports an unconnected part once per flag; `told` is set first, so where asserts are off later
 * calls return silently.
 */
#include "engine/services/wired.hpp"

#include <cassert>
#include <string>

#include "engine/services/log.hpp"

namespace q {

void ReportMissingPart(std::string_view what, bool& told) {
  if (told) return;
  told = true;
  Log::Error("wiring fault: " + std::string(what) + " is not connected");
  assert(false && "a part the scene hands in is not connected (see the error line)");
}

}  // namespace q
