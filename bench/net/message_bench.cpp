// Cutting throughput of the receive buffer on a stream of small packets, fed the way the socket
// thread feeds it: each receive fills the free space (or brings a fixed-size piece), then every
// complete packet is cut and its fields handed on.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/services/log.hpp"
#include "net/message.hpp"
#include "net/protocol.hpp"

namespace {

// A stream of trade messages like a busy trade produces (about 20-byte bodies).
std::vector<std::uint8_t> SmallPacketStream(int count, int* bodyBytes) {
  std::vector<std::uint8_t> stream;
  *bodyBytes = 0;
  for (int i = 0; i < count; ++i) {
    const std::string body = i % 3 == 0   ? q::protocol::TradeAddItem("郭靖", "黄蓉", i % 200)
                             : i % 3 == 1 ? q::protocol::TradeLock("郭靖", "黄蓉")
                                          : std::string("0\n5\n小龙女");
    const auto p = q::ConcatMessageToReply(body);
    stream.insert(stream.end(), p.begin(), p.end());
    *bodyBytes += static_cast<int>(body.size());
  }
  return stream;
}

// state.range(0): bytes per receive; 0 means "as much as the free space holds".
void BM_MessageCutting(benchmark::State& state) {
  q::Log::SetQuiet(true);
  int bodyBytes = 0;
  const int kPackets = 10000;
  const auto stream = SmallPacketStream(kPackets, &bodyBytes);
  const auto piece = static_cast<std::size_t>(state.range(0));
  std::size_t fields = 0;
  for (auto _ : state) {
    q::Message m;
    std::size_t pos = 0;
    int cut = 0;
    while (pos < stream.size()) {
      std::size_t n = std::min(stream.size() - pos, static_cast<std::size_t>(m.remainSize));
      if (piece) n = std::min(n, piece);
      std::memcpy(m.FreeSpace().data(), stream.data() + pos, n);
      m.AddIndex(static_cast<std::int32_t>(n));
      pos += n;
      while (auto& f = m.AnalyzeMessage()) {
        fields += f->size();
        ++cut;
      }
    }
    if (cut != kPackets) state.SkipWithError("lost packets");
  }
  benchmark::DoNotOptimize(fields);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(stream.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kPackets);
  state.counters["packet_bytes"] = static_cast<double>(stream.size()) / kPackets;
}
BENCHMARK(BM_MessageCutting)->Arg(0)->Arg(64)->Arg(7);

}  // namespace

BENCHMARK_MAIN();
