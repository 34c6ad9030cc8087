#include "npc/dialog_services.hpp"

#include <array>
#include <utility>

namespace q {

namespace {

struct Entry {
  Ref<Component> owner;  // reads as empty once the manager is gone, and the offer with it
  DialogServices::Handler handler;
};

constexpr std::size_t kServices = static_cast<std::size_t>(DialogService::DailyRewards) + 1;

std::array<Entry, kServices>& Offers() {
  static std::array<Entry, kServices> offers;
  return offers;
}

Entry& Of(DialogService s) {
  return Offers()[static_cast<std::size_t>(s)];
}

}  // namespace

void DialogServices::Offer(DialogService service, Component& owner, Handler handler) {
  Of(service) = {Ref<Component>(owner), std::move(handler)};
}

void DialogServices::Withdraw(DialogService service, const Component& owner) {
  auto& offer = Of(service);
  if (offer.owner.get() == &owner) offer = {};
}

bool DialogServices::Offered(DialogService service) {
  const auto& offer = Of(service);
  return offer.owner && offer.handler;
}

bool DialogServices::Run(DialogService service, DialogSystem& window) {
  if (!Offered(service)) return false;
  auto handler = Of(service).handler;  // it may withdraw or replace its own offer
  handler(window);
  return true;
}

}  // namespace q
