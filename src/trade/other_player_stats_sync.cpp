/*
 * Keeps track of which avatars the local player stands by and which of them the shared trade
 * button serves. Entering a range appends to Near() and leaving it removes the entry, so the back
 * of the list is the avatar met last, while Shown() remembers whose name the button carries. A
 * press becomes a trade request to PlayerTradingManager, which calls TradeOpen when a trade starts
 * or ends.
 */
#include "trade/other_player_stats_sync.hpp"

#include <algorithm>

#include "engine/physics/physics.hpp"
#include "engine/ui/text.hpp"
#include "session/session.hpp"
#include "trade/player_trading_manager.hpp"

namespace q {

OtherPlayerStatsSync* OtherPlayerStatsSync::instance = nullptr;

std::vector<Ref<OtherPlayerStatsSync>>& OtherPlayerStatsSync::Near() {
  static std::vector<Ref<OtherPlayerStatsSync>> near;
  return near;
}

Ref<OtherPlayerStatsSync>& OtherPlayerStatsSync::Shown() {
  static Ref<OtherPlayerStatsSync> shown;
  return shown;
}

void OtherPlayerStatsSync::Awake() {
  instance = this;
}

void OtherPlayerStatsSync::OnDisable() {
  // A removed or hidden avatar leaves no contact behind that would call the exit.
  Leave();
}

void OtherPlayerStatsSync::OnDestroy() {
  Leave();
  if (instance == this) instance = nullptr;
}

std::string OtherPlayerStatsSync::AvatarName() const {
  const GameObject* avatar = gameObject().parent() ? gameObject().parent() : &gameObject();
  return avatar->name;
}

void OtherPlayerStatsSync::OnTriggerEnter2D(Collider2D& other) {
  if (!IsLocalPlayer(other.gameObject())) return;
  auto& near = Near();
  // Dropping its own entry first keeps one entry per avatar and moves a returning one to the back:
  // {A, B} becomes {B, A} when A is entered again.
  std::erase_if(near, [this](const auto& ref) { return !ref || ref.get() == this; });
  // Recorded even during a trade, since TradeOpen(false) picks from this list afterwards.
  near.emplace_back(this);
  // Who trades asks nobody else.
  if (PlayerTradingManager* trading = PlayerTradingManager::instance;
      trading && trading->IsTrading())
    return;
  ShowButton();
}

void OtherPlayerStatsSync::OnTriggerExit2D(Collider2D& other) {
  if (IsLocalPlayer(other.gameObject())) Leave();
}

void OtherPlayerStatsSync::Leave() {
  auto& near = Near();
  // Has to be looked up before the erase. A second Leave, as from OnDestroy after OnDisable, finds
  // no entry and leaves the button alone.
  const bool wasNear = std::find_if(near.begin(), near.end(), [this](const auto& ref) {
                         return ref.get() == this;
                       }) != near.end();
  std::erase_if(near, [this](const auto& ref) { return !ref || ref.get() == this; });
  if (!wasNear || Shown().get() != this) return;
  Shown() = nullptr;
  // With {A, B} near and B shown, B's leaving hands the button to A.
  if (!near.empty()) {
    near.back()->ShowButton();
  } else if (TradingBtn) {
    TradingBtn->SetActive(false);
  }
}

void OtherPlayerStatsSync::ShowButton() {
  Shown() = this;
  if (tradingBtnName) tradingBtnName->text = AvatarName();
  if (TradingBtn) TradingBtn->SetActive(true);
}

void OtherPlayerStatsSync::TradingBtnOnClicked() {
  if (TradingBtn) TradingBtn->SetActive(false);
  if (PlayerTradingManager* trading = PlayerTradingManager::instance)
    trading->RequestTrading(AvatarName());
}

void OtherPlayerStatsSync::PressTradingBtn() {
  if (OtherPlayerStatsSync* shown = ButtonShownFor()) shown->TradingBtnOnClicked();
}

void OtherPlayerStatsSync::TradeOpen(bool open) {
  auto& near = Near();
  std::erase_if(near, [](const auto& ref) { return !ref; });
  if (near.empty()) return;
  if (open) {
    if (OtherPlayerStatsSync* shown = Shown().get(); shown && shown->TradingBtn)
      shown->TradingBtn->SetActive(false);
    Shown() = nullptr;
  } else {
    near.back()->ShowButton();
  }
}

OtherPlayerStatsSync* OtherPlayerStatsSync::ButtonShownFor() {
  return Shown().get();
}

}  // namespace q
