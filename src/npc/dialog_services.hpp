#pragma once
// The services behind the dialogue window's buttons that other managers run: buying (the shop
// window), selling (the bag in selling mode), repairing, skills, the dungeon and the daily
// reward. A manager offers its service when it is created and the offer lasts as long as the
// manager; a button whose service nobody offers stays hidden, so the window never shows a
// button that does nothing.
//
//   void ShopManager::Awake() {
//     instance = this;
//     DialogServices::Offer(DialogService::Buy, *this, [this](DialogSystem&) { OpenShop(); });
//   }
//
// The handler gets the dialogue window, for services that write to it (through its manual
// break) or hide its buttons.
#include <functional>

#include "engine/core/component.hpp"

namespace q {

class DialogSystem;

enum class DialogService { Buy, Sell, Repair, Skills, Dungeon, DailyRewards };

class DialogServices {
 public:
  using Handler = std::function<void(DialogSystem&)>;

  // Offers `service` for as long as `owner` exists; a later offer replaces an earlier one.
  static void Offer(DialogService service, Component& owner, Handler handler);
  // Ends the offer `owner` made; an offer by another component stays.
  static void Withdraw(DialogService service, const Component& owner);
  static bool Offered(DialogService service);
  // Runs the service for `window`; false when nobody offers it.
  static bool Run(DialogService service, DialogSystem& window);
};

}  // namespace q
