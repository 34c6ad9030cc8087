#!/usr/bin/env python3
"""A player picks up the sword lying west of the birth point, equips it from the bag, walks back
off the spot, saves from the game menu and quits; the save file on disk holds the sword in the
weapon slot. The next run of the same player shows the sword equipped, the bag slot it came from
empty, the player where it stood, the money the file holds, and no second sword on the map (a
pickup is given once per character).

Nothing in the game pays money yet before the shop and battles: between the runs the test puts
3 gold 4 silver 5 copper into the file, as income would have, so that the second run shows a
total that only the file can have brought back."""
import json
import os
import struct
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2ekit as k  # noqa: E402

PASSWORD = "pw345678"
SPEED = 5  # units per second
GLIDE = 0.8  # units a player glides after the button is let go (see map_exit.py)
SWORD_ID = 7  # the catalogue id of 铁剑

# The save file: a serialization header, one string record (7-bit length, UTF-8 JSON), the end.
HEADER = bytes([0x00, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 0x06, 1, 0, 0, 0])


def read_save(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data.startswith(HEADER) and data.endswith(b"\x0b"), "not a save file"
    i, length, shift = len(HEADER), 0, 0
    while True:
        b = data[i]
        i += 1
        length |= (b & 0x7F) << shift
        shift += 7
        if not b & 0x80:
            break
    assert i + length + 1 == len(data)
    return json.loads(data[i:i + length].decode("utf-8"))


def write_save(path, record):
    text = json.dumps(record, ensure_ascii=False, separators=(",", ":")).encode("utf-8")
    n, length = len(text), b""
    while True:
        byte = n & 0x7F
        n >>= 7
        length += struct.pack("B", byte | (0x80 if n else 0))
        if not n:
            break
    with open(path, "wb") as f:
        f.write(HEADER + length + text + b"\x0b")


class BagSave(k.ServerTestCase):
    prefix = "e2e-bag-"

    def test_an_equipped_item_and_the_money_come_back_in_the_next_run(self):
        nickname = "拾剑人"
        town = k.TiledMap("town")
        birth = town.point("地点", "birth_point")
        sword_at = town.point("宝箱", "chest_1")
        self.assertAlmostEqual(sword_at[1], birth[1], delta=0.01, msg="the sword lies due west")
        # Walk west until the glide carries the feet onto the sword.
        left = (birth[0] - sword_at[0] - GLIDE) / SPEED
        self.assertGreater(left, 0)

        first = k.Client(k.options.bin, self.server, self.work.name, "first",
                         k.intro() + k.register("acctbag001", PASSWORD) + k.login() +
                         k.enter_world(nickname) + f"""
wait 0.5
hold HUD/MovingButton/左键 {left:.3f}
wait 0.5
dump HUD/SmallFeed/SmallChannel
click HUD/BagButton
click HUD/Bag/BagGrid/Slot0/铁剑
active HUD/Bag/Description/UseButton yes
click HUD/Bag/Description/UseButton
click HUD/Bag/Close
hold HUD/MovingButton/右键 {left:.3f}
wait 0.5
click HUD/MenuButton
click HUD/SystemMenu/SaveButton
waitfor Notices/SaveNotice 已手动保存 5
wait 2.2
dump HUD/SmallFeed/SmallChannel
dump {nickname}
""", fixed_step=True)
        r1 = first.run()
        k.expect_success(r1, self.server)
        feed_after_pickup, feed_after_save = (d["text"] for d in r1.output.dumps("SmallChannel"))
        self.assertTrue(feed_after_pickup.endswith("\n[系]获得 <color=#FFFFFF>铁剑</color>"),
                        feed_after_pickup[-80:])
        self.assertIn("\n[系]装备了<color=#FFFFFF>铁剑</color>", feed_after_save)
        self.assertTrue(feed_after_save.endswith("\n[系]已手动保存。"), feed_after_save[-80:])
        stood = r1.output.dumps(nickname)[0]["position"]

        path = os.path.join(first.data_dir, "Quendrith_Data", "savedData.txt")
        record = read_save(path)
        self.assertEqual(record["playerName"], nickname)
        self.assertEqual((record["equipmentSlotsSaveID"], record["equipmentSlotsID"],
                          record["equipmentEnhanceLevel"]), ([SWORD_ID], [7], [0]))
        self.assertEqual(record["slotsID"], [], "the sword left the bag")
        self.assertEqual(record["money"], 0)
        self.assertAlmostEqual(record["playerPosition"]["x"], stood[0], delta=0.01)
        record["money"] = 3 * 10000 + 4 * 100 + 5
        write_save(path, record)

        r2 = k.Client(k.options.bin, self.server, self.work.name, "second",
                      k.intro() + k.login(password=PASSWORD) + k.enter_world() + f"""
wait 0.5
dump {nickname}
click HUD/EquipmentButton
dump HUD/EquipmentWindow/EquipmentGrid/Slot7
click HUD/BagButton
dump HUD/Bag/BagGrid/Slot0
dump HUD/Bag/Money
dump Pickups
""", data_dir=first.data_dir, fixed_step=True).run()
        k.expect_success(r2, self.server)
        back = r2.output.dumps(nickname)[0]["position"]
        for got, want in zip(back[:2], stood[:2]):
            self.assertAlmostEqual(got, want, delta=0.01, msg=f"at {back}, saved at {stood}")
        weapon_slot = r2.output.dumps("Slot7")[0]
        self.assertEqual([c["name"] for c in weapon_slot.get("children", [])], ["铁剑"])
        self.assertEqual(r2.output.dumps("Slot0")[0].get("children", []), [])
        money = r2.output.dumps("Money")[0]
        shown = {name: k.find(money, name)["text"] for name in ("GoldText", "SilverText",
                                                                   "CopperText")}
        self.assertEqual(shown, {"GoldText": "3", "SilverText": "4", "CopperText": "5"})
        lying = [c["name"] for c in r2.output.dumps("Pickups")[0].get("children", [])]
        self.assertEqual(len(lying), 5, lying)
        self.assertNotIn("铁剑", lying)


if __name__ == "__main__":
    k.main()
