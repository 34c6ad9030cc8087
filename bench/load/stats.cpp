/*
 * Computes nearest-rank percentiles, from a sorted copy of the values or from bucket counts that
 * can be merged across threads.
 */
#include "stats.hpp"

#include <algorithm>
#include <cmath>

namespace quendrith::load {

double percentile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(values.size())));
  // For 10 values and q 0.99 the rank is 10, the largest; q 0 is raised to rank 1.
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

void DelayHistogram::add(std::int64_t ns) {
  // A delay of 250,000 ns lands in bucket 2, which percentile_ms reports as 0.3 ms. Negative
  // delays count as 0.
  const auto bucket = ns < 0 ? 0 : static_cast<std::size_t>(ns / kBucketNs);
  ++counts_[std::min(bucket, kBuckets)];
  ++total_;
}

void DelayHistogram::merge(const DelayHistogram& other) {
  for (std::size_t i = 0; i < counts_.size(); ++i) counts_[i] += other.counts_[i];
  total_ += other.total_;
}

double DelayHistogram::percentile_ms(double q) const {
  if (total_ == 0) return 0;
  const auto rank = std::max<std::uint64_t>(
      1, static_cast<std::uint64_t>(std::ceil(q * static_cast<double>(total_))));
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < counts_.size(); ++i) {
    seen += counts_[i];
    if (seen >= rank) return static_cast<double>((i + 1) * kBucketNs) / 1e6;
  }
  return static_cast<double>((kBuckets + 1) * kBucketNs) / 1e6;
}

}  // namespace quendrith::load
