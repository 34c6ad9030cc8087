#!/usr/bin/env python3
"""A player with 10 gold walks to the shop keeper, opens the shop from the dialogue and buys a
helmet, a sword and a stone of level 1; sells the sword back through the keeper's sell button
(the bag opens in selling mode); then enhances the helmet with the stone from the bag's enhance
button (a stone one level above the item: a certain success) and saves from the menu. The save
file holds the helmet at enhancement 1, no stone and the money left: 10 − 1 − 2 − 1 gold plus
the sword's 5000 copper.

The money comes from the save file: before the second run the test writes 10 gold into the file
the first run saved."""
import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bag_save  # noqa: E402  (the save file's reader and writer)
import e2ekit as k  # noqa: E402

PASSWORD = "pw345678"
SPEED = 5  # units per second
GLIDE = 0.8  # how far the player glides after a direction button is let go (see map_exit.py)
HELMET, SWORD, STONE = 0, 7, 24  # catalogue ids, which are also their places in the shop


def buy(slot, name):
    return (f"click HUD/Shop/ShopGrid/Slot{slot}/{name}\n"
            "click HUD/Shop/Description/BuyButton\n"
            "dump HUD/PurchaseConfirm/ConfirmPurchaseText\n"
            "click HUD/PurchaseConfirm/ConfirmPurchase\n"
            "dump HUD/Shop/PurchasePrompt\n")


