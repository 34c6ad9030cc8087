/*
 * Builds Prometheus exposition text by appending to one string. A caller writes a family's header
 * first and then its samples; both sample() overloads share begin_sample() for the name and labels
 * and add the value and line end themselves.
 */
#include "metrics/prometheus_text.hpp"

#include <cmath>
#include <cstdio>

namespace quendrith::server {

// Working byte by byte keeps added backslashes from being escaped again: a"b becomes a\"b.
std::string PrometheusText::escape_label(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

void PrometheusText::family(std::string_view name, std::string_view type, std::string_view help) {
  text_ += "# HELP ";
  text_ += name;
  text_ += ' ';
  // Help text escapes only the backslash and the line feed.
  for (const char c : help) {
    if (c == '\\') {
      text_ += "\\\\";
    } else if (c == '\n') {
      text_ += "\\n";
    } else {
      text_ += c;
    }
  }
  text_ += "\n# TYPE ";
  text_ += name;
  text_ += ' ';
  text_ += type;
  text_ += '\n';
}

// Leaves the line open after a space; the caller must finish it.
void PrometheusText::begin_sample(std::string_view name, Labels labels) {
  text_ += name;
  if (labels.size() != 0) {
    text_ += '{';
    bool first = true;
    for (const auto& [key, value] : labels) {
      if (!first) text_ += ',';
      first = false;
      text_ += key;
      text_ += "=\"";
      text_ += escape_label(value);
      text_ += '"';
    }
    text_ += '}';
  }
  text_ += ' ';
}

void PrometheusText::sample(std::string_view name, double value, Labels labels) {
  begin_sample(name, labels);
  // Spelled out because printf would write these in lower case.
  if (std::isnan(value)) {
    text_ += "NaN";
  } else if (std::isinf(value)) {
    text_ += value > 0 ? "+Inf" : "-Inf";
  } else {
    char number[40];
    // Seventeen significant digits bring back the same double when parsed, though 0.1 shows as
    // 0.10000000000000001.
    std::snprintf(number, sizeof number, "%.17g", value);
    text_ += number;
  }
  text_ += '\n';
}

// Integers stay exact here, where a double would round some above 2^53.
void PrometheusText::sample(std::string_view name, std::uint64_t value, Labels labels) {
  begin_sample(name, labels);
  text_ += std::to_string(value);
  text_ += '\n';
}

}  // namespace quendrith::server
