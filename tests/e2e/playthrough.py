#!/usr/bin/env python3
"""A new player's round at one screen size, with a screenshot at every step: the sign-in (intro
skipped by a tap, an area chosen, a nickname), the town, the shop (buying, selling an item, the
bag in selling mode), the enhancement, the daily chest, a won and a lost fight, the dungeon, a
trade between two players and the chat. Every step is a tap through the pointer, as a player
taps: a control hidden under another window or off the screen stops the run, and the script
checks at the places where windows meet that the one in front took the tap.

    tests/e2e/playthrough.py --bin build/bin --size 960x720 --shots /tmp/shots/960x720

Each errand starts from a copy of the new player's first save (on the birth point, with money),
so the routes are planned from the maps as in the other end-to-end tests."""
import argparse
import os
import shutil
import sys
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2ekit as k  # noqa: E402
from bag_save import read_save, write_save  # noqa: E402

BIN = None
SIZE = "1280x720"
SHOTS = None
PASSWORD = "pw345678"
SPEED = 5  # units per second
GLIDE = 0.8  # how far the player glides after a direction button is let go (see map_exit.py)
HELMET, SWORD, STONE = 0, 7, 24  # catalogue ids, also their places in the shop
ME, OTHER = "江湖新人", "路过客"
ATTACK = "HUD/BattleUI/Panel/BattleButton/AttackButton"
BUTTONS = "HUD/BattleUI/Panel/BattleButton"
TRADE = "HUD/TradingWindow"


def hold(arrow, units):
    return f"hold HUD/MovingButton/{arrow} {max(0.02, (units - GLIDE) / SPEED):.3f}\nwait 0.5\n"


