#!/usr/bin/env python3
"""The game server goes away under a player in the world, and comes back.

The server is killed (no goodbye) while the player stands where it walked to, unsaved: the
client shows the notice within 2 s and has saved that spot. The server starts again on the same
database and the same ports; the reconnect logs in with the resume token, without the password,
and the player walks on and saves, with nothing lost.

A login with no server says so instead of waiting for ever, and the next try, once the server is
there, goes through.

An operator's message reaches the feed as plain text, and an operator's kick shows its reason,
leads back to the sign-in and does not come back by itself; the player can log in again."""
import argparse
import os
import sys
import time
import types
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2ekit as k  # noqa: E402
from bag_save import read_save  # noqa: E402

BIN = None
PASSWORD = "pw345678"
NOTICE = "Notices/ConnectionNotice"


def save_of(client):
    return read_save(os.path.join(client.data_dir, "Quendrith_Data", "savedData.txt"))


def xy(position):
    if isinstance(position, dict):
        return position["x"], position["y"]
    return position[0], position[1]


class ServerRestart(unittest.TestCase):
    def setUp(self):
        self.work = k.tempfile.TemporaryDirectory(prefix="e2e-reconnect-")
        self.addCleanup(self.work.cleanup)

    def start_server(self, game_port=0, relay_port=0, log_name="server"):
        server = k.Server(BIN, self.work.name, game_port=game_port, relay_port=relay_port,
                          log_name=log_name).__enter__()
        self.addCleanup(server.__exit__, None, None, None)
        return server

    def test_the_player_comes_back_after_the_server_is_killed_and_started_again(self):
        nickname = "归来客"
        first = self.start_server()
        client = k.Client(BIN, first, self.work.name, "player",
                          k.intro() + k.register("acctback01", PASSWORD) + k.login() +
                          k.enter_world(nickname) + f"""
wait 0.5
hold HUD/MovingButton/右键 0.4
wait 1
dump {nickname}
waitactive {NOTICE} 2
dump {NOTICE}
click {NOTICE}/Box/Reconnect
waitinactive {NOTICE} 40
wait 0.5
dump HUD/SmallFeed/SmallChannel
dump {nickname}
hold HUD/MovingButton/左键 0.4
wait 1
click HUD/MenuButton
click HUD/SystemMenu/SaveButton
waitfor Notices/SaveNotice 已手动保存 5
dump {nickname}
""")
        client.start()
        self.addCleanup(client.stop)
        out = client.wait_for_output(lambda o: o.dumps(nickname), 60)
        walked_to = xy(out.dumps(nickname)[0]["position"])
        killed_at = time.monotonic()
        first.kill()

        out = client.wait_for_output(lambda o: o.dumps("ConnectionNotice"), 10)
        told_after = time.monotonic() - killed_at
        self.assertLess(told_after, 2.0, "the notice took too long")
        notice = out.dumps("ConnectionNotice")[0]
        self.assertEqual(k.find(notice, "Box/Title")["text"], "与服务器的连接已断开")
        self.assertEqual(k.find(notice, "Box/Text")["text"], "进度已保存。重新连接后可以接着玩。")
        # Saved at once: the file holds the spot walked to, which nothing had saved before.
        record = save_of(client)
        for got, want in zip(xy(record["playerPosition"]), walked_to):
            self.assertAlmostEqual(got, want, delta=0.05)

        again = self.start_server(first.game_port, first.relay_port, "server-again")
        out = client.wait_for_output(lambda o: len(o.dumps(nickname)) >= 2, 60)
        feed = out.dumps("SmallChannel")[0]["text"]
        self.assertTrue(feed.endswith("\n[系]已重新连接服务器。"), feed[-120:])
        back_at = xy(out.dumps(nickname)[1]["position"])
        for got, want in zip(back_at, walked_to):
            self.assertAlmostEqual(got, want, delta=0.05, msg="the player stays where it was")
        status, online = again.admin("online")
        self.assertEqual(status, 0, online)
        self.assertIn(nickname, online)
        self.assertIn("logged in again as acctback01", again.log_text())

        result = client.wait(60)
        k.expect_success(result, again)
        walked_on = xy(result.output.dumps(nickname)[2]["position"])
        self.assertGreater(abs(walked_on[0] - walked_to[0]), 0.5, "the player walked on")
        record = save_of(client)
        for got, want in zip(xy(record["playerPosition"]), walked_on):
            self.assertAlmostEqual(got, want, delta=0.05)
        self.assertEqual(record["playerName"], nickname)


