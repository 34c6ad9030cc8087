// The trade window with the server's copy of the character connected, as the world scene
// connects it: what goes up to the server around a trade, the commit acknowledged only once its
// exchange is saved, a commit the client never applied applied to the bag, an offer the server
// dropped, and what the player is told. The loopback peer stands for the game server.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "items/slot_model.hpp"
#include "net/character_link.hpp"
#include "net/client_tcp_socket.hpp"
#include "net_testkit.hpp"
#include "protocol/fields.hpp"
#include "save/save_codec.hpp"
#include "scenes/world/windows.hpp"
#include "scenes/world_character_link.hpp"
#include "scenes/world_trading.hpp"
#include "scenes/world_wiring.hpp"
#include "support/bag_world.hpp"
#include "trade/player_trading_manager.hpp"

namespace q::testing {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

class ServerCharacterTrade : public ::testing::Test {
 public:
  void SetUp() override {
    world = std::make_unique<BagWorld>(dir.path, BagWorldOptions{"甲", 24, 8});
    Engine& e = world->engine;
    auto& link = e.CreateObject("ClientTcpSocket").AddComponent<ClientTcpSocket>();
    link.serverIP = "127.0.0.1";
    link.serverPort = peer.port();
    trading = &scenes::AddTradingManager(e);
    world->parts.trading = trading;
    const nlohmann::json values = {{"tradingSlots", 3}};
    const scenes::world::WindowContext w{*e.FindAny("HUD"), *world->ui, values, world->parts};
    scenes::world::BuildTradingWindow(w, *trading);
    scenes::world::BuildTradingPrompt(w, *trading);
    scenes::ConnectWorld(world->parts);
    world->Start();
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(testkit::RunFramesUntil(e, [&] { return link.IsConnected(); }));
    world->PutInBag(kSword);
    world->PutInBag(kSword).enhancement = 3;
    ASSERT_TRUE(world->save->SaveGame());
    world->parts.characterLink = &scenes::AddCharacterLink(e);
    scenes::ConnectWorld(world->parts);
    world->save->LoadGame();  // what the player's start does, with the link up
  }
  void TearDown() override { world.reset(); }

