#!/usr/bin/env python3
"""The operator's console against a running server with two players in the world and in chat.

Both players are listed by `online`; a broadcast reaches both in the feed and in the chat's
system channel; a muted player's message is refused with its feed line and never reaches the
other, until the mute is lifted; a kick sends the troublemaker back to the sign-in with the
reason; a ban then stops that account's next login; every command is in the server's log with
who ran it.

The players keep step with the operator through what the operator does: each script waits for
the broadcast, the mute or the kick to show, and the test waits for what the scripts dump."""
import os
import sys
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2ekit as k  # noqa: E402

PASSWORD = "pw345678"
FEED = "HUD/SmallFeed/SmallChannel"
BIG = "HUD/ChatWindow/HistoryPage/BigChannelText"
NOTICE = "Notices/ConnectionNotice"
GOOD, BAD = "东方客", "西门客"
GOOD_ACCOUNT, BAD_ACCOUNT = "acctgood01", "acctbad001"
RESTART = "服务器十分钟后重启"
MUTED_NOTE = f"{BAD}已被禁言"
UNMUTED_NOTE = f"{BAD}已解除禁言"


def in_the_world(account, nickname):
    """Signed up, in the world, the chat window open on the system channel, and ready (the
    system tab dumped)."""
    return (k.intro() + k.register(account, PASSWORD) + k.login() + k.enter_world(nickname) +
            "click HUD/ChatSummary/ChatButton\n"
            "click HUD/ChatWindow/Tabs/SystemTab\n"
            "dump HUD/ChatWindow/Tabs/SystemTab\n")


def saw_broadcast(text):
    return (f"waitcontains {FEED} {text} 30\n"
            f"waitcontains {BIG} [系]系统：{text} 30\n")


class Operator(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        import tempfile
        cls.work = tempfile.TemporaryDirectory(prefix="e2e-operator-")
        cls.addClassCleanup(cls.work.cleanup)
        cls.chat = k.ChatServer(cls.work.name).__enter__()
        cls.addClassCleanup(cls.chat.__exit__, None, None, None)
        cls.server = k.Server(k.options.bin, cls.work.name,
                              ["--chat-secret", cls.chat.secret,
                               "--chat-address", f"127.0.0.1:{cls.chat.port}"]).__enter__()
        cls.addClassCleanup(cls.server.__exit__, None, None, None)

    def client(self, name, script):
        client = k.Client(k.options.bin, self.server, self.work.name, name, script,
                          env={"QUENDRITH_CHAT": f"127.0.0.1:{self.chat.port}"})
        self.addCleanup(client.stop)
        return client.start()

    def admin(self, *args):
        status, said = self.server.admin(*args)
        self.assertEqual(status, 0, f"{' '.join(args)}: {said}")
        return said

    def fail_with(self, result):
        raise k.E2EFailure(f"client {result.name} did not finish its script\n" + result.report() +
                           "\n--- server log:\n" + self.server.log_text() +
                           "\n--- chat server log:\n" + self.chat.log_text())

    def test_online_broadcast_mute_kick_and_ban_with_two_players(self):
        good = self.client("good", in_the_world(GOOD_ACCOUNT, GOOD) + saw_broadcast(RESTART) +
                           "click HUD/ChatWindow/Tabs/WorldTab\n"
                           f"waitcontains {BIG} [世]{BAD}：我又能说话了 60\n"
                           f"print {BIG}\n")
        bad = self.client("bad", in_the_world(BAD_ACCOUNT, BAD) + saw_broadcast(RESTART) +
                          "click HUD/ChatWindow/Tabs/WorldTab\n"
                          f"waitcontains {FEED} {MUTED_NOTE} 30\n"
                          "type HUD/ChatWindow/ChatInput 我还能说话吗\n"
                          "key Return\n"
                          f"waitcontains {FEED} 你已被禁言，暂时不能发言。 20\n"
                          "dump HUD/ChatWindow/Tabs/WorldTab\n"
                          f"waitcontains {FEED} {UNMUTED_NOTE} 30\n"
                          "type HUD/ChatWindow/ChatInput 我又能说话了\n"
                          "key Return\n"
                          f"waitcontains {BIG} [世]{BAD}：我又能说话了 20\n"
                          f"waitactive {NOTICE} 60\n"
                          f"dump {NOTICE}\n"
                          f"click {NOTICE}/Box/SignIn\n" + k.intro() + k.quiet() +
                          f"type SignIn/LoginPanel/Password {PASSWORD}\n"
                          "click SignIn/LoginPanel/LoginButton\n"
                          "waitfor SignIn/LoginPrompt 账号或密码不正确 15\n")
        for client in (good, bad):
            client.wait_for_output(lambda o: o.dumps("SystemTab"), 90)

        online = self.admin("online")
        for nickname, account in ((GOOD, GOOD_ACCOUNT), (BAD, BAD_ACCOUNT)):
            self.assertTrue(any(nickname in line and account in line
                                for line in online.splitlines()), online)

        self.admin("broadcast", RESTART)
        self.admin("mute", BAD, "5m")
        self.admin("broadcast", MUTED_NOTE)
        bad.wait_for_output(lambda o: o.dumps("WorldTab"), 60)
        self.admin("mute", BAD, "0")
        self.admin("broadcast", UNMUTED_NOTE)

        good_done = good.wait(90)
        if good_done.returncode != 0:
            self.fail_with(good_done)
        history = good_done.output.lines()
        self.assertFalse(any("我还能说话吗" in line for line in history),
                         "the muted message reached the other player")

        self.admin("kick", BAD, "刷屏")
        self.admin("ban", BAD_ACCOUNT, "1h", "作弊")
        bad_done = bad.wait(90)
        if bad_done.returncode != 0:
            self.fail_with(bad_done)
        notice = bad_done.output.dumps("ConnectionNotice")[0]
        self.assertEqual(k.find(notice, "Box/Text")["text"], "刷屏")

        with open(self.server.log, encoding="utf-8") as f:
            log = f.read()
        for command in ("online", f"broadcast {RESTART}", f"mute {BAD} 5m", f"mute {BAD} 0",
                        f"kick {BAD} 刷屏", f"ban {BAD_ACCOUNT} 1h 作弊"):
            self.assertIn(f'ran "{command}": exit 0', log)
        self.assertIn(BAD_ACCOUNT, log[log.find(f'ran "ban {BAD_ACCOUNT}'):])


if __name__ == "__main__":
    k.main()
