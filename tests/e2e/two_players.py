#!/usr/bin/env python3
"""Two headless clients on the real clock and the server on loopback: each sees the other's
avatar, named after the other's nickname, and the avatar follows the other's walk within about a
second. The observer photographs the town with both players in it.

The two scripts keep time with each other only loosely: both wait until the other's avatar
exists, then follow the same timetable of waits. The avatar is checked at three moments: before
the walk (where the walker stands), half-way (moving, between start and end) and about a second
after the walker stopped (where the walker stopped)."""
import os
import shutil
import struct
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2ekit as k  # noqa: E402

PASSWORD = "pw345678"
# Positions go over the relay with two decimals.
SAME_PLACE = 0.02


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


class TwoPlayers(k.ServerTestCase):
    prefix = "e2e-two-"

    def test_each_sees_the_other_walk(self):
        east, west = "东方客", "西门客"
        shot = os.path.join(self.work.name, "two_players_town.png")

        # The accounts and nicknames are made on the fixed clock first; the runs that meet in
        # the world then only log in (the account field is filled in from the set-up run).
        setups = [k.Client(k.options.bin, self.server, self.work.name, f"setup-{n}",
                           k.intro() + k.register(a, PASSWORD) + k.login() +
                           "click SignIn/RoomList/ConfirmAreaButton\n" + k.set_nickname(n),
                           fixed_step=True)
                  for n, a in ((east, "acctplay01"), (west, "acctplay02"))]
        for c in setups:
            c.start()
        for c in setups:
            k.expect_success(c.wait(), self.server)
        data = {east: setups[0].data_dir, west: setups[1].data_dir}

        meet = k.intro() + k.login(password=PASSWORD) + k.enter_world()

        # Timetable after both see each other (t = 0; the two clocks agree to about 0.3 s, and
        # an avatar trails its player by up to about 0.3 s: a send, a relay tick, a pass):
        # east walks right from t = 2 for 1.5 s and glides to a stop by about 3.8 (a glide
        # takes 0.27 s), west walks down from t = 6 for 1.2 s. Each dumps itself before and
        # after its walk, and the other before, half-way through (t = 3 and 7) and a second
        # after the other stopped (t = 5 and 9).
        script_east = meet + f"""
waitactive {west} 15
wait 1
dump {east}
dump {west}
wait 1
hold HUD/MovingButton/右键 1.5
wait 0.5
dump {east}
wait 3
dump {west}
wait 2
dump {west}
wait 0.5
"""
        script_west = meet + f"""
waitactive {east} 15
wait 1
dump {west}
dump {east}
wait 2
dump {east}
wait 2
dump {east}
screenshot {shot}
wait 1
hold HUD/MovingButton/下键 1.2
wait 0.5
dump {west}
wait 1.8
"""
        clients = [k.Client(k.options.bin, self.server, self.work.name, "east", script_east,
                            data_dir=data[east]),
                   k.Client(k.options.bin, self.server, self.work.name, "west", script_west,
                            data_dir=data[west])]
        try:
            for c in clients:
                c.start()
            results = [c.wait(timeout=50) for c in clients]
        finally:
            for c in clients:
                c.stop()
        for r in results:
            k.expect_success(r, self.server)
        r_east, r_west = results

        # Nobody has touched the controls yet: both stand where they came in, on the same spot.
        birth = k.TiledMap("town").point("地点", "birth_point")
        for nickname, r in ((east, r_east), (west, r_west)):
            first = r.output.dumps(nickname)[0]["position"]
            self.assertTrue(abs(first[0] - birth[0]) < SAME_PLACE and
                            abs(first[1] - birth[1]) < SAME_PLACE,
                            f"{nickname} stood still next to the other player's avatar but is "
                            f"at {first}, not on the birth point {birth}")

        for observer, walker, r_obs, r_walk in ((west, east, r_west, r_east),
                                                (east, west, r_east, r_west)):
            with self.subTest(observer=observer, walker=walker):
                own = [d["position"] for d in r_walk.output.dumps(walker)]
                seen = r_obs.output.dumps(walker)
                self.assertEqual((len(own), len(seen)), (2, 3), r_obs.report() + r_walk.report())
                for avatar in seen:
                    self.assertEqual(k.find(avatar, "NameLabel").get("text"), walker,
                                     f"{observer} shows the avatar under another name")
                before, mid, after = (d["position"] for d in seen)
                start_at, stop_at = own
                moved = [abs(b - a) for a, b in zip(start_at, stop_at)]
                self.assertGreater(max(moved), 3, f"{walker} did not walk: {own}")
                axis = moved.index(max(moved))
                for i in range(3):
                    self.assertAlmostEqual(before[i], start_at[i], delta=SAME_PLACE,
                                           msg=f"{walker} before the walk: seen {before}, "
                                               f"stands at {start_at}")
                    self.assertAlmostEqual(after[i], stop_at[i], delta=SAME_PLACE,
                                           msg=f"{walker} after the walk: seen {after}, "
                                               f"stopped at {stop_at}")
                lo, hi = sorted((start_at[axis], stop_at[axis]))
                self.assertTrue(lo + 0.5 < mid[axis] < hi - 0.5,
                                f"half-way through the walk {observer} shows {walker} at {mid}, "
                                f"not on the way from {start_at} to {stop_at}")

        self.assertEqual(png_size(shot), (1280, 720), "the screenshot is not a 1280x720 PNG")
        if k.options.screenshot:
            shutil.copyfile(shot, k.options.screenshot)


if __name__ == "__main__":
    k.main(("--screenshot", "keep a copy of the town screenshot here"))