class ShopEnhance(k.ServerTestCase):
    prefix = "e2e-shop-"

    def test_buy_sell_back_and_enhance_with_a_stone(self):
        nickname = "买剑客"
        town = k.TiledMap("town")
        birth = town.point("地点", "birth_point")
        lane_y = town.point("地点", "from_bamboo_forest")[1]
        left, right, _, _ = town.rect("NPC", "shop_keeper_trigger")
        up = (lane_y - birth[1] - GLIDE) / SPEED
        east = ((left + right) / 2 - birth[0] - GLIDE) / SPEED

        first = k.Client(k.options.bin, self.server, self.work.name, "first",
                         k.intro() + k.register("acctshop01", PASSWORD) + k.login() +
                         k.enter_world(nickname) + """
click HUD/MenuButton
click HUD/SystemMenu/SaveButton
waitfor Notices/SaveNotice 已手动保存 5
""", fixed_step=True)
        k.expect_success(first.run(), self.server)
        path = os.path.join(first.data_dir, "Quendrith_Data", "savedData.txt")
        record = bag_save.read_save(path)
        record["money"] = 10 * 10000
        bag_save.write_save(path, record)

        script = k.intro() + k.login(password=PASSWORD) + k.enter_world() + f"""
wait 0.5
hold HUD/MovingButton/上键 {up:.3f}
wait 0.5
hold HUD/MovingButton/右键 {east:.3f}
wait 0.5
hold HUD/MovingButton/上键 0.5
wait 0.5
click HUD/TalkButtons/shop
wait 0.5
click HUD/DialogUI/ShopButton
click HUD/DialogUI/BuyButton
active HUD/Shop yes
dump HUD/Shop/Gold/GoldText
""" + buy(HELMET, "青布头巾") + buy(SWORD, "铁剑") + buy(STONE, "一级玄晶") + """
dump HUD/Shop/Gold/GoldText
click HUD/Shop/Close
active HUD/Shop no
click HUD/DialogUI/SellButton
active HUD/DialogUI no
active HUD/Bag yes
click HUD/Bag/BagGrid/Slot1/铁剑
active HUD/Bag/Description/UseButton no
click HUD/Bag/Description/SellButton
dump HUD/SellConfirm/ConfirmSellText
click HUD/SellConfirm/ConfirmSell
frames 2
dump HUD/Bag/BagGrid
dump HUD/Bag/Money
click HUD/Bag/Close
click HUD/BagButton
click HUD/Bag/BagGrid/Slot0/青布头巾
click HUD/Bag/Description/EnhanceButton
active HUD/EnhanceWindow yes
click HUD/EnhanceWindow/XuanJingGrid/XuanJingSlot0/一级玄晶
dump HUD/EnhanceWindow/SuccessInfo
dump HUD/EnhanceWindow/EnhanceSlots
click HUD/EnhanceWindow/ConfirmButton
active HUD/EnhanceWindow no
active Notices/EnhanceSuccess yes
frames 2
click HUD/Bag/BagGrid/Slot0/青布头巾
dump HUD/Bag/Description/Info
wait 2.1
active Notices/EnhanceSuccess no
click HUD/Bag/Close
click HUD/MenuButton
click HUD/SystemMenu/SaveButton
waitfor Notices/SaveNotice 已手动保存 5
dump HUD/SmallFeed/SmallChannel
"""
        r = k.Client(k.options.bin, self.server, self.work.name, "second", script,
                     data_dir=first.data_dir, fixed_step=True).run()
        k.expect_success(r, self.server)
        out = r.output

        gold = [d["text"] for d in out.dumps("GoldText")]
        self.assertEqual(gold, ["10", "6"])
        questions = [d["text"] for d in out.dumps("ConfirmPurchaseText")]
        self.assertEqual(questions, [
            "购买<color=#FFFFFF>青布头巾</color>需要<color=yellow>1金</color>，是否购买？",
            "购买<color=#FFFFFF>铁剑</color>需要<color=yellow>2金</color>，是否购买？",
            "购买<color=#87CEFA>一级玄晶</color>需要<color=yellow>1金</color>，是否购买？"])
        outcomes = [d["text"] for d in out.dumps("PurchasePrompt")]
        self.assertEqual(outcomes, ["成功购买 <color=#FFFFFF>青布头巾</color>",
                                    "成功购买 <color=#FFFFFF>铁剑</color>",
                                    "成功购买 <color=#87CEFA>一级玄晶</color>×1"])

        self.assertEqual(out.dumps("ConfirmSellText")[0]["text"],
                         "出售<color=#FFFFFF>铁剑</color>将获得0<color='#FFFF00'>金</color>50"
                         "<color='#C0C0C0'>银</color>0<color='#CD661D'>铜</color>，是否出售？")
        grid = out.dumps("BagGrid")[0]
        held = {c["name"]: [g["name"] for g in c.get("children", [])] for c in grid["children"]}
        self.assertEqual(held["Slot0"], ["青布头巾"])
        self.assertEqual(held["Slot1"], [], "the sword was sold")
        self.assertEqual(held["Slot2"], ["一级玄晶"], "the stone's copy in the bag")
        money = out.dumps("Money")[0]
        self.assertEqual([k.find(money, n)["text"] for n in ("GoldText", "SilverText",
                                                             "CopperText")], ["6", "50", "0"])

        self.assertEqual(out.dumps("SuccessInfo")[0]["text"], "成功率：100%")
        slots = out.dumps("EnhanceSlots")[0]
        self.assertEqual([g["name"] for g in slots["children"][0].get("children", [])],
                         ["一级玄晶"])
        info = out.dumps("Info")[0]["text"]
        self.assertTrue(info.startswith("<color=#FFFFFF><size=48>青布头巾</size></color>"
                                        "<color=#FFFFFF><size=48>(+1)</size></color>"), info[:120])
        self.assertIn("[强化]:1", info)

        feed = out.dumps("SmallChannel")[0]["text"]
        for line in ("\n[系]成功购买 <color=#FFFFFF>铁剑</color>",
                     "\n[系]获得 0<color='#FFFF00'>金</color>50<color='#C0C0C0'>银</color>0"
                     "<color='#CD661D'>铜</color>。"):
            self.assertIn(line, feed)

        saved = bag_save.read_save(path)
        self.assertEqual((saved["slotsSaveID"], saved["slotsEnhanceLevel"]), ([HELMET], [1]))
        self.assertEqual(saved["xuanJingSlotsSaveID"], [], "the stone was used up")
        self.assertEqual(saved["money"], 6 * 10000 + 5000)


if __name__ == "__main__":
    k.main()
