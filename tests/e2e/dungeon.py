#!/usr/bin/env python3
"""A player walks from the town's birth point to the dungeon keeper on the fixed clock, asks to
enter the dungeon and confirms: the keeper's farewell stays on the dialogue window, the feed
says where the player went, the player stands on the dungeon's entry point and the countdown
runs. The player then walks into the exit portal, confirms leaving and is back on the town
position a second later with the countdown gone."""
import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2ekit as k  # noqa: E402

SPEED = 5  # units per second
GLIDE = 0.8  # how far the player glides after a direction button is let go (see map_exit.py)
HALF_WIDTH, HEIGHT = 0.25, 0.3  # the player's feet collider
NEAR = 0.05


def blocked(solids, left, right, bottom, top):
    return [s for s in solids if s[0] < right and left < s[1] and s[2] < top and bottom < s[3]]


def inside(at, rect):
    left, right, bottom, top = rect
    return left < at[0] < right and bottom - HEIGHT < at[1] < top


class Dungeon(k.ServerTestCase):
    prefix = "e2e-dungeon-"

    def test_enter_through_the_keeper_and_leave_through_the_portal(self):
        town, dungeon = k.TiledMap("town"), k.TiledMap("dungeon")
        birth = town.point("地点", "birth_point")
        home = town.point("地点", "town_position")  # in front of the hall, level with the keeper
        lane_y = home[1]
        keeper = town.rect("NPC", "dungeon_keeper_trigger")
        keeper_x = keeper[1] - 0.5
        entry = dungeon.point("地点", "dungeon_entry")
        portal = dungeon.rect("地点", "dungeon_exit")
        portal_x, portal_y = (portal[0] + portal[1]) / 2, (portal[2] + portal[3]) / 2 - 0.1
        self.assertTrue(keeper[2] < lane_y < keeper[3] - HEIGHT)
        self.assertEqual(
            blocked(town.solids(), birth[0] - HALF_WIDTH, birth[0] + HALF_WIDTH, birth[1],
                    lane_y + HEIGHT + 0.3) +
            blocked(town.solids(), keeper_x - 0.3, birth[0] + HALF_WIDTH, lane_y - 0.3,
                    lane_y + HEIGHT + 0.3) +
            blocked(dungeon.solids(), entry[0] - HALF_WIDTH, entry[0] + HALF_WIDTH, entry[1],
                    portal_y + HEIGHT + 0.3) +
            blocked(dungeon.solids(), portal_x - 0.3, entry[0] + HALF_WIDTH, portal_y,
                    portal_y + HEIGHT + 0.3), [], "the maps put solids on the route")

        nickname = "探秘人"
        script = (k.intro() + k.register("acctdun001", "pw345678") + k.login() +
                  k.enter_world(nickname) + f"""
wait 0.5
hold HUD/MovingButton/上键 {(lane_y - birth[1] - GLIDE) / SPEED:.3f}
wait 0.5
hold HUD/MovingButton/左键 {(birth[0] - keeper_x - GLIDE) / SPEED:.3f}
wait 0.5
click HUD/TalkButtons/dungeon
wait 0.5
click HUD/DialogUI/DungeonButton
wait 0.3
dump HUD/DialogUI
dump HUD/ConfirmDungeonWindow
click HUD/ConfirmDungeonWindow/Box/ConfirmEnterDungeon
wait 0.5
dump {nickname}
dump HUD/DialogUI
dump HUD/ConfirmDungeonWindow
print HUD/DungeonCountDown
print HUD/SmallFeed/SmallChannel
wait 0.5
hold HUD/MovingButton/上键 {(portal_y - entry[1] - GLIDE) / SPEED:.3f}
wait 0.5
hold HUD/MovingButton/左键 {(entry[0] - portal_x - GLIDE) / SPEED:.3f}
wait 0.5
dump {nickname}
dump HUD/DialogUI
dump HUD/ConfirmDungeonWindow
click HUD/ConfirmDungeonWindow/Box/ConfirmLeaveDungeon
wait 1.2
dump {nickname}
active HUD/DungeonCountDown no
active HUD/ConfirmDungeonWindow no
active HUD/DialogUI no
""")
        r = k.Client(k.options.bin, self.server, self.work.name, "explorer", script,
                     fixed_step=True).run()
        k.expect_success(r, self.server)
        players = r.output.dumps(nickname)
        windows = r.output.dumps("DialogUI")
        confirms = r.output.dumps("ConfirmDungeonWindow")
        self.assertEqual((len(players), len(windows), len(confirms)), (3, 3, 3), r.report())

        # At the keeper: his warning, and the question naming the dungeon in red.
        self.assertEqual(k.find(windows[0], "Text")["text"],
                         "梦境副本可以产出许多强力装备，不过可小心有命进去没命出来啊。")
        self.assertFalse(k.find(windows[0], "DungeonButton")["active"])
        self.assertTrue(confirms[0]["active"])
        self.assertEqual(k.find(confirms[0], "Box/ConfirmDungeonWindowText")["text"],
                         "确认进入<color=\"#FF0000\">梦境副本</color>？")

        # Inside: on the entry point, the farewell on the window shown again, the countdown.
        at = players[0]["position"]
        self.assertAlmostEqual(at[0], entry[0], delta=NEAR)
        self.assertAlmostEqual(at[1], entry[1], delta=NEAR)
        self.assertTrue(windows[1]["active"])
        self.assertEqual(k.find(windows[1], "Text")["text"], "去吧，两刻钟后我会来带你离开")
        self.assertFalse(confirms[1]["active"])
        printed = r.output.lines()
        self.assertIn("传出计时: 30:0", printed)  # half a second into the stay
        self.assertEqual(printed[-1], "[系]进入了梦境副本(初级)")  # the feed's last line

        # At the portal: the question to leave.
        self.assertTrue(inside(players[1]["position"], portal), players[1]["position"])
        self.assertTrue(windows[2]["active"])
        self.assertEqual(k.find(windows[2], "Text")["text"], "要白白浪费掉这次副本次数吗。")
        self.assertEqual(k.find(confirms[2], "Box/ConfirmDungeonWindowText")["text"], "确定离开？")
        self.assertTrue(k.find(confirms[2], "Box/ConfirmLeaveDungeon")["active"])
        self.assertFalse(k.find(confirms[2], "Box/ConfirmEnterDungeon")["active"])

        # Back in town.
        at = players[2]["position"]
        self.assertAlmostEqual(at[0], home[0], delta=NEAR)
        self.assertAlmostEqual(at[1], home[1], delta=NEAR)


if __name__ == "__main__":
    k.main()
