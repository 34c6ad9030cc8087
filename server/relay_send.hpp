// How the relay hands a tick's datagrams to the kernel. With UDP segmentation offload each
// receiver's whole tick goes down in one message that the kernel cuts into its datagrams; where
// the kernel refuses that, every datagram is a message of its own, many to a system call.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "relay_table.hpp"

namespace quendrith::server {

class RelaySender {
 public:
  struct Result {
    std::uint64_t datagrams = 0;  // handed to the kernel
    std::uint64_t bytes = 0;
    std::uint64_t failed = 0;  // datagrams the kernel would not take (buffer full, ...)
    std::error_code first_error;
  };

  static constexpr std::size_t kMaxThreads = 8;

  // Sends on the UDP socket `fd`. Without `segmentation`, or where this kernel does not know
  // the option, every datagram is sent on its own from the start.
  RelaySender(int fd, bool segmentation);
  ~RelaySender();
  RelaySender(const RelaySender&) = delete;
  RelaySender& operator=(const RelaySender&) = delete;

  // Sends every receiver its records, packing those of the clients sent by distance; a large
  // tick is shared among a few threads. If the
  // kernel refuses a segmented send, the rest go one datagram at a time, and so do all later
  // ticks.
  Result send(const RelayTable::Tick& sends);
  bool segmenting() const { return segmenting_.load(std::memory_order_relaxed); }

 private:
  void send_share(const RelayTable::Tick& sends, std::size_t share, std::size_t stride,
                  Result& result);
  void helper(std::size_t share);

  int fd_;
  std::atomic<bool> segmenting_;
  std::atomic<bool> fell_back_logged_{false};

  // The helper threads, woken for each large tick.
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const RelayTable::Tick* work_ = nullptr;
  std::size_t stride_ = 1;
  std::uint64_t round_ = 0;
  std::size_t busy_ = 0;
  bool stopping_ = false;
  std::vector<Result> results_;
  std::vector<std::thread> helpers_;
};

}  // namespace quendrith::server
