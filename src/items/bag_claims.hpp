#pragma once
// Equipment that belongs to the bag while it lies elsewhere for a while: offered in an open
// trade, or waiting for bag room after one. The save keeps it as the bag's, and new items leave
// room for it, so that it can always come back. The trade window's manager registers itself in
// `current` while it lives.
#include <type_traits>
#include <vector>

namespace q::items {

struct ClaimedItem {
  int saveID = 0;
  int enhancement = 0;
  bool operator==(const ClaimedItem&) const = default;
};

class BagClaims {
 public:
  virtual ~BagClaims() = default;
  // The items to be saved as the bag's, in the order they would come back.
  virtual std::vector<ClaimedItem> ItemsAwayFromBag() const = 0;
  // How many empty bag slots new items must leave free for them.
  virtual int BagSlotsClaimed() const = 0;

  static inline BagClaims* current = nullptr;
  // For OnDestroy: clears `current` only if `claims` still holds it.
  static void Unregister(std::type_identity_t<const BagClaims*> claims) {
    if (current == claims) current = nullptr;
  }
};

}  // namespace q::items
