// The Prometheus text exposition format (version 0.0.4): for each metric family a HELP and a
// TYPE line, then its samples, one a line, with label values escaped.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace quendrith::server {

class PrometheusText {
 public:
  using Labels = std::initializer_list<std::pair<std::string_view, std::string_view>>;

  // "counter", "gauge" or "histogram"; the samples that follow belong to it.
  void family(std::string_view name, std::string_view type, std::string_view help);
  void sample(std::string_view name, double value, Labels labels = {});
  void sample(std::string_view name, std::uint64_t value, Labels labels = {});

  const std::string& text() const { return text_; }

  static std::string escape_label(std::string_view value);

 private:
  void begin_sample(std::string_view name, Labels labels);
  std::string text_;
};

}  // namespace quendrith::server
