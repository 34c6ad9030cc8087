#pragma once
// A part that a component needs and that the scene hands in: a function connected when the scene
// is built (Wired), or a component handed in by handle (Part). A part left unconnected is a fault
// of the wiring, never a state of the game: its first use says so in an error line naming the part
// (and stops a debug build), later uses stay quiet, and every use returns the empty result.
//
//   Wired<void(std::string_view)> feed{"InventoryManager: the system feed"};
//   ...
//   feed = [hud](std::string_view line) { ... };  // by the scene
//   feed("\n[系]...");
#include <functional>
#include <string_view>
#include <utility>

#include "engine/core/ref.hpp"

namespace q {

// The error line (once per call site's flag) and, in a debug build, the stop.
void ReportMissingPart(std::string_view what, bool& told);

template <class Signature>
class Wired;

template <class R, class... Args>
class Wired<R(Args...)> {
 public:
  using Function = std::function<R(Args...)>;

  // `what` names the owner and the part, as the error line shows them; it must outlive this.
  explicit Wired(std::string_view what) : what_(what) {}

  Wired& operator=(Function f) {
    fn_ = std::move(f);
    return *this;
  }
  bool connected() const { return static_cast<bool>(fn_); }

  R operator()(Args... args) const {
    if (!fn_) {
      ReportMissingPart(what_, told_);
      return R();
    }
    return fn_(std::forward<Args>(args)...);
  }

 private:
  std::string_view what_;
  Function fn_;
  mutable bool told_ = false;
};

// A component the scene hands in by handle. Never handed in, it is a fault of the wiring (said
// once, as with Wired); handed in and since destroyed (the scene is ending), it reads as null
// without a word.
template <class T>
class Part {
 public:
  explicit Part(std::string_view what) : what_(what) {}

  Part& operator=(T* target) {
    ref_ = target;
    handedIn_ = true;
    return *this;
  }
  Part& operator=(T& target) { return *this = &target; }

  T* get() const {
    if (!handedIn_) ReportMissingPart(what_, told_);
    return ref_.get();
  }
  T* operator->() const { return get(); }

 private:
  std::string_view what_;
  Ref<T> ref_;
  bool handedIn_ = false;
  mutable bool told_ = false;
};

}  // namespace q
