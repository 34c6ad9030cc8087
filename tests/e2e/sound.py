"""Sound end to end: a player with 10 gold, in a real window on a virtual display with SDL's disk
audio driver, walks by the keyboard to the shop keeper, talks (Space), buys a helmet, walks into
翠竹林 and into a boar, and beats it with the 1 key. What reached the driver is not silence, and
the log names each change of music: the sign-in's, the town's, the forest's, the battle's and
the forest's again.

The money comes from the save file, written between a first (headless) run and the second; the
client reads a copy of the content data in which the monsters stand still, so the walk can be
planned from the maps. The test starts Xvfb on a display it picks and ends it by its pid."""
import os
import re
import shutil
import struct
import subprocess
import sys
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bag_save  # noqa: E402  (the save file's reader and writer)
import e2ekit as k  # noqa: E402

PASSWORD = "pw345678"
SPEED = 5  # units per second
GLIDE = 0.8  # how far a player glides after a key is let go (as after a direction button)
HALF_WIDTH, HEIGHT = 0.25, 0.3  # the player's feet collider
BUTTONS = "HUD/BattleUI/Panel/BattleButton"


class VirtualDisplay:
    """Xvfb on a display number it picks itself (it writes the number to a pipe)."""

    def __enter__(self):
        read, write = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x720x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as r:
            number = r.readline().strip()
        if not number:
            k._stop(self.proc)
            raise k.E2EFailure("Xvfb did not start")
        self.display = ":" + number
        return self

    def __exit__(self, *exc):
        k._stop(self.proc)
        return False


