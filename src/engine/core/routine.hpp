#pragma once
// Timed routines as C++20 coroutines. A routine belongs to a component; it may wait a number
// of seconds, the next frame, the end of the frame or the next physics step, or another
// routine. Hiding the object or disabling the component ends its routines.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

namespace q {

class Component;
using RoutineId = std::uint64_t;

enum class WaitKind { None, Seconds, NextFrame, EndOfFrame, PhysicsStep };

// What one running routine (with the routines it awaits) is waiting for.
struct RoutineState {
  WaitKind wait = WaitKind::None;
  double resumeAt = 0;              // for Seconds, in engine time
  std::uint64_t waitedInFrame = 0;  // the frame the wait began in
  std::coroutine_handle<> leaf;     // the innermost suspended coroutine
  bool done = false;
  bool cancelled = false;
  bool running = false;
};

class Routine {
 public:
  struct promise_type {
    std::shared_ptr<RoutineState> state;
    std::coroutine_handle<> continuation;
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        auto& p = h.promise();
        if (p.continuation) return p.continuation;
        if (p.state) p.state->done = true;
        return std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Routine() { Reset(); }
  Handle Release() { return std::exchange(handle_, {}); }
  explicit operator bool() const { return bool(handle_); }

  // Awaiting a routine runs it to its end inside the caller.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(Handle parent) {
    handle_.promise().state = parent.promise().state;
    handle_.promise().continuation = parent;
    return handle_;
  }
  void await_resume() const noexcept {}

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

namespace detail {
void BeginWait(RoutineState& s, WaitKind kind, double seconds, std::coroutine_handle<> leaf);
}

// co_await Wait(2.5f): resumes in the first frame at least that many seconds later.
struct Wait {
  double seconds;
  explicit Wait(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const {
    detail::BeginWait(*h.promise().state, WaitKind::Seconds, seconds, h);
  }
  void await_resume() const noexcept {}
};

template <WaitKind K>
struct SimpleWait {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const { detail::BeginWait(*h.promise().state, K, 0, h); }
  void await_resume() const noexcept {}
};
using NextFrame = SimpleWait<WaitKind::NextFrame>;
using EndOfFrame = SimpleWait<WaitKind::EndOfFrame>;
using NextPhysicsStep = SimpleWait<WaitKind::PhysicsStep>;

}  // namespace q