  void Got(std::string_view body) {
    ClientTcpSocket::HandOver(protocol::SplitFields<std::string>(body));
    world->Frame();
  }
  // The kinds of what the client has sent since the last call ("4/0" for an upload part).
  Strings Sent() {
    Strings kinds;
    while (auto body = peer.ReadPacket(kinds.empty() ? 300ms : 100ms)) {
      const auto f = protocol::SplitFields<std::string>(*body);
      kinds.push_back(f[0] + "/" + (f.size() > 1 ? f[1] : "") +
                      (f[0] == "4" && f.size() > 2 && f[1] != "0" ? "/" + f[2] : ""));
      if (f[0] == "4" && f[1] == "0") lastUpload = f.size() > 4 ? f[4] : "";
    }
    return kinds;
  }
  void Open() {
    trading->RequestTrading("乙");
    Got("1\n1\n乙\n甲");
    ASSERT_TRUE(trading->tradingWindow->activeSelf());
  }
  void Offer(int slot) {
    trading->TradingSlot0BtnOnClicked(items::FirstEmptySlot(trading->tradingSlots));
    world->InBag(slot)->EquipmentOnClicked();
    trading->AddItemToTrading();
  }
  GameData Saved() const {
    std::ifstream in(dir.path / "Quendrith_Data" / "savedData.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return *save::DecodeSave(s.str()).value;
  }

  TempDir dir;
  testkit::LoopbackPeer peer;
  std::unique_ptr<BagWorld> world;
  PlayerTradingManager* trading = nullptr;
  std::string lastUpload;
};

TEST_F(ServerCharacterTrade, TheRecordGoesUpAroundATradeAndItsCommitIsSettledOnceSaved) {
  // The start: the record as loaded, then the question for commits owed.
  EXPECT_EQ(Sent(), (Strings{"4/0", "4/3"}));
  Open();
  EXPECT_EQ(Sent(), (Strings{"1/0", "4/0"}));  // the request, then the record as the trade opens
  Offer(1);  // the enhanced sword: the player is warned its level stays behind
  EXPECT_TRUE(world->Feed().ends_with(
      "\n[系]<color='#FF6347'>注意：</color><color=#FFFFFF>铁剑</color>的强化等级+3"
      "在交易中不会保留，对方得到的是未强化的同款装备。"));
  Got("1\n3\n乙\n2");
  trading->LockOrUnlockTrading();
  Got("1\n5\n乙\n甲");
  trading->ConfirmBtnOnClicked();
  EXPECT_EQ(Sent(), (Strings{"1/3", "1/5", "1/7"}));

  // The "9" may be handled before the commit's id: the acknowledgement waits for both.
  Got("1\n9\n乙\n甲");
  EXPECT_EQ(Sent(), Strings{"4/0"});  // the save after the trade went up
  EXPECT_NE(lastUpload.find("\"slotsSaveID\":[0,2]"), std::string::npos) << lastUpload;
  Got("4\n3\n41\n乙\n0\n2");
  EXPECT_EQ(Sent(), Strings{"4/2/41"});

  // And the other way round.
  Open();
  Sent();
  Offer(0);
  Got("1\n3\n乙\n2");
  trading->LockOrUnlockTrading();
  Got("1\n5\n乙\n甲");
  trading->ConfirmBtnOnClicked();
  Sent();
  Got("4\n3\n42\n乙\n0\n2");
  EXPECT_EQ(Sent(), Strings{});
  Got("1\n9\n乙\n甲");
  EXPECT_EQ(Sent(), (Strings{"4/0", "4/2/42"}));
}

TEST_F(ServerCharacterTrade, AFailedSaveAfterATradeSaysSoAndSettlesNothing) {
  Sent();
  Open();
  Offer(0);
  Got("1\n3\n乙\n2");
  trading->LockOrUnlockTrading();
  Got("1\n5\n乙\n甲");
  trading->ConfirmBtnOnClicked();
  Sent();
  // A file where the save folder belongs: the save after the trade cannot be written.
  fs::remove_all(dir.path / "Quendrith_Data");
  std::ofstream(dir.path / "Quendrith_Data") << "in the way";
  Got("4\n3\n7\n乙\n0\n2");
  Got("1\n9\n乙\n甲");
  EXPECT_EQ(world->save->savedText->text, "保存失败");
  EXPECT_TRUE(world->save->savedText->gameObject().activeSelf());
  EXPECT_EQ(Sent(), Strings{}) << "nothing saved, nothing settled: the server resends it";
  world->RunFor(GameSLManager::kNoticeSeconds);
  EXPECT_TRUE(
      world->Feed().ends_with("\n[系]<color='#FF6347'>保存失败，进度没有写入存档。</color>"));
}

TEST_F(ServerCharacterTrade, ACommitNeverAppliedIsAppliedToTheBagAndSaved) {
  Sent();
  // The trade of the last run, whose "9" never came: the unenhanced sword went, a helmet came.
  Got("4\n5\n9\n乙\n0\n2");
  ASSERT_NE(world->InBag(0), nullptr);
  EXPECT_EQ(world->InBag(0)->equipmentName, "青布头巾");  // in the slot the given sword left
  ASSERT_NE(world->InBag(1), nullptr);
  EXPECT_EQ(world->InBag(1)->enhancement, 3);
  EXPECT_EQ(Saved().slotsSaveID, (std::vector<std::int32_t>{kHelmet, kSword}));
  EXPECT_EQ(Saved().slotsEnhanceLevel, (std::vector<std::int32_t>{0, 3}));
  EXPECT_EQ(Sent(), (Strings{"4/0", "4/2/9"}));
  EXPECT_TRUE(world->Feed().find("已按服务器的记录补上") != std::string::npos);
}

TEST_F(ServerCharacterTrade, AnOfferTheServerDroppedGoesBackToTheBag) {
  Sent();
  Open();
  Offer(0);
  ASSERT_EQ(items::FirstEmptySlot(trading->tradingSlots), 1);
  Got("4\n4\n0");
  EXPECT_EQ(items::FirstEmptySlot(trading->tradingSlots), 0);
  EXPECT_NE(world->InBag(0), nullptr);
  EXPECT_TRUE(
      world->Feed().ends_with("\n[系]这件装备不在服务器保存的角色记录里，未能放入交易栏。"));
  EXPECT_TRUE(trading->tradingPromptText->gameObject().activeSelf());
}

}  // namespace
}  // namespace q::testing
