#pragma once
// Names of the keys as scripts and the preference file write them ("W", "Up", "Space", "1").
#include <optional>
#include <string_view>

#include "engine/input/input.hpp"

namespace q {

std::string_view KeyName(Key key);
// The key of a name (exact, case-sensitive), or nullopt.
std::optional<Key> KeyFromName(std::string_view name);

}  // namespace q
