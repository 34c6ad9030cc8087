#pragma once
// The trade request of another player's avatar. It sits on the avatar's trade range, a trigger
// child of the avatar: while the local player stands in it the trade button shows, and its
// press asks that player to trade. All avatars share one trade button in the HUD (`TradingBtn`);
// it serves the avatar the player came near last among those it still stands by, and shows
// that player's nickname.
#include <string>
#include <vector>

#include "engine/core/component.hpp"

namespace q {

class Text;

class OtherPlayerStatsSync : public Component {
 public:
  Q_CLONEABLE(OtherPlayerStatsSync)

  static OtherPlayerStatsSync* instance;  // the last avatar made

  Ref<GameObject> TradingBtn;
  Ref<Text> tradingBtnName;  // the nickname on the button (plain text)

  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnTriggerEnter2D(Collider2D& other) override;
  void OnTriggerExit2D(Collider2D& other) override;

  // The avatar's name: the other player's nickname.
  std::string AvatarName() const;
  // Hides the button and asks the avatar's player to trade.
  void TradingBtnOnClicked();
  // Bound to the shared button: the press goes to the avatar it shows for.
  static void PressTradingBtn();
  // The avatar the button shows for, or null.
  static OtherPlayerStatsSync* ButtonShownFor();
  // A trade opened or ended: the button hides while it is open and comes back afterwards for
  // the avatar the player still stands by.
  static void TradeOpen(bool open);

 private:
  static std::vector<Ref<OtherPlayerStatsSync>>& Near();
  static Ref<OtherPlayerStatsSync>& Shown();
  void ShowButton();
  // Leaves the range: the button passes to the avatar still near, or hides.
  void Leave();
};

}  // namespace q
