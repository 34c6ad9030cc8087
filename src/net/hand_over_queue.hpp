#pragma once
// The hand-over from a socket thread to the main thread: the socket thread pushes what arrived,
// the main thread takes it, oldest first. Optional bounds keep a main thread that falls behind
// from piling up data without end: past them the oldest items are dropped and counted.
#include <cstddef>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace q {

// What an item weighs against the byte bound.
inline std::size_t HandOverBytes(const std::string& s) {
  return s.size();
}
inline std::size_t HandOverBytes(const std::vector<std::string>& fields) {
  std::size_t n = 0;
  for (const auto& f : fields) n += f.size();
  return n;
}

template <class T>
class HandOverQueue {
 public:
  struct Bounds {
    std::size_t items = std::numeric_limits<std::size_t>::max();
    std::size_t bytes = std::numeric_limits<std::size_t>::max();
  };

  HandOverQueue() = default;
  explicit HandOverQueue(Bounds bounds) : bounds_(bounds) {}
  HandOverQueue(const HandOverQueue&) = delete;
  HandOverQueue& operator=(const HandOverQueue&) = delete;

  // Keeps `item`; the newest item is always kept, even alone beyond the bounds.
  void Push(T item) {
    std::lock_guard lock(mutex_);
    bytes_ += HandOverBytes(item);
    waiting_.push_back(std::move(item));
    while (waiting_.size() > 1 && (waiting_.size() > bounds_.items || bytes_ > bounds_.bytes)) {
      bytes_ -= HandOverBytes(waiting_.front());
      waiting_.pop_front();
      ++dropped_;
    }
  }

  // The oldest waiting item, if any.
  std::optional<T> Take() {
    std::lock_guard lock(mutex_);
    if (waiting_.empty()) return std::nullopt;
    T item = std::move(waiting_.front());
    waiting_.pop_front();
    bytes_ -= HandOverBytes(item);
    return item;
  }

  // Everything waiting, oldest first.
  std::vector<T> TakeAll() {
    std::deque<T> taken;
    {
      std::lock_guard lock(mutex_);
      taken.swap(waiting_);
      bytes_ = 0;
    }
    return {std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end())};
  }

  // Items dropped to keep within the bounds since the last call.
  std::size_t TakeDropped() {
    std::lock_guard lock(mutex_);
    return std::exchange(dropped_, 0);
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return waiting_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<T> waiting_;
  Bounds bounds_;
  std::size_t bytes_ = 0;
  std::size_t dropped_ = 0;
};

}  // namespace q
