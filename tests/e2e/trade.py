#!/usr/bin/env python3
"""Two headless clients on the real clock trade through the real server.

Each player's save file gives it one item: 东家 a sword (铁剑), 西客 a helmet (镔铁盔). They meet
at the birth point; 东家 asks through the avatar's trade button, 西客 accepts, each puts its item
in, both lock and confirm. Afterwards 东家 has the helmet and not the sword, 西客 the reverse, in
the save files and in the next run of each.

Then they trade back, and 西客's client is killed after 东家 has confirmed and before 西客 does:
the server tells 东家 its partner left, 东家's window closes with its item back in the bag, and
both keep what they had, in their files and in the next runs."""
import os
import shutil
import signal
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2ekit as k  # noqa: E402
from bag_save import read_save, write_save  # noqa: E402

PASSWORD = "pw345678"
SWORD, HELMET = 7, 8  # catalogue ids of 铁剑 and 镔铁盔
NAMES = {SWORD: "铁剑", HELMET: "镔铁盔"}
COLORS = {SWORD: "<color=#FFFFFF>", HELMET: "<color=#32CD32>"}
EAST, WEST = "东家", "西客"
WINDOW = "HUD/TradingWindow"


def save_path(data_dir):
    return os.path.join(data_dir, "Quendrith_Data", "savedData.txt")


def offer(item, partner_item):
    """Puts the item of bag slot 0 into the first own slot and waits for the partner's."""
    return f"""
click {WINDOW}/OwnRow/Slot0
active HUD/Bag yes
click HUD/Bag/BagGrid/Slot0/{NAMES[item]}
click HUD/Bag/Description/AddToTradingButton
active HUD/Bag no
active {WINDOW}/OwnRow/Slot0/{NAMES[item]} yes
waitactive {WINDOW}/TargetRow/Slot0/{NAMES[partner_item]} 20
"""


def lock():
    return f"""
click {WINDOW}/LockButton
expect {WINDOW}/OwnLockText 我方：已锁定
waitfor {WINDOW}/TargetLockText 对方：已锁定 20
"""


def bag_slot0():
    return "click HUD/BagButton\ndump HUD/Bag/BagGrid/Slot0\n"


