/*
 * Connects the character's server link with the save and the trade window by filling callback
 * slots on each of them. AddCharacterLink only makes the object; ConnectCharacterLink fills the
 * slots and does nothing unless the parts hold the link. Records and acknowledgements go up
 * through the link, while copies and trade commits come back to the save and the trade window.
 * Save and trade are connected independently, so either may be missing.
 */
#include "scenes/world_character_link.hpp"

#include "net/character_link.hpp"
#include "save/scene/game_sl_manager.hpp"
#include "trade/player_trading_manager.hpp"

namespace q::scenes {

CharacterLink& AddCharacterLink(Engine& engine) {
  return engine.CreateObject("CharacterLink").AddComponent<CharacterLink>();
}

void ConnectCharacterLink(const WorldParts& parts) {
  if (!parts.characterLink) return;
  const Ref<CharacterLink> link = parts.characterLink;
  const Ref<GameSLManager> save = parts.save;
  const Ref<PlayerTradingManager> trade = parts.trading;
  if (save) {
    save->uploadRecord = [link](const std::string& json) {
      if (link) link->Upload(json);
    };
    save->askServerCopy = [link] {
      if (link) link->AskForCopy();
    };
    // The record as loaded goes up first: a commit its save already shows is settled by it, and
    // only the rest comes back as owed.
    save->characterReady = [link, save] {
      if (!link || !save) return;
      save->UploadRecordNow();
      link->AskForOwedCommits();
    };
    link->copyArrived = [save](const std::optional<std::string>& json) {
      if (save) save->RestoreFromServer(json);
    };
  }
  if (trade) {
    // Set even when there is no save; the handler then uploads nothing.
    trade->tradeOpened = [save] {
      if (save) save->UploadRecordNow();
    };
    trade->commitApplied = [link](long long tradeId) {
      if (link) link->Acknowledge(tradeId);
    };
    link->commitRecorded = [trade](const CharacterLink::Commit& c) {
      if (trade) trade->CommitRecorded(c.tradeId, c.partner);
    };
    link->commitOwed = [trade](const CharacterLink::Commit& c) {
      if (trade) trade->CommitOwed(c.tradeId, c.partner, c.given, c.received);
    };
    link->offerDropped = [trade](int itemId) {
      if (trade) trade->OfferDropped(itemId);
    };
  }
}

}  // namespace q::scenes
