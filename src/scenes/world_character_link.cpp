#include "scenes/world_character_link.hpp"

#include "net/character_link.hpp"
#include "save/scene/game_sl_manager.hpp"
#include "trade/player_trading_manager.hpp"

namespace q::scenes {

void ConnectCharacterLink(Engine& engine) {
  CharacterLink& link = engine.CreateObject("CharacterLink").AddComponent<CharacterLink>();
  Ref<CharacterLink> linkRef = &link;
  if (GameSLManager* save = GameSLManager::instance) {
    Ref<GameSLManager> saveRef = save;
    save->uploadRecord = [linkRef](const std::string& json) {
      if (linkRef) linkRef->Upload(json);
    };
    save->askServerCopy = [linkRef] {
      if (linkRef) linkRef->AskForCopy();
    };
    // The record as loaded goes up first: a commit its save already shows is settled by it, and
    // only the rest comes back as owed.
    save->characterReady = [linkRef, saveRef] {
      if (!linkRef || !saveRef) return;
      saveRef->UploadRecordNow();
      linkRef->AskForOwedCommits();
    };
    link.copyArrived = [saveRef](const std::optional<std::string>& json) {
      if (saveRef) saveRef->RestoreFromServer(json);
    };
  }
  if (PlayerTradingManager* trade = PlayerTradingManager::instance) {
    Ref<PlayerTradingManager> tradeRef = trade;
    trade->tradeOpened = [] {
      if (GameSLManager* save = GameSLManager::instance) save->UploadRecordNow();
    };
    trade->commitApplied = [linkRef](long long tradeId) {
      if (linkRef) linkRef->Acknowledge(tradeId);
    };
    link.commitRecorded = [tradeRef](const CharacterLink::Commit& c) {
      if (tradeRef) tradeRef->CommitRecorded(c.tradeId, c.partner);
    };
    link.commitOwed = [tradeRef](const CharacterLink::Commit& c) {
      if (tradeRef) tradeRef->CommitOwed(c.tradeId, c.partner, c.given, c.received);
    };
    link.offerDropped = [tradeRef](int itemId) {
      if (tradeRef) tradeRef->OfferDropped(itemId);
    };
  }
}

}  // namespace q::scenes