def loudness(path):
    """The loudest sample, the share of 50 ms blocks with sound in them and the share of samples
    at full scale (clipped), of 16-bit stereo."""
    with open(path, "rb") as f:
        data = f.read()
    samples = struct.unpack(f"<{len(data) // 2}h", data[:len(data) // 2 * 2])
    if not samples:
        return 0, 0.0, 0.0
    block = 4410  # 50 ms of 44.1 kHz stereo
    blocks = [samples[i:i + block] for i in range(0, len(samples), block)]
    heard = sum(1 for b in blocks if max(abs(s) for s in b) > 300)
    clipped = sum(1 for s in samples if s <= -32767 or s >= 32767)
    return max(abs(s) for s in samples), heard / len(blocks), clipped / len(samples)


@unittest.skipUnless(shutil.which("Xvfb"), "Xvfb is not installed")
class Sound(k.ServerTestCase):
    prefix = "e2e-sound-"

    def route(self):
        """Keys from the birth point to the shop keeper, then into the forest and the boar."""
        town, forest = k.TiledMap("town"), k.TiledMap("bamboo_forest")
        birth = town.point("地点", "birth_point")
        lane_y = town.point("地点", "from_bamboo_forest")[1]
        left, right, _, _ = town.rect("NPC", "shop_keeper_trigger")
        shop_x = (left + right) / 2
        exit_left = town.rect("出口", "exit_to_bamboo_forest")[0]
        arrival = forest.point("地点", "from_town")
        boar = forest.point("怪物", "route1_home")
        feet_y = boar[1] + 0.1
        self.assertTrue(birth[0] < shop_x < exit_left)
        self.assertEqual(k.blocked(town.solids(), shop_x - HALF_WIDTH, exit_left + 1,
                                 lane_y - 0.1, lane_y + HEIGHT + 0.1), [])
        self.assertEqual(k.blocked(forest.solids(), arrival[0], boar[0], feet_y - 0.3,
                                 feet_y + HEIGHT + 0.3), [])
        keys = lambda key, units: f"key {key} {(units - GLIDE) / SPEED:.3f}\nwait 0.5\n"  # noqa
        to_shop = keys("W", lane_y - birth[1]) + keys("D", shop_x - birth[0]) + "key W 0.5\nwait 0.5\n"
        to_forest = (keys("S", 0.5 * SPEED + GLIDE) +
                     keys("D", exit_left - HALF_WIDTH + 0.3 - shop_x) +
                     "wait 2.5\n" +  # the loading panel over the forest closes
                     keys("S", arrival[1] - feet_y) +
                     f"key D {(boar[0] + 1 - arrival[0]) / SPEED:.3f}\n"
                     "waitactive HUD/BattleUI 5\n")
        return to_shop, to_forest

    def test_a_walk_a_purchase_a_map_and_a_battle_are_heard(self):
        nickname = "听风客"
        first = k.Client(k.options.bin, self.server, self.work.name, "first",
                         k.intro() + k.register("acctsound1", PASSWORD) + k.login() +
                         k.enter_world(nickname) +
                         "key M\nclick HUD/SystemMenu/SaveButton\n"
                         "waitfor Notices/SaveNotice 已手动保存 5\n", fixed_step=True)
        k.expect_success(first.run(), self.server)
        save = os.path.join(first.data_dir, "Quendrith_Data", "savedData.txt")
        record = bag_save.read_save(save)
        record["money"] = 10 * 10000
        bag_save.write_save(save, record)

        to_shop, to_forest = self.route()
        fight = "".join(f"waitactive {BUTTONS} 20\nkey 1\n" for _ in range(4))
        script = (k.intro() + k.login(password=PASSWORD) + k.enter_world() + "wait 0.5\n" +
                  to_shop +
                  "key Space\nactive HUD/DialogUI yes\nwait 0.5\n"
                  "click HUD/DialogUI/ShopButton\nclick HUD/DialogUI/BuyButton\n"
                  "click HUD/Shop/ShopGrid/Slot0/青布头巾\n"
                  "click HUD/Shop/Description/BuyButton\n"
                  "click HUD/PurchaseConfirm/ConfirmPurchase\n"
                  "dump HUD/Shop/PurchasePrompt\n"
                  "key Escape\nactive HUD/Shop no\nkey Escape\nactive HUD/DialogUI no\n" +
                  to_forest + fight +
                  "waitactive HUD/EndBattleUI 20\ndump HUD/EndBattleUI/Title\n"
                  "waitinactive HUD/BattleUI 5\nwait 2\n")
        audio = os.path.join(self.work.name, "sound.raw")
        with VirtualDisplay() as display:
            second = k.Client(k.options.bin, self.server, self.work.name, "second", script,
                              data_dir=first.data_dir, fixed_step=True, env={
                                  "DISPLAY": display.display,
                                  "SDL_AUDIODRIVER": "disk",
                                  "SDL_DISKAUDIOFILE": audio,
                                  "QUENDRITH_RENDERER": "software",
                                  "QUENDRITH_ASSETS_DIR": k.still_content(self.work.name),
                                  # Under the sanitizers: the window's system libraries (D-Bus,
                                  # fontconfig, the display's drivers, loaded and unloaded at
                                  # run time) keep memory to the end. The game's own code is
                                  # checked for leaks in the headless runs and unit tests.
                                  "ASAN_OPTIONS": "detect_leaks=0"})
            second.args.remove("--headless")
            r = second.run(timeout=120)
        k.expect_success(r, self.server)
        self.assertIn("sound on the disk audio driver", r.stderr)
        prompt = r.output.dumps("PurchasePrompt")[0]["text"]
        self.assertIn("成功购买", prompt)
        self.assertIn("胜利", r.output.dumps("Title")[0]["text"])

        changes = re.findall(r"music: (\w+) -> (\w+)", r.stderr)
        self.assertEqual(changes, [("none", "signin"), ("signin", "town"),
                                   ("town", "bamboo_forest"), ("bamboo_forest", "battle"),
                                   ("battle", "bamboo_forest")])
        peak, heard, clipped = loudness(audio)
        print(f"\nsound: {os.path.getsize(audio) / 176400:.1f} s, peak {peak}, heard in "
              f"{heard:.0%} of it, {clipped:.4%} of the samples clipped", file=sys.stderr)
        self.assertGreater(peak, 3000, "the driver got silence")
        self.assertGreater(heard, 0.5, f"sound in only {heard:.0%} of the run")
        self.assertLess(clipped, 0.001, "the mix distorts")


if __name__ == "__main__":
    k.main()
