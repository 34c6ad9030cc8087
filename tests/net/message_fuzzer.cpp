// Feeds arbitrary byte streams, in arbitrary receive sizes, to the packet cutter.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/services/log.hpp"
#include "net/message.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (q::Log::SetQuiet(true), true);
  (void)quiet;
  if (size < 1) return 0;
  // The first byte picks the receive size; the rest is the stream.
  const std::size_t step = data[0] % 64 + 1;
  ++data;
  --size;
  q::Message m;
  std::size_t pos = 0;
  while (pos < size && !m.corrupt()) {
    const std::size_t n = std::min({step, size - pos, static_cast<std::size_t>(m.remainSize)});
    if (n == 0) std::abort();  // a sound stream never leaves the buffer full
    std::memcpy(m.FreeSpace().data(), data + pos, n);
    m.AddIndex(static_cast<std::int32_t>(n));
    pos += n;
    while (auto& fields = m.AnalyzeMessage())
      if (fields->empty()) std::abort();
    if (m.messageIndex < 0 || m.messageIndex + m.remainSize != q::Message::kBufferSize)
      std::abort();
  }
  return 0;
}
