#pragma once
// The trading of the world scene outside the HUD: the trade manager's object, each remote
// avatar's trade range, and the HUD's trade button handed to the avatars.
#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"

namespace q {
class PlayerTradingManager;
}

namespace q::scenes {

// The object of PlayerTradingManager, made before the HUD so the trade window is built for it.
PlayerTradingManager& AddTradingManager(Engine& engine);
// A trigger child "TradeRange" of the avatar template carrying OtherPlayerStatsSync; its radius
// (scene value "tradeDistance", world units) is how close two players must stand to trade.
void AddTradeRange(GameObject& avatarTemplate, const nlohmann::json& values);
// Once the HUD stands: the avatars' trade button "HUD/TradingButton".
void WireTradingButton(Engine& engine, GameObject& avatarTemplate);

}  // namespace q::scenes
