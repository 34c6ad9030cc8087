#!/usr/bin/env python3
"""Chat end to end: the game server vouches for the players, the chat server carries the rooms.

Two headless clients sign in and enter the world; each sees the other's "江湖我来了" in the world
channel, and they exchange a line in the team channel (one sends with Return, the other with
the send button). A third player who enters later gets both channels' history: the whole of it
in the big window, one line per channel in the summary.

The runs keep step with each other through the chat itself: the first player greets an empty
room; the second starts once the first has seen its own greeting; each then waits for the
other's lines. So every text the scripts wait for is known to the letter."""
import os
import shutil
import sys
import time
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2ekit as k  # noqa: E402

PASSWORD = "pw345678"
BIG = "HUD/ChatWindow/HistoryPage/BigChannelText"
SMALL = "HUD/ChatSummary/SmallChannelText"

COLOURS = {"世": "#FFFF00", "队": "#00A7D0"}


def history(channel, *lines):
    """The big window's text: one line per (sender, message), as the script writes it."""
    return "".join(f'\\n<color="{COLOURS[channel]}">[{channel}]{s}：{m}</color>' for s, m in lines)


def summary(*lines):
    return "".join(f'\\n<color="{COLOURS[c]}">[{c}]{s}:{m}</color>' for c, s, m in lines)


class Chat(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        import tempfile
        cls.work = tempfile.TemporaryDirectory(prefix="e2e-chat-")
        cls.addClassCleanup(cls.work.cleanup)
        cls.chat = k.ChatServer(cls.work.name).__enter__()
        cls.addClassCleanup(cls.chat.__exit__, None, None, None)
        cls.server = k.Server(k.options.bin, cls.work.name,
                              ["--chat-secret", cls.chat.secret]).__enter__()
        cls.addClassCleanup(cls.server.__exit__, None, None, None)
        cls.env = {"QUENDRITH_CHAT": f"127.0.0.1:{cls.chat.port}"}

    def client(self, name, script, **kw):
        return k.Client(k.options.bin, self.server, self.work.name, name, script, env=self.env,
                        **kw)

    def expect(self, result):
        if result.returncode != 0:
            raise k.E2EFailure(f"client {result.name} did not finish its script\n" +
                               result.report() + "\n--- server log:\n" + self.server.log_text() +
                               "\n--- chat server log:\n" + self.chat.log_text())

    def wait_for_line(self, client, line, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if client.proc.poll() is not None:
                break
            with open(client.out_path, encoding="utf-8", errors="replace") as f:
                if line in f.read().splitlines():
                    return
            time.sleep(0.1)
        self.expect(client.wait(1))
        raise k.E2EFailure(f"client {client.name} never printed {line!r}")

    def test_two_players_greet_and_talk_and_a_late_one_reads_back(self):
        east, west, south = "东方客", "西门客", "南宫客"
        setups = [self.client(f"setup-{n}",
                              k.intro() + k.register(a, PASSWORD) + k.login() +
                              "click SignIn/RoomList/ConfirmAreaButton\n" + k.set_nickname(n),
                              fixed_step=True)
                  for n, a in ((east, "acctchat01"), (west, "acctchat02"), (south, "acctchat03"))]
        for c in setups:
            c.start()
        for c in setups:
            self.expect(c.wait())
        data = dict(zip((east, west, south), (c.data_dir for c in setups)))

        enter = (k.intro() + k.login(password=PASSWORD) + k.enter_world() +
                 "click HUD/ChatSummary/ChatButton\n")
        greet = {n: ("世", n, "江湖我来了") for n in (east, west, south)}
        world_both = history("世", greet[east][1:], greet[west][1:])
        team = history("队", (east, "队友们集合"), (west, "收到"))

        script_east = enter + f"""
waitfor {BIG} {history("世", greet[east][1:])} 20
print {BIG}
waitfor {BIG} {world_both} 30
click HUD/ChatWindow/Tabs/TeamTab
type HUD/ChatWindow/ChatInput 队友们集合
key Return
waitfor {BIG} {team} 20
expect HUD/ChatWindow/ChatInput
"""
        script_west = enter + f"""
waitfor {BIG} {world_both} 20
click HUD/ChatWindow/Tabs/TeamTab
waitfor {BIG} {history("队", (east, "队友们集合"))} 30
type HUD/ChatWindow/ChatInput 收到
click HUD/ChatWindow/SendButton
waitfor {BIG} {team} 20
"""
        first = self.client("east", script_east, data_dir=data[east]).start()
        self.wait_for_line(first, history("世", greet[east][1:]).replace("\\n", ""))
        second = self.client("west", script_west, data_dir=data[west]).start()
        self.expect(first.wait(90))
        self.expect(second.wait(90))

        # The late player: the history of both rooms, all of it in the big window, and one
        # summary line per channel for it (the newest) before its own greeting.
        script_south = enter + f"""
waitfor {BIG} {world_both + history("世", greet[south][1:])} 20
expect {SMALL} {summary(greet[west], ("队", west, "收到"), greet[south])}
click HUD/ChatWindow/Tabs/TeamTab
expect {BIG} {team}
screenshot {os.path.join(self.work.name, "chat_window.png")}
click HUD/ChatWindow/Close
active HUD/ChatWindow no
screenshot {os.path.join(self.work.name, "chat_summary.png")}
"""
        self.expect(self.client("south", script_south, data_dir=data[south]).run(90))

        if k.options.screenshots:
            for name in ("chat_window.png", "chat_summary.png"):
                shutil.copyfile(os.path.join(self.work.name, name),
                                os.path.join(k.options.screenshots, name))

        # The game server issued the logins without writing a token down.
        log = self.server.log_text()
        self.assertNotIn("eyJ", log)


if __name__ == "__main__":
    k.main(("--screenshots", "keep copies of the chat's screenshots here"))
