#include "relay_send.hpp"

#include <netinet/udp.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <iterator>

#include "log.hpp"

namespace quendrith::server {
namespace {

// The kernel cuts one message into at most 64 datagrams, and the whole must fit the largest
// datagram IP carries.
constexpr std::size_t kMaxSegments = 64;
constexpr std::size_t kMaxMessageBytes = 65000;
constexpr std::size_t kBatch = 256;  // messages to a system call

bool refuses_segmentation(int error) {
  return error == EIO || error == EINVAL || error == ENOPROTOOPT;
}

// Messages gathered for one sendmmsg call. Pointers into the arrays stay valid: they never
// grow past kBatch.
class Batch {
 public:
  Batch() {
    messages_.reserve(kBatch);
    parts_.reserve(kBatch);
    controls_.resize(kBatch);
    segments_.reserve(kBatch);
    segment_sizes_.reserve(kBatch);
  }
  bool full() const { return messages_.size() == kBatch; }
  bool empty() const { return messages_.empty(); }
  std::size_t size() const { return messages_.size(); }

  // `bytes` from `data` to `to`; cut by the kernel into datagrams of `segment` bytes when
  // `segment` is not zero.
  void add(const char* data, std::size_t bytes, const void* to, socklen_t to_size,
           std::size_t segment) {
    parts_.push_back(iovec{const_cast<char*>(data), bytes});
    mmsghdr message{};
    message.msg_hdr.msg_name = const_cast<void*>(to);
    message.msg_hdr.msg_namelen = to_size;
    message.msg_hdr.msg_iov = &parts_.back();
    message.msg_hdr.msg_iovlen = 1;
    const std::size_t i = messages_.size();
    if (segment != 0) {
      Control& control = controls_[i];
      message.msg_hdr.msg_control = control.bytes;
      message.msg_hdr.msg_controllen = sizeof control.bytes;
      cmsghdr* header = CMSG_FIRSTHDR(&message.msg_hdr);
      header->cmsg_level = SOL_UDP;
      header->cmsg_type = UDP_SEGMENT;
      header->cmsg_len = CMSG_LEN(sizeof(std::uint16_t));
      const auto size = static_cast<std::uint16_t>(segment);
      std::memcpy(CMSG_DATA(header), &size, sizeof size);
    }
    messages_.push_back(message);
    segments_.push_back(segment == 0 ? 1 : (bytes + segment - 1) / segment);
    segment_sizes_.push_back(segment);
  }

  mmsghdr* messages() { return messages_.data(); }
  const iovec& part(std::size_t i) const { return parts_[i]; }
  const mmsghdr& message(std::size_t i) const { return messages_[i]; }
  std::size_t datagrams(std::size_t i) const { return segments_[i]; }
  // The size of the datagrams the kernel is to cut message `i` into; 0: it is one datagram.
  std::size_t segment(std::size_t i) const { return segment_sizes_[i]; }
  void clear() {
    messages_.clear();
    parts_.clear();
    segments_.clear();
    segment_sizes_.clear();
  }

 private:
  union Control {
    char bytes[CMSG_SPACE(sizeof(std::uint16_t))];
    cmsghdr align;
  };
  std::vector<mmsghdr> messages_;
  std::vector<iovec> parts_;
  std::vector<Control> controls_;
  std::vector<std::size_t> segments_;
  std::vector<std::size_t> segment_sizes_;
};

void note_error(RelaySender::Result& result, int error, std::uint64_t datagrams) {
  result.failed += datagrams;
  if (!result.first_error) result.first_error = std::error_code(error, std::system_category());
}

}  // namespace

RelaySender::RelaySender(int fd, bool segmentation) : fd_(fd), segmenting_(segmentation) {
  if (!segmentation) log_info("relay: segmentation offload switched off; one datagram at a time");
  // A kernel without the option says so here already.
  const int off = 0;
  if (segmentation && setsockopt(fd_, SOL_UDP, UDP_SEGMENT, &off, sizeof off) != 0) {
    segmenting_ = false;
    fell_back_logged_ = true;
    log_warn(std::string("relay: no UDP segmentation offload here (") + std::strerror(errno) +
             "); sending one datagram at a time");
  }
}

RelaySender::~RelaySender() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& helper : helpers_) helper.join();
}