class Trade(k.ServerTestCase):
    prefix = "e2e-trade-"

    def shot(self, name):
        return os.path.join(self.work.name, name)

    def keep_shots(self, *names):
        if k.options.screenshots:
            os.makedirs(k.options.screenshots, exist_ok=True)
            for n in names:
                shutil.copyfile(self.shot(n), os.path.join(k.options.screenshots, n))

    def meet(self, name, script):
        return k.Client(k.options.bin, self.server, self.work.name, name,
                        k.intro() + k.login(password=PASSWORD) + k.enter_world() + script,
                        data_dir=self.data[name.split("-")[0]])

    def bag_after_restart(self, player):
        r = k.Client(k.options.bin, self.server, self.work.name, f"{player}-restart-{time.monotonic_ns()}",
                     k.intro() + k.login(password=PASSWORD) + k.enter_world() + "wait 0.5\n" +
                     bag_slot0(), data_dir=self.data[player], fixed_step=True).run()
        k.expect_success(r, self.server)
        return [c["name"] for c in r.output.dumps("Slot0")[0].get("children", [])]

    def assert_holds(self, player, item):
        record = read_save(save_path(self.data[player]))
        self.assertEqual((record["slotsSaveID"], record["slotsID"]), ([item], [0]),
                         f"{player}'s save file")
        self.assertEqual(self.bag_after_restart(player), [NAMES[item]],
                         f"{player}'s bag in the next run")

    def test_a_trade_and_a_trade_cut_off_by_a_crash(self):
        # Accounts, nicknames and a first save; then each file gets the player's item.
        self.data = {}
        setups = []
        for name, account in ((EAST, "acctrade01"), (WEST, "acctrade02")):
            c = k.Client(k.options.bin, self.server, self.work.name, f"setup{account}",
                         k.intro() + k.register(account, PASSWORD) + k.login() +
                         k.enter_world(name) + "wait 0.5\n", fixed_step=True)
            self.data[name] = c.data_dir
            setups.append(c.start())
        for c in setups:
            k.expect_success(c.wait(), self.server)
        for name, item in ((EAST, SWORD), (WEST, HELMET)):
            record = read_save(save_path(self.data[name]))
            record.update(slotsSaveID=[item], slotsID=[0], slotsEnhanceLevel=[0])
            write_save(save_path(self.data[name]), record)

        # ---- the trade ----
        east = self.meet(EAST, f"""
waitactive HUD/TradingButton 20
expect HUD/TradingButton/Name {WEST}
click HUD/TradingButton
waitactive {WINDOW} 20
""" + offer(SWORD, HELMET) + f"screenshot {self.shot('trade_window.png')}\n" + lock() + f"""
click {WINDOW}/ConfirmButton
active {WINDOW}/ConfirmButton no
waitinactive {WINDOW} 20
dump HUD/SmallFeed/SmallChannel
""" + bag_slot0())
        west = self.meet(WEST, f"""
waitactive HUD/TradingRequest 25
screenshot {self.shot('trade_request.png')}
click HUD/TradingRequest/Accept
active {WINDOW} yes
""" + offer(HELMET, SWORD) + lock() + f"""
screenshot {self.shot('trade_locked.png')}
click {WINDOW}/ConfirmButton
waitinactive {WINDOW} 20
dump HUD/SmallFeed/SmallChannel
""" + bag_slot0())
        try:
            for c in (east, west):
                c.start()
            results = [c.wait(timeout=90) for c in (east, west)]
        finally:
            for c in (east, west):
                c.stop()
        for r in results:
            k.expect_success(r, self.server)
        for r, got, gave, partner in ((results[0], HELMET, SWORD, WEST),
                                      (results[1], SWORD, HELMET, EAST)):
            feed = r.output.dumps("SmallChannel")[0]["text"]
            self.assertIn("\n[系]等待对方确认交易。", feed)
            self.assertTrue(feed.endswith(f"获得 {COLORS[got]}{NAMES[got]}</color>\n[系]交易完成。"),
                            feed[-200:])
            self.assertEqual([c["name"] for c in r.output.dumps("Slot0")[0].get("children", [])],
                             [NAMES[got]], f"{r.name} after the trade with {partner}")
        self.assertIn(f"\n[系]已向玩家<color='#FFFF00'>{WEST}</color>发出交易请求。",
                      results[0].output.dumps("SmallChannel")[0]["text"])
        self.assert_holds(EAST, HELMET)
        self.assert_holds(WEST, SWORD)
        self.keep_shots("trade_window.png", "trade_request.png", "trade_locked.png")

        # ---- the trade back, cut off by 西客's crash ----
        east = self.meet(f"{EAST}-again", f"""
waitactive HUD/TradingButton 20
click HUD/TradingButton
waitactive {WINDOW} 20
""" + offer(HELMET, SWORD) + lock() + f"""
click {WINDOW}/ConfirmButton
active {WINDOW}/ConfirmButton no
print {WINDOW}/OwnLockText
waitinactive {WINDOW} 30
dump HUD/SmallFeed/SmallChannel
""" + bag_slot0())
        west = self.meet(f"{WEST}-again", f"""
waitactive HUD/TradingRequest 25
click HUD/TradingRequest/Accept
""" + offer(SWORD, HELMET) + lock() + "wait 60\n")
        try:
            for c in (east, west):
                c.start()
            # 东家 prints its lock text once it has confirmed: then 西客 goes, unconfirmed.
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline:
                with open(east.out_path, encoding="utf-8", errors="replace") as f:
                    if "我方：已锁定" in f.read():
                        break
                if east.proc.poll() is not None:
                    break
                time.sleep(0.05)
            else:
                self.fail(f"{EAST} never confirmed")
            if west.proc.poll() is None:
                os.kill(west.proc.pid, signal.SIGKILL)
            r_west = west.wait(timeout=10)
            r_east = east.wait(timeout=60)
        finally:
            for c in (east, west):
                c.stop()
        k.expect_success(r_east, self.server)
        self.assertNotEqual(r_west.returncode, 0, "西客's client was to be killed mid-trade")
        feed = r_east.output.dumps("SmallChannel")[0]["text"]
        self.assertTrue(feed.endswith("\n[系]等待对方确认交易。\n[系]对方取消了交易。"), feed[-200:])
        self.assertEqual([c["name"] for c in r_east.output.dumps("Slot0")[0].get("children", [])],
                         [NAMES[HELMET]])
        self.assert_holds(EAST, HELMET)
        self.assert_holds(WEST, SWORD)


if __name__ == "__main__":
    k.main(("--screenshots", "keep copies of the trade screenshots in this folder"))
