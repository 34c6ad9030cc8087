#include "scenes/world_trading.hpp"

#include <memory>

#include "engine/physics/physics.hpp"
#include "engine/services/log.hpp"
#include "engine/ui/text.hpp"
#include "scenes/content.hpp"
#include "trade/other_player_stats_sync.hpp"
#include "trade/player_trading_manager.hpp"

namespace q::scenes {

PlayerTradingManager& AddTradingManager(Engine& engine) {
  return engine.CreateObject("PlayerTradingManager").AddComponent<PlayerTradingManager>();
}

void AddTradeRange(GameObject& avatarTemplate, const nlohmann::json& values) {
  auto range = std::make_unique<GameObject>("TradeRange");
  // A body of its own, static: the local player's body sets the range off, while the range
  // itself, though it moves with the avatar, sets off no other trigger (houses, trees, exits).
  range->AddComponent<Rigidbody2D>().bodyType = BodyType::Static;
  auto& trigger = range->AddComponent<CircleCollider2D>();
  trigger.isTrigger = true;
  // Only the local player's body is dynamic: the other avatars are never tested against it.
  trigger.triggeredBy = kDynamicBodies;
  trigger.radius = Value<float>(values, "tradeDistance", 1.5f);
  trigger.offset = {0, 0.15f};  // round the feet
  range->AddComponent<OtherPlayerStatsSync>();
  avatarTemplate.AddChild(std::move(range));
}

void WireTradingButton(Engine& engine, GameObject& avatarTemplate) {
  auto* trade = avatarTemplate.GetComponentInChildren<OtherPlayerStatsSync>();
  GameObject* button = engine.FindAny("HUD/TradingButton");
  if (!trade || !button) {
    Log::Error("the avatars' trade button is missing; players cannot ask each other to trade");
    return;
  }
  trade->TradingBtn = button;
  if (GameObject* name = engine.FindAny("HUD/TradingButton/Name"))
    trade->tradingBtnName = name->GetComponent<Text>();
}

}  // namespace q::scenes