class Playthrough(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        import tempfile
        cls.work = tempfile.TemporaryDirectory(prefix="e2e-play-")
        cls.addClassCleanup(cls.work.cleanup)
        cls.chat = k.ChatServer(cls.work.name).__enter__()
        cls.addClassCleanup(cls.chat.__exit__, None, None, None)
        cls.server = k.Server(BIN, cls.work.name, ["--chat-secret", cls.chat.secret]).__enter__()
        cls.addClassCleanup(cls.server.__exit__, None, None, None)
        cls.env = {"QUENDRITH_CHAT": f"127.0.0.1:{cls.chat.port}"}
        cls.count = 0

    # ---- helpers ----

    def shot(self, name):
        """A screenshot step; the picture goes to the shots folder, numbered in order."""
        type(self).count += 1
        folder = SHOTS or os.path.join(self.work.name, "shots")
        os.makedirs(folder, exist_ok=True)
        return f"screenshot {os.path.join(folder, f'{self.count:02d}_{name}.png')}\n"

    def run_client(self, name, script, data_dir=None, fixed_step=True, assets=None, start=False):
        env = dict(self.env)
        if assets:
            env["QUENDRITH_ASSETS_DIR"] = assets
        c = k.Client(BIN, self.server, self.work.name, name, script, data_dir=data_dir,
                     fixed_step=fixed_step, size=SIZE, env=env)
        if start:
            return c.start()
        r = c.run(timeout=180)
        k.expect_success(r, self.server)
        r.data_dir = c.data_dir
        return r

    def fresh(self, player, name, items=()):
        """A data folder holding a copy of the player's first save, with `items` in the bag."""
        folder = os.path.join(self.work.name, f"data-{name}")
        shutil.rmtree(folder, ignore_errors=True)
        shutil.copytree(self.data[player], folder)
        path = os.path.join(folder, "Quendrith_Data", "savedData.txt")
        record = read_save(path)
        record.update(slotsSaveID=list(items), slotsID=list(range(len(items))),
                      slotsEnhanceLevel=[0] * len(items))
        write_save(path, record)
        return folder

    def enter(self):
        return (k.intro() + k.login(password=PASSWORD) + k.enter_world() + "wait 0.5\n")

    # ---- the round ----

    def test_a_new_players_round(self):
        self.data = {}
        self.sign_in()
        # The trade first: the server keeps each character and refuses a record of a lower level
        # than it holds, so the errands that start from the first save come before the won
        # fight's level.
        self.trade_and_chat()
        self.shop_and_enhancement()
        self.daily_chest()
        self.dungeon()
        self.fights()

    def sign_in(self):
        script = (self.shot("signin_intro") + "click SignIn/IntroPanel\nwait 2.5\n"
                  "active SignIn/IntroPanel no\nwaitinactive SignIn/AnimPrompt 10\n" +
                  self.shot("signin_login") +
                  "click SignIn/SettingsButton\nactive SignIn/Settings yes\n" +
                  self.shot("signin_settings") + "click SignIn/Settings/Close\n" +
                  k.register("acctplay01", PASSWORD) + k.login() + self.shot("signin_areas") +
                  "click SignIn/RoomList/TaoHuaDaoButton\n"
                  "active SignIn/RoomList/TaoHuaDaoButton/Chosen yes\n"
                  "active SignIn/RoomList/TianDiHuiButton/Chosen no\n" +
                  self.shot("signin_area_chosen") +
                  "click SignIn/RoomList/ConfirmAreaButton\n" + self.shot("signin_nickname") +
                  k.set_nickname(ME) + "click SignIn/PlayerList/JoinGameButton\n"
                  "waitactive HUD/Announcement/Confirm 10\nwait 0.5\n" +
                  self.shot("world_announcement") +
                  # The announcement is modal: the bag button under its dim takes no tap.
                  "click HUD/BagButton\nactive HUD/Bag no\n"
                  "click HUD/Announcement/Confirm\nwait 0.5\n" + self.shot("world_town") +
                  "click HUD/MenuButton\n" + self.shot("world_menu") +
                  "click HUD/SystemMenu/SettingsButton\nactive HUD/Settings yes\n" +
                  self.shot("world_settings") + "click HUD/Settings/Close\n"
                  "click HUD/SystemMenu/SaveButton\nwaitfor Notices/SaveNotice 已手动保存 5\n")
        self.data[ME] = self.run_client("signin", script).data_dir
        self.data[OTHER] = self.run_client(
            "signin-other", k.intro() + k.register("acctplay02", PASSWORD) + k.login() +
            k.enter_world(OTHER) + "wait 0.5\n").data_dir
        for player in (ME, OTHER):
            path = os.path.join(self.data[player], "Quendrith_Data", "savedData.txt")
            record = read_save(path)
            record["money"] = 20 * 10000
            write_save(path, record)

    def shop_and_enhancement(self):
        town = k.TiledMap("town")
        birth = town.point("地点", "birth_point")
        lane_y = town.point("地点", "from_bamboo_forest")[1]
        left, right, _, _ = town.rect("NPC", "shop_keeper_trigger")

        def buy(slot, name):
            return (f"click HUD/Shop/ShopGrid/Slot{slot}/{name}\n"
                    "click HUD/Shop/Description/BuyButton\n"
                    "click HUD/PurchaseConfirm/ConfirmPurchase\n")
        script = (self.enter() + hold("上键", lane_y - birth[1]) + self.shot("world_walk") +
                  hold("右键", (left + right) / 2 - birth[0]) + hold("上键", 0.5 * SPEED + GLIDE) +
                  "click HUD/TalkButtons/shop\nwait 1\n" + self.shot("world_dialog") +
                  # The next page, the player's own; the shop button stays.
                  "click HUD/DialogUI/Continue\nwait 0.1\nclick HUD/DialogUI/Continue\n"
                  "wait 4\n" + self.shot("world_dialog_player") +
                  "active HUD/DialogUI/ShopButton yes\n" + self.shot("world_dialog_shop") +
                  "click HUD/DialogUI/ShopButton\nclick HUD/DialogUI/BuyButton\n"
                  "active HUD/Shop yes\n"
                  f"click HUD/Shop/ShopGrid/Slot{HELMET}/青布头巾\n" + self.shot("world_shop") +
                  "click HUD/Shop/Description/BuyButton\n" + self.shot("world_shop_confirm") +
                  "click HUD/PurchaseConfirm/ConfirmPurchase\n" +
                  buy(SWORD, "铁剑") + buy(STONE, "一级玄晶") +
                  "click HUD/Shop/Close\nactive HUD/Shop no\n"
                  "click HUD/DialogUI/SellButton\nactive HUD/Bag yes\n"
                  "expect HUD/Bag/Header 出售物品\n" + self.shot("world_bag_selling") +
                  "click HUD/Bag/BagGrid/Slot1/铁剑\nclick HUD/Bag/Description/SellButton\n" +
                  self.shot("world_sell") + "click HUD/SellConfirm/ConfirmSell\nframes 2\n"
                  "click HUD/Bag/Close\nactive HUD/Bag no\n"
                  "click HUD/BagButton\nexpect HUD/Bag/Header 行囊\n"
                  "click HUD/Bag/BagGrid/Slot0/青布头巾\n" + self.shot("world_bag") +
                  "click HUD/Bag/Description/EnhanceButton\nactive HUD/EnhanceWindow yes\n"
                  "click HUD/EnhanceWindow/XuanJingGrid/XuanJingSlot0/一级玄晶\n" +
                  self.shot("world_enhance") +
                  "click HUD/EnhanceWindow/ConfirmButton\nactive Notices/EnhanceSuccess yes\n" +
                  self.shot("world_enhance_done") + "wait 2.1\n"
                  "click HUD/Bag/BagGrid/Slot0/青布头巾\nclick HUD/Bag/Description/UseButton\n"
                  "click HUD/Bag/Close\nclick HUD/EquipmentButton\n"
                  "active HUD/EquipmentWindow yes\n" + self.shot("world_equipment") +
                  "click HUD/EquipmentWindow/Close\n"
                  "click HUD/FeedButton\n" + self.shot("world_feed") +
                  "click HUD/FeedPanel/Close\n")
        self.run_client("shop", script, data_dir=self.fresh(ME, "shop"))

    def daily_chest(self):
        town = k.TiledMap("town")
        birth = town.point("地点", "birth_point")
        left, right, _, _ = town.rect("NPC", "activity_keeper_trigger")
        script = (self.enter() + hold("右键", (left + right) / 2 - birth[0]) +
                  "click HUD/TalkButtons/activity\nwait 1\nclick HUD/DialogUI/ActivityButton\n" +
                  self.shot("world_daily_reward") +
                  "click HUD/DialogUI/DailyRewardsButton\nwait 0.3\n" +
                  self.shot("world_daily_reward_taken") + "wait 2.2\n"
                  # The bag opened after the chest lies over the dialogue and takes the taps:
                  # the use button opens the chest, the dialogue stays.
                  "click HUD/BagButton\nclick HUD/Bag/BagGrid/Slot0\n" + self.shot("world_chest") +
                  "click HUD/Bag/Description/UseButton\nactive HUD/DialogUI yes\n"
                  "active HUD/Bag/GotRewards yes\n" + self.shot("world_chest_opened"))
        self.run_client("chest", script, data_dir=self.fresh(ME, "chest"))

    def dungeon(self):
        town, dungeon = k.TiledMap("town"), k.TiledMap("dungeon")
        birth = town.point("地点", "birth_point")
        lane_y = town.point("地点", "town_position")[1]
        keeper = town.rect("NPC", "dungeon_keeper_trigger")
        entry = dungeon.point("地点", "dungeon_entry")
        portal = dungeon.rect("地点", "dungeon_exit")
        portal_x, portal_y = (portal[0] + portal[1]) / 2, (portal[2] + portal[3]) / 2 - 0.1
        script = (self.enter() + hold("上键", lane_y - birth[1]) +
                  hold("左键", birth[0] - (keeper[1] - 0.5)) +
                  "click HUD/TalkButtons/dungeon\nwait 0.5\nclick HUD/DialogUI/DungeonButton\n"
                  "wait 0.3\n" + self.shot("world_dungeon_confirm") +
                  "click HUD/ConfirmDungeonWindow/Box/ConfirmEnterDungeon\nwait 1\n" +
                  self.shot("world_dungeon_stay") + "click HUD/DialogUI/Continue\nwait 0.3\n" +
                  hold("上键", portal_y - entry[1]) + hold("左键", entry[0] - portal_x) +
                  self.shot("world_dungeon_leave") +
                  "click HUD/ConfirmDungeonWindow/Box/ConfirmLeaveDungeon\nwait 1.5\n"
                  "active HUD/DungeonCountDown no\n" + self.shot("world_dungeon_back") +
                  "click HUD/MenuButton\nclick HUD/SystemMenu/StuckButton\nwait 0.5\n" +
                  self.shot("world_stuck"))
        self.run_client("dungeon", script, data_dir=self.fresh(ME, "dungeon"))

    def to_the_boar(self):
        town, forest = k.TiledMap("town"), k.TiledMap("bamboo_forest")
        birth = town.point("地点", "birth_point")
        road_y = town.point("地点", "from_bamboo_forest")[1]
        exit_left = town.rect("出口", "exit_to_bamboo_forest")[0]
        arrival = forest.point("地点", "from_town")
        boar = forest.point("怪物", "route1_home")
        feet_y = boar[1] + 0.1
        return (hold("上键", road_y - birth[1]) + hold("右键", exit_left - 0.25 + 0.3 - birth[0]) +
                "wait 2.5\n" + self.shot("world_monsters") + hold("下键", arrival[1] - feet_y) +
                f"hold HUD/MovingButton/右键 {(boar[0] + 1 - arrival[0]) / SPEED:.3f}\n"
                "waitactive HUD/BattleUI 5\n")

    def fights(self):
        won = (self.enter() + self.to_the_boar() + "wait 0.5\n" + self.shot("battle_turn") +
               # The battle is modal: the HUD's bag button under it takes no tap.
               f"waitactive {BUTTONS} 20\nclick HUD/BagButton\nactive HUD/Bag no\n" +
               self.shot("battle_bag") +
               f"click {ATTACK}\nwait 1.7\n" + self.shot("battle_strike") +
               "".join(f"waitactive {BUTTONS} 20\nclick {ATTACK}\n" for _ in range(3)) +
               "waitactive HUD/EndBattleUI 20\nwait 0.3\n" + self.shot("battle_end") +
               "waitinactive HUD/BattleUI 5\nclick HUD/EndBattleUI/Close\n"
               "active HUD/EndBattleUI no\nwait 0.3\n" + self.shot("battle_drop"))
        self.run_client("won", won, data_dir=self.fresh(ME, "won"),
                        assets=k.still_content(self.work.name, "content-still"))

        def strong(kind):
            if kind["name"] == "山林野猪":
                kind["damage"] = 100
        lost = (self.enter() + self.to_the_boar() + f"waitactive {BUTTONS} 20\nclick {ATTACK}\n"
                "waitactive HUD/EndBattleUI 20\nwait 0.3\n" + self.shot("battle_lost") +
                "waitinactive HUD/BattleUI 5\nwait 0.5\n" + self.shot("battle_revived"))
        self.run_client("lost", lost, data_dir=self.fresh(ME, "lost"),
                        assets=k.still_content(self.work.name, "content-strong", strong))

    def trade_and_chat(self):
        # Both wait for the server to take the characters' records (with the items the test put
        # into the files) before anything is offered: the server drops an offer of an item the
        # stored character does not own.
        me = self.enter() + f"""
wait 4
waitactive HUD/TradingButton 30
""" + self.shot("two_players_town") + f"""
click HUD/TradingButton
waitactive {TRADE} 30
click {TRADE}/OwnRow/Slot0
active HUD/Bag yes
expect HUD/Bag/Header 选择交易物品
""" + self.shot("trade_bag_over_window") + f"""
click HUD/Bag/BagGrid/Slot0/铁剑
click HUD/Bag/Description/AddToTradingButton
active HUD/Bag no
waitactive {TRADE}/TargetRow/Slot0/镔铁盔 30
""" + self.shot("trade_window") + f"""
click {TRADE}/LockButton
waitfor {TRADE}/TargetLockText 对方：已锁定 30
click {TRADE}/ConfirmButton
waitinactive {TRADE} 30
click HUD/ChatSummary/ChatButton
type HUD/ChatWindow/ChatInput 多谢，后会有期
key Return
waitfor HUD/ChatWindow/Tabs/WorldTab 世 5
wait 3
""" + self.shot("chat_window") + "click HUD/ChatWindow/Close\nwait 0.5\n" + \
            self.shot("chat_summary")
        other = self.enter() + f"""
waitactive HUD/TradingRequest 40
""" + self.shot("trade_request") + f"""
click HUD/TradingRequest/Accept
active {TRADE} yes
click {TRADE}/OwnRow/Slot0
click HUD/Bag/BagGrid/Slot0/镔铁盔
click HUD/Bag/Description/AddToTradingButton
waitactive {TRADE}/TargetRow/Slot0/铁剑 30
click {TRADE}/LockButton
waitfor {TRADE}/TargetLockText 对方：已锁定 30
""" + self.shot("trade_locked") + f"""
waitactive {TRADE}/ConfirmButton 30
click {TRADE}/ConfirmButton
waitinactive {TRADE} 30
wait 8
"""
        clients = [
            self.run_client("trade-me", me, data_dir=self.fresh(ME, "trade-me", [SWORD]),
                            fixed_step=False, start=True),
            self.run_client("trade-other", other,
                            data_dir=self.fresh(OTHER, "trade-other", [8]), fixed_step=False,
                            start=True)]
        try:
            results = [c.wait(timeout=150) for c in clients]
        finally:
            for c in clients:
                c.stop()
        failed = [r for r in results if r.returncode != 0]
        if failed:
            raise k.E2EFailure("\n".join(r.report() for r in failed) +
                               "\n--- server log:\n" + self.server.log_text())


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True, help="folder holding quendrith and quendrith-server")
    ap.add_argument("--size", default=SIZE, help="the screen, WxH")
    ap.add_argument("--shots", help="keep the screenshots in this folder")
    args, rest = ap.parse_known_args()
    BIN, SIZE, SHOTS = args.bin, args.size, args.shots
    unittest.main(argv=[sys.argv[0], "-v", *rest])
