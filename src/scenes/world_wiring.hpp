#pragma once
// Connects the parts of a world to each other (scenes/world_parts.hpp): what each manager reads
// or writes of another library is handed in here, in one place. Each function connects what the
// parts it is given have; a manager that needs a part its world lacks says so when it first uses
// it (engine/services/wired.hpp).
#include "scenes/world_parts.hpp"

namespace q::scenes {

// Every connection below. The world scene calls it once everything is made and the HUD built; a
// test calls it after building its smaller world (again after adding parts).
void ConnectWorld(const WorldParts& parts);

// The writers of the system feed (the managers, the pickups on the maps) to the HUD's feed.
void ConnectFeed(const WorldParts& parts);
// The HUD's level, experience and stats panel to the player's character sheet.
void ConnectHudReadouts(UIManager& ui);
// The save's player, camera, bag, equipment and enhancement; the player's start to the load
// and its going to the save (on the player's template), in that order of the player's life.
void ConnectSave(const WorldParts& parts);
// The battle's hold to the movement, the battle window to the battle's bookkeeping and reward,
// and every map exit to the battle's revive place.
void ConnectBattle(const WorldParts& parts);
// The trade to the bag, the equipment window, the item templates and the save.
void ConnectTrading(const WorldParts& parts);
// The HUD's big notice to the player's level-ups (on the player's template) and to the dungeon's
// time-out.
void ConnectNotices(const WorldParts& parts);
// The dungeon to the save and the battle; the daily chest to the save and the bag.
void ConnectNpcServices(const WorldParts& parts);
// Taking a map's pickup saves at once and remembers it for the signed-in character.
void ConnectPickups(const WorldParts& parts);
// The link's watch to the link, the save and the way back to the sign-in.
void ConnectConnection(const WorldParts& parts);
// (ConnectCharacterLink, scenes/world_character_link.hpp: the server's copy of the character to
// the save and the trade window.)

}  // namespace q::scenes