class NoServerYet(unittest.TestCase):
    def test_a_login_without_a_server_says_so_and_the_next_try_gets_through(self):
        work = k.tempfile.TemporaryDirectory(prefix="e2e-noserver-")
        self.addCleanup(work.cleanup)
        with k.socket.socket() as s:  # a port nobody listens on yet
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        absent = types.SimpleNamespace(game_port=port, relay_port=port)  # where it will be
        client = k.Client(BIN, absent, work.name, "early", """key F
wait 2.5
waitfor SignIn/LoginPrompt 连接服务器失败，请稍后重试 15
type SignIn/LoginPanel/Account acctearly1
type SignIn/LoginPanel/Password pw345678
click SignIn/LoginPanel/LoginButton
waitfor SignIn/LoginPrompt 连接服务器失败，请稍后重试 15
active SignIn/Cover no
active SignIn/AnimPrompt no
dump SignIn/LoginPrompt
wait 5
""" + k.quiet() + """click SignIn/LoginPanel/RegisterButton
waitfor SignIn/LoginPrompt 账号注册成功 15
""" + k.login())
        client.start()
        self.addCleanup(client.stop)
        client.wait_for_output(lambda o: o.dumps("LoginPrompt"), 60)
        server = k.Server(BIN, work.name, game_port=port).__enter__()
        self.addCleanup(server.__exit__, None, None, None)
        k.expect_success(client.wait(60), server)


class OperatorMessages(k.ServerTestCase):
    prefix = "e2e-operator-"

    def test_a_message_reaches_the_feed_and_a_kick_leads_back_to_the_sign_in(self):
        nickname = "闹事者"
        client = k.Client(BIN, self.server, self.work.name, "kicked",
                          k.intro() + k.register("acctkick01", PASSWORD) + k.login() +
                          k.enter_world(nickname) + f"""
wait 0.5
dump {nickname}
wait 2
dump HUD/SmallFeed/SmallChannel
waitactive {NOTICE} 10
dump {NOTICE}
click {NOTICE}/Box/SignIn
""" + k.intro() + k.login(password=PASSWORD))
        client.start()
        self.addCleanup(client.stop)
        client.wait_for_output(lambda o: o.dumps(nickname), 60)
        status, said = self.server.admin("broadcast", "今晚<b>维护</b>")
        self.assertEqual(status, 0, said)
        out = client.wait_for_output(lambda o: o.dumps("SmallChannel"), 10)
        feed = out.dumps("SmallChannel")[0]["text"]
        # The operator's text is shown as typed, never read as mark-up (a zero-width space after
        # each '<' keeps it from opening a tag).
        self.assertTrue(feed.endswith("\n[系]<color='#FFD700'>今晚<\u200bb>维护<\u200b/b></color>"),
                        feed[-120:])

        status, said = self.server.admin("kick", nickname, "刷屏")
        self.assertEqual(status, 0, said)
        out = client.wait_for_output(lambda o: o.dumps("ConnectionNotice"), 10)
        notice = out.dumps("ConnectionNotice")[0]
        self.assertEqual(k.find(notice, "Box/Title")["text"], "你已被请出江湖")
        self.assertEqual(k.find(notice, "Box/Text")["text"], "刷屏")
        self.assertFalse(k.find(notice, "Box/Reconnect")["active"])
        result = client.wait(60)
        k.expect_success(result, self.server)
        # Back at the sign-in and logged in again there by password (the script's last steps),
        # never by the token.
        self.assertNotIn("logged in again", self.server.log_text())


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True, help="folder holding quendrith and quendrith-server")
    args, rest = ap.parse_known_args()
    BIN = args.bin
    k.ServerTestCase.binaries = BIN
    unittest.main(argv=[sys.argv[0], "-v", *rest])
