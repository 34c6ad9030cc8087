#pragma once
// The outcome of reading outside input: a value, or the reason it could not be read.
#include <optional>
#include <string>
#include <utility>

namespace q::save {

template <class T>
struct Decoded {
  std::optional<T> value;
  std::string error;  // set when there is no value

  static Decoded Ok(T v) { return {std::move(v), {}}; }
  static Decoded Fail(std::string why) { return {std::nullopt, std::move(why)}; }
  explicit operator bool() const { return value.has_value(); }
};

}  // namespace q::save
