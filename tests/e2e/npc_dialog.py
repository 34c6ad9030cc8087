#!/usr/bin/env python3
"""A player walks from the town's birth point to the shop keeper on the fixed clock, talks to
him and pages through the whole dialogue: each page shows its speaker's name and the page as
the dialogue file has it, and the continue control after the last page closes the window. A
second talk is closed by walking away."""
import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2ekit as k  # noqa: E402

SPEED = 5  # units per second
GLIDE = 0.8  # how far the player glides after a direction button is let go (see map_exit.py)
HALF_WIDTH, HEIGHT = 0.25, 0.3  # the player's feet collider
DIALOGS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets",
                       "dialogs")
TYPING = 3.5  # seconds that type the longest page at 0.05 s a unit


def pages_of(name):
    """(speaker, page) for every text page of a dialogue file, as the window shows them."""
    with open(os.path.join(DIALOGS, name), "rb") as f:
        pieces = f.read().decode("utf-8").split("\n")
    shown, speaker = [], None
    for piece in pieces:
        if piece in ("A\r", "B\r"):
            speaker = piece[0]
        else:
            shown.append((speaker, piece))
    return shown


def blocked(solids, left, right, bottom, top):
    return [s for s in solids if s[0] < right and left < s[1] and s[2] < top and bottom < s[3]]


class NpcDialog(k.ServerTestCase):
    prefix = "e2e-dialog-"

    def test_talk_to_the_shop_keeper_page_through_and_walk_away(self):
        town = k.TiledMap("town")
        birth = town.point("地点", "birth_point")
        lane_y = town.point("地点", "from_bamboo_forest")[1]  # the east road
        left, right, bottom, top = town.rect("NPC", "shop_keeper_trigger")
        keeper_x = (left + right) / 2
        up = (lane_y - birth[1] - GLIDE) / SPEED
        east = (keeper_x - birth[0] - GLIDE) / SPEED
        self.assertGreater(up, 0)
        self.assertTrue(lane_y + HEIGHT < bottom, "the road runs through the keeper's trigger")
        self.assertEqual(
            blocked(town.solids(), birth[0] - HALF_WIDTH, birth[0] + HALF_WIDTH, birth[1],
                    lane_y + HEIGHT + 0.3) +
            blocked(town.solids(), birth[0], keeper_x + HALF_WIDTH, lane_y - 0.3,
                    lane_y + HEIGHT + 0.3), [], "the map puts solids on the route")
        pages = pages_of("shop_keeper.txt")
        self.assertGreater(len(pages), 2)

        nickname = "问路人"
        script = (k.intro() + k.register("acctnpc001", "pw345678") + k.login() +
                  k.enter_world(nickname) + f"""
wait 0.5
hold HUD/MovingButton/上键 {up:.3f}
wait 0.5
hold HUD/MovingButton/右键 {east:.3f}
wait 0.5
hold HUD/MovingButton/上键 0.5
wait 0.5
dump {nickname}
dump HUD/TalkButtons
click HUD/TalkButtons/shop
""")
        for _ in pages:
            script += f"wait {TYPING}\ndump HUD/DialogUI\nclick HUD/DialogUI/Continue\n"
        script += f"""wait 0.2
active HUD/DialogUI no
click HUD/TalkButtons/shop
wait 0.5
active HUD/DialogUI yes
hold HUD/MovingButton/下键 1
wait 0.5
active HUD/DialogUI no
active HUD/TalkButtons/shop no
"""
        r = k.Client(k.options.bin, self.server, self.work.name, "talker", script,
                     fixed_step=True).run()
        k.expect_success(r, self.server)

        at = r.output.dumps(nickname)[0]["position"]
        self.assertTrue(left < at[0] < right and bottom - HEIGHT < at[1] < top,
                        f"the player stopped at {at}, outside the keeper's trigger")
        talk = r.output.dumps("TalkButtons")[0]
        shown = {c["name"]: c["active"] for c in talk["children"]}
        self.assertEqual(shown, {"shop": True, "dungeon": False, "activity": False})

        windows = r.output.dumps("DialogUI")
        self.assertEqual(len(windows), len(pages), r.report())
        names = {"A": "杂货铺掌柜", "B": nickname}
        for i, (window, (speaker, page)) in enumerate(zip(windows, pages)):
            with self.subTest(page=i):
                self.assertEqual(k.find(window, "Text")["text"], page)
                self.assertEqual(k.find(window, "SpeakerName")["text"], names[speaker])
                self.assertTrue(k.find(window, "ContinueMark")["active"])


if __name__ == "__main__":
    k.main()
