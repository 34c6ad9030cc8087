// The trade window in a running world, as the game wires it: the bag, the save, the real link
// to a loopback peer that stands for the game server (it reads what the client sends; what the
// server would deliver is handed over as the link's receive thread does). 甲 plays, 乙 is the
// partner, 丙 a third player.
#include "trade/player_trading_manager.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/physics/physics.hpp"
#include "engine/text/rich_text.hpp"
#include "items/slot_model.hpp"
#include "net/client_tcp_socket.hpp"
#include "net_testkit.hpp"
#include "protocol/fields.hpp"
#include "save/save_codec.hpp"
#include "scenes/world/windows.hpp"
#include "scenes/world_trading.hpp"
#include "scenes/world_wiring.hpp"
#include "support/bag_world.hpp"
#include "trade/other_player_stats_sync.hpp"

namespace q::testing {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

class TradeWorld : public ::testing::Test {
 public:
  explicit TradeWorld(int bagSlots = 24) { NewRun(bagSlots); }
  ~TradeWorld() override {
    world.reset();
    peer.reset();
  }

  void NewRun(int bagSlots) {
    world.reset();
    peer = std::make_unique<testkit::LoopbackPeer>();
    world = std::make_unique<BagWorld>(dir.path, BagWorldOptions{"甲", bagSlots, 8});
    Engine& e = world->engine;
    auto& link = e.CreateObject("ClientTcpSocket").AddComponent<ClientTcpSocket>();
    link.serverIP = "127.0.0.1";
    link.serverPort = peer->port();
    trading = &scenes::AddTradingManager(e);
    world->parts.trading = trading;
    const nlohmann::json values = {{"tradingSlots", 3}};
    const scenes::world::WindowContext w{*e.FindAny("HUD"), *world->ui, values, world->parts};
    scenes::world::BuildTradingWindow(w, *trading);
    scenes::world::BuildTradingPrompt(w, *trading);
    scenes::ConnectWorld(world->parts);
    world->Start();
    ASSERT_TRUE(peer->Accept());
    ASSERT_TRUE(testkit::RunFramesUntil(e, [&] { return link.IsConnected(); }));
  }

