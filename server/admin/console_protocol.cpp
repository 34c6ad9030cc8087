/*
 * Turns commands and replies into single lines of JSON and back. The writers end each line with a
 * newline; the readers return nullopt for text of the wrong shape.
 */
#include "admin/console_protocol.hpp"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace quendrith::server::console {

std::string request_line(const std::vector<std::string>& argv) {
  try {
    // dump escapes a newline inside a word, so the one added here is the only one and marks the
    // end of the request.
    return nlohmann::json{{"argv", argv}}.dump() + "\n";
  } catch (const nlohmann::json::type_error&) {
    throw std::invalid_argument("the arguments must be UTF-8 text");
  }
}

std::optional<std::vector<std::string>> read_request(std::string_view line) {
  // With exceptions off, malformed text gives a discarded value, which fails the object test
  // below.
  const auto value = nlohmann::json::parse(line, nullptr, false);
  if (!value.is_object()) return std::nullopt;
  const auto argv = value.find("argv");
  if (argv == value.end() || !argv->is_array() || argv->empty()) return std::nullopt;
  std::vector<std::string> words;
  for (const auto& word : *argv) {
    if (!word.is_string()) return std::nullopt;
    words.push_back(word.get<std::string>());
  }
  return words;
}

std::string reply_line(const Reply& reply) {
  // Invalid UTF-8 in the output becomes U+FFFD instead of an exception, so the reply can still be
  // sent.
  return nlohmann::json{{"exit", reply.exit}, {"output", reply.output}}.dump(
             -1, ' ', false, nlohmann::json::error_handler_t::replace) +
         "\n";
}

std::optional<Reply> read_reply(std::string_view line) {
  const auto value = nlohmann::json::parse(line, nullptr, false);
  if (!value.is_object()) return std::nullopt;
  const auto exit = value.find("exit");
  const auto output = value.find("output");
  if (exit == value.end() || !exit->is_number_integer() || output == value.end() ||
      !output->is_string()) {
    return std::nullopt;
  }
  return Reply{exit->get<int>(), output->get<std::string>()};
}

}  // namespace quendrith::server::console
