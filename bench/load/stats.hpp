// Medians and 99th percentiles of what a load run measured.
#pragma once

#include <cstdint>
#include <vector>

namespace quendrith::load {

// The value below which `q` (0 to 1) of `values` lie, by the nearest rank; 0 for none.
double percentile(std::vector<double> values, double q);

// Delays counted in buckets of 0.1 ms up to 10 s; longer ones in one overflow bucket.
class DelayHistogram {
 public:
  static constexpr std::int64_t kBucketNs = 100'000;
  static constexpr std::size_t kBuckets = 100'000;

  DelayHistogram() : counts_(kBuckets + 1, 0) {}
  void add(std::int64_t ns);
  void merge(const DelayHistogram& other);
  std::uint64_t count() const { return total_; }
  // In milliseconds, the upper edge of the bucket holding the `q` quantile.
  double percentile_ms(double q) const;

 private:
  std::vector<std::uint64_t> counts_;
  std::uint64_t total_ = 0;
};

}  // namespace quendrith::load