  // A message as the server delivers it, handled in the next frame.
  void Got(std::string_view body) {
    ClientTcpSocket::HandOver(protocol::SplitFields<std::string>(body));
    world->Frame();
  }
  // Everything the client has sent since the last call.
  Strings Sent() {
    Strings bodies;
    while (auto body = peer->ReadPacket(bodies.empty() ? 300ms : 100ms))
      bodies.push_back(std::move(*body));
    return bodies;
  }
  // 甲 asked 乙, 乙 accepted.
  void Open() {
    trading->RequestTrading("乙");
    Got("1\n1\n乙\n甲");
    ASSERT_TRUE(trading->tradingWindow->activeSelf());
    const Strings sent = Sent();
    ASSERT_FALSE(sent.empty());
    ASSERT_EQ(sent.back(), "1\n0\n甲\n乙");
  }
  // Offers the item of bag slot `slot` through the window: the first empty own slot's button,
  // the item's click in the bag, the add-to-trade button.
  void Offer(int slot) {
    trading->TradingSlot0BtnOnClicked(items::FirstEmptySlot(trading->tradingSlots));
    ASSERT_EQ(world->bag->btnCase, 2);
    world->InBag(slot)->EquipmentOnClicked();
    trading->AddItemToTrading();
  }
  GameObject* Own(int i) const { return items::ItemIn(trading->tradingSlots[i].get()); }
  GameObject* Partner(int i) const { return items::ItemIn(trading->targetTradingSlots[i].get()); }
  // The names in the first `n` bag slots, "-" for an empty one.
  Strings Bag(std::size_t n) const {
    Strings names;
    for (std::size_t i = 0; i < n && i < world->bag->slots.size(); ++i) {
      GameObject* item = items::ItemIn(world->bag->slots[i].get());
      names.push_back(item ? item->name : "-");
    }
    return names;
  }
  std::vector<save::SavedEquipment> SavedBag() const {
    std::ifstream in(dir.path / "Quendrith_Data" / "savedData.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    auto record = save::DecodeSave(s.str());
    if (!record) return {};
    return save::CheckRecord(*record.value, world->save->Layout()).bag;
  }
  bool Prompted(std::string_view text) const {
    return trading->tradingPromptText->gameObject().activeSelf() &&
           trading->tradingPromptText->text == text;
  }

  TempDir dir;
  std::unique_ptr<testkit::LoopbackPeer> peer;
  std::unique_ptr<BagWorld> world;
  PlayerTradingManager* trading = nullptr;
};

// Both offer, both lock, 甲 confirms: 甲's sword for 乙's helmet.
class LockedTrade : public TradeWorld {
 public:
  void SetUp() override {
    world->PutInBag(kSword);
    Open();
    Offer(0);
    Got("1\n3\n乙\n2");
    trading->LockOrUnlockTrading();
    Got("1\n5\n乙\n甲");
    trading->ConfirmBtnOnClicked();
    ASSERT_EQ(Sent(), (Strings{"1\n3\n甲\n乙\n0", "1\n5\n甲\n乙", "1\n7\n甲\n乙"}));
    ASSERT_TRUE(trading->ifConfirmTrading);
  }
};

TEST_F(LockedTrade, AnUnlockCrossingThePartnersConfirmationNeverCompletesAlone) {
  // 甲 unlocks while 乙's confirmation is on its way: the server saw the unlock first, so the
  // trade stays open on both sides; the confirmation that arrives completes nothing.
  trading->LockOrUnlockTrading();
  EXPECT_EQ(Sent(), Strings{"1\n6\n甲\n乙"});
  Got("1\n7\n乙\n甲");
  EXPECT_TRUE(trading->tradingWindow->activeSelf());
  EXPECT_FALSE(trading->ifConfirmTrading);
  EXPECT_EQ(Own(0)->name, "铁剑");
  EXPECT_EQ(Partner(0)->name, "青布头巾");
  EXPECT_EQ(Bag(3), (Strings{"-", "-", "-"}));
}

TEST_F(LockedTrade, AnUnlockThatCameTooLateStillHandsOverWhatWasConfirmed) {
  // The server saw both confirmations before 甲's unlock and committed: the commit hands over
  // the row 甲 confirmed, through the link.
  trading->LockOrUnlockTrading();
  Got("1\n7\n乙\n甲");
  ASSERT_TRUE(peer->Write(testkit::Packet("1\n9\n乙\n甲")));
  ASSERT_TRUE(testkit::RunFramesUntil(world->engine,
                                      [&] { return !trading->tradingWindow->activeSelf(); }));
  EXPECT_EQ(Bag(3), (Strings{"青布头巾", "-", "-"}));
  EXPECT_EQ(Own(0), nullptr);
  EXPECT_EQ(Partner(0), nullptr);
  EXPECT_TRUE(world->Feed().ends_with(
      "\n[系]等待对方确认交易。\n[系]获得 <color=#FFFFFF>青布头巾</color>\n[系]交易完成。"));
  // Saved at once: the sword is gone from the file, the helmet in it.
  EXPECT_EQ(SavedBag(), (std::vector<save::SavedEquipment>{{kHelmet, 0, 0}}));
  EXPECT_EQ(trading->lockText->text, "我方：待锁定");
  EXPECT_TRUE(trading->lockOrUnlock);
}

TEST_F(TradeWorld, AThirdPlayerMidTradeIsIgnored) {
  world->PutInBag(kSword);
  Open();
  Offer(0);
  Got("1\n0\n丙\n甲");
  Got("1\n3\n丙\n1");
  Got("1\n8\n丙\n甲");
  EXPECT_FALSE(trading->tradingRequestWindow->activeSelf());
  EXPECT_TRUE(trading->tradingWindow->activeSelf());
  EXPECT_EQ(Partner(0), nullptr);
  EXPECT_EQ(Own(0)->name, "铁剑");
  EXPECT_TRUE(world->Logged("忽略交易消息（种类0，来自丙）"));
  EXPECT_TRUE(world->Logged("忽略交易消息（种类3，来自丙）：不是当前的交易对象"));
  // The offered item's click shows it in the trade window's own panel.
  Own(0)->GetComponent<Equipment>()->EquipmentOnClicked();
  EXPECT_TRUE(trading->tradingItemInfo->gameObject().parent()->activeSelf());
  EXPECT_NE(trading->tradingItemInfo->text.find("铁剑"), std::string::npos);
  // The partner stays 乙: the next message goes there.
  trading->LockOrUnlockTrading();
  EXPECT_EQ(Sent(), (Strings{"1\n3\n甲\n乙\n0", "1\n5\n甲\n乙"}));
  EXPECT_EQ(trading->tradingWindowTitle->text, "与<color='#FFFF00'>乙</color>交易");
}

TEST_F(TradeWorld, TwoTakeBacksInOneFrameTakeTwoItems) {
  world->PutInBag(kSword);
  world->PutInBag(kSabre);
  Open();
  Got("1\n3\n乙\n2");
  Got("1\n3\n乙\n6");
  // Both go, and an item offered in the same frame takes the first slot.
  for (const char* body : {"1\n4\n乙\n甲", "1\n4\n乙\n甲", "1\n3\n乙\n1"})
    ClientTcpSocket::HandOver(protocol::SplitFields<std::string>(body));
  world->Frame();
  ASSERT_NE(Partner(0), nullptr);
  EXPECT_EQ(Partner(0)->name, "青锋剑");
  EXPECT_EQ(trading->targetTradingSlots[0]->children().size(), 1u);
  EXPECT_EQ(Partner(1), nullptr);

  // Own side: two presses in one frame return both items, the last offered first.
  Offer(0);
  Offer(1);
  ASSERT_EQ(Bag(2), (Strings{"-", "-"}));
  trading->PutItemBack();
  trading->PutItemBack();
  EXPECT_EQ(Bag(2), (Strings{"青锋剑", "铁剑"}));
  EXPECT_EQ(world->InBag(0)->slotsID, 0);
  EXPECT_EQ(world->InBag(1)->slotsID, 1);
  EXPECT_EQ(Sent(),
            (Strings{"1\n3\n甲\n乙\n0", "1\n3\n甲\n乙\n1", "1\n4\n甲\n乙", "1\n4\n甲\n乙"}));
}

TEST_F(TradeWorld, ConfirmingNeedsRoomForThePartnersItems) {
  NewRun(2);
  world->PutInBag(kSword);
  world->PutInBag(kSabre);
  Open();
  Offer(0);
  Got("1\n3\n乙\n2");
  Got("1\n3\n乙\n6");
  trading->LockOrUnlockTrading();
  Sent();
  // One empty slot for two items: refused.
  trading->ConfirmBtnOnClicked();
  EXPECT_TRUE(Prompted("背包已满。"));
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(trading->ifConfirmTrading);
  EXPECT_TRUE(trading->confirmBtn->activeSelf());
  // The slot the sword left is kept for it: nothing new goes in while it is offered.
  EXPECT_EQ(world->bag->AddEquipment(world->Template(kRobe)), nullptr);
  // One item less from the partner: the own sword's slot takes it.
  Got("1\n4\n乙\n甲");
  Got("1\n5\n乙\n甲");
  trading->ConfirmBtnOnClicked();
  EXPECT_EQ(Sent(), Strings{"1\n7\n甲\n乙"});
  Got("1\n9\n乙\n甲");
  EXPECT_EQ(Bag(2), (Strings{"青布头巾", "青锋剑"}));
}

TEST_F(TradeWorld, ItemsTheBagCannotTakeAtTheCommitWaitForRoom) {
  NewRun(3);
  Open();
  Got("1\n3\n乙\n2");
  Got("1\n3\n乙\n6");
  trading->LockOrUnlockTrading();
  trading->ConfirmBtnOnClicked();
  // Something that ignores the kept room fills the bag before the commit comes.
  for (int i = 0; i < 3; ++i)
    items::PlaceCopy(world->Template(kSabre), world->bag->slots, i, "青锋剑");
  Got("1\n9\n乙\n甲");
  EXPECT_FALSE(trading->tradingWindow->activeSelf());
  EXPECT_TRUE(Prompted("背包已满。"));
  EXPECT_EQ(Partner(0), nullptr);

  // Room comes: the waiting items count as the bag's in a save, then go in.
  world->bag->RemoveItem(0);
  world->bag->RemoveItem(2);
  world->save->SaveGame();
  EXPECT_EQ(SavedBag(),
            (std::vector<save::SavedEquipment>{{kHelmet, 0, 0}, {kSabre, 1, 0}, {kRobe, 2, 0}}));
  world->Frame();
  EXPECT_EQ(Bag(3), (Strings{"青布头巾", "青锋剑", "犀皮软甲"}));
  EXPECT_TRUE(world->Feed().ends_with(
      "\n[系]获得 <color=#FFFFFF>青布头巾</color>\n[系]获得 <color=#32CD32>犀皮软甲</color>"));
  EXPECT_EQ(SavedBag(),
            (std::vector<save::SavedEquipment>{{kHelmet, 0, 0}, {kSabre, 1, 0}, {kRobe, 2, 0}}));
}

TEST_F(TradeWorld, APartnerWhoLeavesCancelsAndNothingIsLost) {
  world->PutInBag(kSword);
  world->PutInBag(kHelmet);
  Open();
  Offer(0);
  Got("1\n3\n乙\n6");
  // Offered items are saved as the bag's.
  world->save->SaveGame();
  EXPECT_EQ(SavedBag(), (std::vector<save::SavedEquipment>{{kSword, 0, 0}, {kHelmet, 1, 0}}));
  std::filesystem::remove(dir.path / "Quendrith_Data" / "savedData.txt");

  // The server tells 甲 that 乙 is gone.
  Got("1\n8\n乙\n甲");
  EXPECT_FALSE(trading->tradingWindow->activeSelf());
  EXPECT_EQ(Bag(2), (Strings{"铁剑", "青布头巾"}));
  EXPECT_EQ(world->InBag(0)->slotsID, 0);
  EXPECT_EQ(Partner(0), nullptr);
  EXPECT_TRUE(world->Feed().ends_with("\n[系]对方取消了交易。"));
  EXPECT_EQ(SavedBag(), (std::vector<save::SavedEquipment>{{kSword, 0, 0}, {kHelmet, 1, 0}}));

  // A late item of 乙's never reaches the next trade's rows.
  Got("1\n3\n乙\n1");
  EXPECT_TRUE(world->Logged("没有进行中的交易"));
  Open();
  EXPECT_EQ(Partner(0), nullptr);
  EXPECT_EQ(Own(0), nullptr);
}

TEST_F(TradeWorld, QuittingMidTradeCancelsItFirst) {
  world->PutInBag(kSword);
  Open();
  Offer(0);
  Sent();
  world->engine.Quit();
  world->Frame();
  EXPECT_EQ(Sent(), Strings{"1\n8\n甲\n乙"});
  EXPECT_EQ(world->InBag(0)->equipmentName, "铁剑");
  EXPECT_EQ(SavedBag(), (std::vector<save::SavedEquipment>{{kSword, 0, 0}}));
}

TEST_F(TradeWorld, StandingByAnAvatarShowsItsTradeButton) {
  Engine& e = world->engine;
  auto avatar = std::make_unique<GameObject>("<b>乙");
  avatar->AddComponent<Rigidbody2D>().bodyType = BodyType::Kinematic;
  scenes::AddTradeRange(*avatar, nlohmann::json::object());
  GameObject& button = ui::MakeObject(*e.FindAny("HUD"), "TradingButton", {});
  button.SetActive(false);
  avatar->GetComponentInChildren<OtherPlayerStatsSync>()->TradingBtn = &button;
  GameObject& near = e.Adopt(std::move(avatar));
  near.transform().SetPosition(world->Player().transform().position());
  world->Frames(2);
  ASSERT_TRUE(button.activeSelf());

  OtherPlayerStatsSync::PressTradingBtn();
  EXPECT_FALSE(button.activeSelf());
  EXPECT_EQ(Sent(), Strings{"1\n0\n甲\n<b>乙"});
  // The nickname is shown as typed, not as mark-up.
  EXPECT_TRUE(text::StripRichText(world->Feed()).ends_with("\n[系]已向玩家<b>乙发出交易请求。"))
      << world->Feed();

  // Away and back: the button shows again; gone for good once the player walks off.
  near.transform().SetPosition({100, 100, 0});
  world->Frame();
  near.transform().SetPosition(world->Player().transform().position());
  world->Frame();
  EXPECT_TRUE(button.activeSelf());
  near.transform().SetPosition({100, 100, 0});
  world->Frame();
  EXPECT_FALSE(button.activeSelf());
}

}  // namespace
}  // namespace q::testing