// Each receiver's datagrams from one message where the kernel cuts them, else one message each.
void RelaySender::send_share(const RelayTable::Tick& tick, std::size_t share, std::size_t stride,
                             Result& result) {
  Batch batch;
  Batch singles;  // a refused batch, resent one datagram at a time
  auto flush = [&](Batch& b, auto& self) -> void {
    std::size_t done = 0;
    while (done < b.size()) {
      const int n = ::sendmmsg(fd_, b.messages() + done, static_cast<unsigned>(b.size() - done),
                               MSG_DONTWAIT);
      if (n > 0) {
        for (std::size_t i = done; i < done + static_cast<std::size_t>(n); ++i) {
          result.datagrams += b.datagrams(i);
          result.bytes += b.part(i).iov_len;
        }
        done += static_cast<std::size_t>(n);
        continue;
      }
      const int error = errno;
      if (error == EINTR) continue;
      if (b.segment(done) != 0 && refuses_segmentation(error)) {
        if (!fell_back_logged_.exchange(true)) {
          log_warn(std::string("relay: the kernel refuses UDP segmentation offload (") +
                   std::strerror(error) + "); sending one datagram at a time from now on");
        }
        segmenting_ = false;
        // The rest of this batch again, cut here.
        for (std::size_t i = done; i < b.size(); ++i) {
          const iovec& part = b.part(i);
          const auto& header = b.message(i).msg_hdr;
          const char* data = static_cast<const char*>(part.iov_base);
          const std::size_t step = b.segment(i) == 0 ? part.iov_len : b.segment(i);
          for (std::size_t at = 0; at < part.iov_len; at += step) {
            singles.add(data + at, std::min(step, part.iov_len - at), header.msg_name,
                        header.msg_namelen, 0);
            if (singles.full()) self(singles, self);
          }
        }
        b.clear();
        self(singles, self);
        return;
      }
      note_error(result, error, b.datagrams(done));
      ++done;  // the message that failed is dropped; the rest still go
    }
    b.clear();
  };
  // Records packed here for the batch, kept until it has gone (a deque: they never move). The
  // last stays: a batch may fill up halfway through its receiver's datagrams.
  std::deque<PackedRecords> held;
  auto flush_batch = [&] {
    flush(batch, flush);
    if (held.size() > 1) held.erase(held.begin(), std::prev(held.end()));
  };
  auto add = [&](const PackedRecords& records, const asio::ip::udp::endpoint& receiver) {
    const std::size_t count = records.count();
    const auto* to = receiver.data();
    const auto to_size = static_cast<socklen_t>(receiver.size());
    if (segmenting() && count > 1) {
      const std::size_t per_message =
          std::max<std::size_t>(1, std::min(kMaxSegments, kMaxMessageBytes / records.segment));
      for (std::size_t first = 0; first < count; first += per_message) {
        const std::size_t n = std::min(per_message, count - first);
        const std::size_t offset = first * records.segment;
        const std::size_t bytes = std::min(n * records.segment, records.payload.size() - offset);
        batch.add(records.payload.data() + offset, bytes, to, to_size, n > 1 ? records.segment : 0);
        if (batch.full()) flush_batch();
      }
    } else {
      for (std::size_t i = 0; i < count; ++i) {
        const auto datagram = records.datagram(i);
        batch.add(datagram.data(), datagram.size(), to, to_size, 0);
        if (batch.full()) flush_batch();
      }
    }
  };

  std::size_t index = 0;
  for (const auto& outgoing : tick.shared) {
    for (const auto& receiver : outgoing.receivers) {
      if (index++ % stride == share) add(outgoing.records, receiver);
    }
  }
  for (const auto& map : tick.by_distance) {
    for (std::size_t i = 0; i < map.receivers.size(); ++i) {
      if (index++ % stride != share) continue;
      held.push_back(map.pack(i));
      if (held.back().count() > 0) add(held.back(), map.receivers[i].to);
    }
  }
  flush_batch();
}

// At 5 000 players a tick sends some 60 000 datagrams, and on loopback the kernel's delivery of
// each one runs in the sending thread; a large tick is spread over a few threads.
RelaySender::Result RelaySender::send(const RelayTable::Tick& sends) {
  // Datagrams, the clients sent by distance guessed at a few each.
  std::size_t total = 0;
  for (const auto& o : sends.shared) total += o.receivers.size() * o.records.count();
  for (const auto& map : sends.by_distance) total += 4 * map.receivers.size();
  const std::size_t threads = std::min<std::size_t>(kMaxThreads, 1 + total / 2048);
  if (threads > 1) {
    std::lock_guard lock(mutex_);
    while (helpers_.size() + 1 < threads) {
      const std::size_t share = helpers_.size() + 1;
      helpers_.emplace_back([this, share] { helper(share); });
    }
    results_.assign(threads, Result{});
    work_ = &sends;
    stride_ = threads;
    busy_ = threads - 1;
    ++round_;
  }
  if (threads > 1) wake_.notify_all();
  Result all;
  send_share(sends, 0, threads, all);
  if (threads > 1) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return busy_ == 0; });
    for (std::size_t share = 1; share < threads; ++share) {
      const Result& r = results_[share];
      all.datagrams += r.datagrams;
      all.bytes += r.bytes;
      all.failed += r.failed;
      if (!all.first_error) all.first_error = r.first_error;
    }
    work_ = nullptr;
  }
  return all;
}

void RelaySender::helper(std::size_t share) {
  pthread_setname_np(pthread_self(), "relay-send");
  std::uint64_t seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
    if (stopping_) return;
    seen = round_;
    if (share >= stride_) continue;  // a smaller tick: not needed this time
    const auto* work = work_;
    const std::size_t stride = stride_;
    Result& result = results_[share];
    lock.unlock();
    send_share(*work, share, stride, result);
    lock.lock();
    if (--busy_ == 0) done_.notify_one();
  }
}

}  // namespace quendrith::server
