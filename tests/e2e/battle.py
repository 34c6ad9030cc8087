#!/usr/bin/env python3
"""Battles end to end, on the fixed clock against the real server: a new character signs in,
walks from the town into 翠竹林 and into the wild boar of its first route, wins by pressing
attack, sees the experience and the money in the end window and in the feed, walks onto the
item the boar dropped and finds it and the money in the bag; another one
loses on purpose to a boar made strong in the test's content and stands at the revive place (the
forest's arrival point) with the forest's camera bounds.

The client reads a copy of the content data in which the monsters stand still, so the walk can
be planned from the maps."""
import os
import re
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2ekit as k  # noqa: E402

SPEED = 5  # units per second
GLIDE = 0.8  # how far a player glides after a direction button is let go (see map_exit.py)
HALF_WIDTH, HEIGHT = 0.25, 0.3  # the player's feet collider
ATTACK = "HUD/BattleUI/Panel/BattleButton/AttackButton"
BUTTONS = "HUD/BattleUI/Panel/BattleButton"


class Battle(k.ServerTestCase):
    prefix = "e2e-battle-"

    def walk_to_the_boar(self):
        """Script lines from the birth point into the forest and into the boar of route 1."""
        town, forest = k.TiledMap("town"), k.TiledMap("bamboo_forest")
        birth = town.point("地点", "birth_point")
        road_y = town.point("地点", "from_bamboo_forest")[1]
        exit_left = town.rect("出口", "exit_to_bamboo_forest")[0]
        arrival = forest.point("地点", "from_town")
        boar = forest.point("怪物", "route1_home")
        # Down to the boar's feet line, then east into it: the encounter stops the walk, so the
        # eastward press may be long. The glide after the exit carries the player east a little.
        feet_y = boar[1] + 0.1
        self.assertEqual(k.blocked(forest.solids(), arrival[0] - HALF_WIDTH, arrival[0] + 1 + HALF_WIDTH,
                                 feet_y - 0.3, arrival[1] + HEIGHT), [])
        self.assertEqual(k.blocked(forest.solids(), arrival[0], boar[0], feet_y - 0.3,
                                 feet_y + HEIGHT + 0.3), [])
        up = (road_y - birth[1] - GLIDE) / SPEED
        right = (exit_left - HALF_WIDTH + 0.3 - birth[0] - GLIDE) / SPEED
        down = (arrival[1] - feet_y - GLIDE) / SPEED
        east = (boar[0] + 1 - arrival[0]) / SPEED
        return (f"hold HUD/MovingButton/上键 {up:.3f}\n"
                f"hold HUD/MovingButton/右键 {right:.3f}\n"
                "wait 2.5\n"  # the loading panel over the forest closes
                f"hold HUD/MovingButton/下键 {down:.3f}\n"
                "wait 0.5\n"  # the glide ends before the next press
                f"hold HUD/MovingButton/右键 {east:.3f}\n"
                "waitactive HUD/BattleUI 5\n"), forest

    def play(self, name, account, nickname, assets, fight):
        walk, forest = self.walk_to_the_boar()
        client = k.Client(k.options.bin, self.server, self.work.name, name,
                          k.intro() + k.register(account, "pw345678") + k.login() +
                          k.enter_world(nickname) + walk + fight, fixed_step=True)
        client.env["QUENDRITH_ASSETS_DIR"] = assets
        r = client.run(timeout=120)
        k.expect_success(r, self.server)
        return r, forest

    def test_a_new_character_beats_the_boar_and_picks_up_the_drop(self):
        forest = k.TiledMap("bamboo_forest")
        boar = forest.point("怪物", "route1_home")
        # Where the spoils land: two units above the boar's place, unless the player's figure
        # and its name stand there, as they do for a player who walked into the boar from the
        # left; then beside the place, on the right.
        drop = (boar[0] + 2, boar[1])
        # After the fight: east along the feet line across the drop. The boar is away until its
        # respawn, so the way east is clear of it.
        feet_y = boar[1] + 0.1
        self.assertEqual(k.blocked(forest.solids(), boar[0] - 1, drop[0] + 1 + HALF_WIDTH,
                                 feet_y - 0.3, feet_y + HEIGHT + 0.3), [])
        assets = k.still_content(self.work.name, "content-win")
        fight = "".join(f"waitactive {BUTTONS} 20\nclick {ATTACK}\n" for _ in range(4))
        fight += ("waitactive HUD/EndBattleUI 20\n"
                  "dump HUD/EndBattleUI\n"
                  "dump HUD/SmallFeed/SmallChannel\n"
                  "waitinactive HUD/BattleUI 5\n"
                  "wait 0.1\n"
                  "dump HUD/Status\n"
                  'dump "Map bamboo_forest/Monsters"\n'
                  "hold HUD/MovingButton/右键 0.4\n"
                  "wait 0.5\n"
                  "dump HUD/SmallFeed/SmallChannel\n"
                  "click HUD/BagButton\n"
                  "dump HUD/Bag\n"
                  "click HUD/Bag/BagGrid/Slot0\n"
                  "dump HUD/Bag/Description\n")
        r, _ = self.play("winner", "acctwin01", "猎户", assets, fight)
        end = r.output.dumps("EndBattleUI")[0]
        title = k.find(end, "Title")["text"]
        exp = k.find(end, "Exp")["text"]
        money = k.find(end, "Money")["text"]
        self.assertEqual(title, "战斗<color=green>胜利</color>")
        got_exp = int(re.fullmatch(r"<color=yellow>\+(\d+)</color>", exp).group(1))
        self.assertTrue(6 <= got_exp < 12, exp)  # the boar's range in the content data
        m = re.fullmatch(r"<color=yellow>\+(\d+)金</color><color='#C0C0C0'>(\d+)银</color>"
                         r"<color='#CD661D'>(\d+)铜</color>", money)
        self.assertIsNotNone(m, money)
        copper = int(m.group(1)) * 10000 + int(m.group(2)) * 100 + int(m.group(3))
        self.assertTrue(300 <= copper < 800, money)
        said = re.fullmatch(r"敌人仓皇逃窜，你隐约看到(<color=[^>]+>)(.+)</color>从它身上掉了下来。",
                            k.find(end, "Reward")["text"])
        self.assertIsNotNone(said, k.find(end, "Reward")["text"])
        color, item = said.group(1), said.group(2)
        feed = r.output.dumps("SmallChannel")[0]["text"]
        words = (f"{copper // 100}银" if copper // 100 else "") + (f"{copper % 100}铜" if copper % 100 else "")
        self.assertTrue(feed.endswith(f"\n[系]击败了山林野猪，获得<color=yellow>{got_exp}</color>点经验和"
                                      f"<color=yellow>{words}</color>。"), feed[-120:])
        # The experience went to the player: 10 of it bought level 2, the bar shows the rest.
        status = r.output.dumps("Status")[0]
        level = int(k.find(status, "LevelBadge/LevelText")["text"])
        bar = k.find(status, "ExpBar")["value"]
        self.assertEqual((level, bar), (2, got_exp - 10) if got_exp >= 10 else (1, got_exp))

        # The drop lay beside the boar's place, named as the item the end window named.
        monsters = r.output.dumps("Monsters")[0]
        pickup = k.find(monsters, item)
        self.assertIsNotNone(pickup, f"no {item} beside the boar")
        self.assertAlmostEqual(pickup["position"][0], drop[0], delta=0.01)
        self.assertAlmostEqual(pickup["position"][1], drop[1], delta=0.01)
        # Walking onto it put it into the bag, with its line in the feed.
        feed = r.output.dumps("SmallChannel")[1]["text"]
        self.assertRegex(feed, "\n\\[系\\]获得 " + re.escape(color + item) + "</color>(×1)?$")
        bag = r.output.dumps("Bag")[0]
        self.assertIsNotNone(k.find(bag, "BagGrid/Slot0/" + item), "the drop fills the first slot")
        shown = {name: k.find(bag, "Money/" + name)["text"]
                 for name in ("GoldText", "SilverText", "CopperText")}
        self.assertEqual(shown, {"GoldText": str(copper // 10000), "SilverText": str(copper // 100 % 100),
                                 "CopperText": str(copper % 100)})
        info = k.find(r.output.dumps("Description")[0], "Info")["text"]
        self.assertIn(item, info)

    def test_a_lost_fight_sends_the_player_to_the_revive_place(self):
        def strong(kind):
            if kind["name"] == "山林野猪":
                kind["damage"] = 100
        assets = k.still_content(self.work.name, "content-loss", strong)
        fight = (f"waitactive {BUTTONS} 20\nclick {ATTACK}\n"
                 "waitactive HUD/EndBattleUI 20\n"
                 "dump HUD/EndBattleUI\n"
                 "waitinactive HUD/BattleUI 5\n"
                 "wait 0.5\n"
                 "dump\n")
        r, forest = self.play("loser", "acctlose01", "莽夫", assets, fight)
        end = r.output.dumps("EndBattleUI")[0]
        self.assertEqual(k.find(end, "Title")["text"], "战斗<color=\"#FF0000\">失败</color>")
        self.assertEqual(k.find(end, "Exp")["text"], "+0")
        self.assertEqual(k.find(end, "Money")["text"], "+0")
        self.assertEqual(k.find(end, "Reward")["text"], "战斗失败，您已回到出生点。")
        scene = r.output.scenes()[-1]
        revive = forest.point("地点", "from_town")
        player = k.root(scene, "莽夫")["position"]
        self.assertAlmostEqual(player[0], revive[0], delta=0.01)
        self.assertAlmostEqual(player[1], revive[1], delta=0.01)
        # The forest's camera bounds hold the camera: its lower bound keeps it off the west edge.
        cam_min, cam_max = forest.point("地点", "camera_min"), forest.point("地点", "camera_max")
        camera = k.root(scene, "Main Camera")["position"]
        self.assertAlmostEqual(camera[0], max(cam_min[0], min(cam_max[0], player[0])), delta=0.01)
        self.assertAlmostEqual(camera[1], max(cam_min[1], min(cam_max[1], player[1])), delta=0.01)
        boar = k.find(k.root(scene, "Map bamboo_forest"), "Monsters/bamboo_forest_route1")
        self.assertIsNotNone(boar, "the boar that won is back on the map")
        feed = k.find(k.root(scene, "HUD"), "SmallFeed/SmallChannel")["text"]
        self.assertTrue(feed.endswith("\n[系]<color=#FF6A6A>不敌山林野猪</color>，您已回到出生点。"), feed[-80:])


if __name__ == "__main__":
    k.main()
