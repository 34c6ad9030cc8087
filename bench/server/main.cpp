/*
 * Runs the registered server benchmarks, or exits with 1 before any if an argument is
 * unrecognized.
 */
#include <benchmark/benchmark.h>

#include "bench_util.hpp"

int main(int argc, char** argv) {
  quendrith::bench::serve_echo_if_asked(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
