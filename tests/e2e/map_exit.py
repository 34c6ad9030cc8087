#!/usr/bin/env python3
"""A player walks from the town's birth point along the east road into the exit to 翠竹林, on
the fixed clock: it arrives at the forest's arrival point, the camera keeps to the forest's
bounds, and each of the two feed views gets exactly one line naming the forest."""
import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2ekit as k  # noqa: E402

SPEED = 5  # units per second
# How far a player glides after the button is let go, at 60 frames per second: the input
# shrinks by 10 % a frame and stops below 0.2 (0.6 units), plus the frames of the press and the
# release (about 0.2 units).
GLIDE = 0.8
# The player's feet collider: 0.5 x 0.3 units, its bottom edge on the position.
HALF_WIDTH, HEIGHT = 0.25, 0.3


def blocked(solids, left, right, bottom, top):
    return [s for s in solids if s[0] < right and left < s[1] and s[2] < top and bottom < s[3]]


class MapExit(k.ServerTestCase):
    prefix = "e2e-exit-"

    def test_east_exit_leads_into_the_bamboo_forest(self):
        town, forest = k.TiledMap("town"), k.TiledMap("bamboo_forest")
        birth = town.point("地点", "birth_point")
        # The east road: where players coming back from the forest arrive.
        road_y = town.point("地点", "from_bamboo_forest")[1]
        exit_left, _, exit_bottom, exit_top = town.rect("出口", "exit_to_bamboo_forest")
        arrival = forest.point("地点", "from_town")
        cam_min = forest.point("地点", "camera_min")
        cam_max = forest.point("地点", "camera_max")
        line = f"\n[系]进入了{forest.name}。"

        # The route: up from the birth point to the road, then east until the glide after the
        # button is let go carries the feet 0.3 units into the exit.
        self.assertTrue(exit_bottom < road_y and road_y + HEIGHT < exit_top)
        up = (road_y - birth[1] - GLIDE) / SPEED
        right = (exit_left - HALF_WIDTH + 0.3 - birth[0] - GLIDE) / SPEED
        self.assertGreater(up, 0)
        in_the_way = (blocked(town.solids(), birth[0] - HALF_WIDTH, birth[0] + HALF_WIDTH,
                              birth[1], road_y + HEIGHT + 0.3) +
                      blocked(town.solids(), birth[0], exit_left, road_y - 0.3,
                              road_y + HEIGHT + 0.3))
        self.assertEqual(in_the_way, [], "the map puts solids on the route; choose another")

        nickname = "行路人"
        r = k.Client(k.options.bin, self.server, self.work.name, "walker",
                     k.intro() + k.register("acctwalk01", "pw345678") + k.login() +
                     k.enter_world(nickname) + f"""
wait 0.5
dump HUD/SmallFeed/SmallChannel
dump {nickname}
hold HUD/MovingButton/上键 {up:.3f}
wait 0.5
dump {nickname}
hold HUD/MovingButton/右键 {right:.3f}
wait 0.5
dump {nickname}
dump
wait 3
click HUD/FeedButton
dump
""", fixed_step=True).run()
        k.expect_success(r, self.server)
        feed_before = r.output.dumps("SmallChannel")
        start, on_road, arrived = (d["position"] for d in r.output.dumps(nickname))
        scenes = r.output.scenes()
        self.assertEqual((len(feed_before), len(scenes)), (1, 2), r.report())

        self.assertNotIn("进入了", feed_before[0]["text"])
        self.assertAlmostEqual(start[0], birth[0], delta=0.01)
        self.assertAlmostEqual(start[1], birth[1], delta=0.01)
        self.assertTrue(abs(on_road[0] - birth[0]) < 0.01 and abs(on_road[1] - road_y) < 0.3,
                        f"walking up from {start} ended at {on_road}, not on the road at "
                        f"y {road_y}")
        self.assertLess(abs(arrived[0] - arrival[0]), 1.0,
                        f"after the exit the player is at {arrived}, not at {arrival}")
        self.assertAlmostEqual(arrived[1], arrival[1], delta=0.01,
                               msg=f"after the exit the player is at {arrived}, not {arrival}")

        # On arrival the loading bar runs over the map; 3 s later it is gone and the feed
        # panel, opened then, shows the large view.
        for when, scene, loading, views in (
                ("on arrival", scenes[0], True, ["SmallFeed/SmallChannel"]),
                ("3 s later", scenes[1], False,
                 ["SmallFeed/SmallChannel", "FeedPanel/SystemChannel"])):
            with self.subTest(when=when):
                player = k.root(scene, nickname)["position"]
                camera = k.root(scene, "Main Camera")["position"]
                # The forest's lower bound holds the camera back from the map's western edge;
                # the town's bounds would have left it far to the west.
                expected = (max(cam_min[0], min(cam_max[0], player[0])),
                            max(cam_min[1], min(cam_max[1], player[1])), -10)
                for got, want in zip(camera, expected):
                    self.assertAlmostEqual(got, want, delta=0.01,
                                           msg=f"camera at {camera} for a player at {player}; "
                                               f"bounds {cam_min} to {cam_max}")
                hud = k.root(scene, "HUD")
                self.assertIs(k.find(hud, "LoadingPanel")["active"], loading)
                for view in views:
                    shown = k.find(hud, view)
                    self.assertIsNotNone(shown.get("text"), f"{view} is not shown: {shown}")
                    text = shown["text"]
                    self.assertTrue(text.endswith(line), f"{view} ends with {text[-40:]!r}")
                    self.assertEqual(text.count("[系]进入了"), 1, f"{view} holds {text!r}")


if __name__ == "__main__":
    k.main()
