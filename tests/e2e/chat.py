#!/usr/bin/env python3
"""Chat end to end: the game server vouches for the players, the chat server carries the rooms.

Two headless clients sign in and enter the world; each sees the other's "江湖我来了" in the world
channel, and they exchange a line in the team channel (one sends with Return, the other with
the send button). A third player who enters later gets both channels' history: the whole of it
in the big window, one line per channel in the summary.

The runs keep step with each other through the chat itself: the first player greets an empty
room; the second starts once the first has seen its own greeting; each then waits for the
other's lines. So every text the scripts wait for is known to the letter.

With --cluster N the chat server is an ejabberd cluster of N nodes behind its balancer, and the
node the second player's chat runs on is stopped once the two have talked: the first player,
on another node, goes on talking; the second comes back through the balancer to a node that
still runs, finds in the history what it missed, and answers."""
import os
import shutil
import subprocess
import sys
import time
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2ekit as k  # noqa: E402

PASSWORD = "pw345678"
BIG = "HUD/ChatWindow/HistoryPage/BigChannelText"
SMALL = "HUD/ChatSummary/SmallChannelText"
SMALL_FEED = "HUD/SmallFeed/SmallChannel"

COLOURS = {"世": "#FFFF00", "队": "#00A7D0"}


def cluster_nodes():
    """Nodes of an ejabberd cluster in place of Prosody (--cluster N), or 0."""
    return int(k.options.cluster or 0)


def history(channel, *lines):
    """The big window's text: one line per (sender, message), as the script writes it."""
    return "".join(f'\\n<color="{COLOURS[channel]}">[{channel}]{s}：{m}</color>' for s, m in lines)


def summary(*lines):
    return "".join(f'\\n<color="{COLOURS[c]}">[{c}]{s}:{m}</color>' for c, s, m in lines)


class ChatCluster:
    """An ejabberd cluster of `nodes` nodes behind haproxy, with its secret and data in `work`;
    like k.ChatServer, it also ends by itself when this test process does."""

    def __init__(self, work, nodes):
        self.secret = os.path.join(work, "chat.secret")
        self.dir = os.path.join(work, "ejabberd")
        self.nodes = nodes
        self.port = None

    def __enter__(self):
        started = subprocess.run(
            [os.path.join(k.SCRIPTS_DIR, "ejabberd-cluster-start"), "--secret", self.secret,
             "--dir", self.dir, "--nodes", str(self.nodes), "--stop-with", str(os.getpid())],
            capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=180)
        if started.returncode != 0:
            raise k.E2EFailure("the chat cluster did not start:\n" + started.stdout +
                               started.stderr)
        self.port = next(int(line.split()[1]) for line in started.stdout.splitlines()
                         if line.startswith("port "))
        return self

    def __exit__(self, *exc):
        subprocess.run([os.path.join(k.SCRIPTS_DIR, "ejabberd-cluster-stop"), self.dir],
                       capture_output=True, stdin=subprocess.DEVNULL, timeout=60)
        return False

    def ctl(self, node, *command):
        done = subprocess.run([os.path.join(k.SCRIPTS_DIR, "ejabberd-cluster-ctl"), self.dir,
                               str(node), *command], capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=60)
        return done.stdout

    def users_on(self, node):
        """The chat users whose sessions node `node` runs."""
        rows = [line.split("\t") for line in self.ctl(1, "connected_users_info").splitlines()]
        return sorted(row[0].split("@")[0] for row in rows
                      if len(row) > 5 and row[5].startswith(f"chat{node}@"))

    def stop_node(self, node):
        subprocess.run([os.path.join(k.SCRIPTS_DIR, "ejabberd-cluster-stop"), self.dir,
                        str(node)], check=True, stdin=subprocess.DEVNULL, timeout=60)

    def log_text(self):
        return "".join(f"--- node {n}\n" + k._tail(os.path.join(self.dir, f"node{n}",
                                                                  "ejabberd.log"))
                       for n in range(1, self.nodes + 1))


class Chat(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        import tempfile
        cls.work = tempfile.TemporaryDirectory(prefix="e2e-chat-")
        cls.addClassCleanup(cls.work.cleanup)
        cls.chat = (ChatCluster(cls.work.name, cluster_nodes()) if cluster_nodes()
                    else k.ChatServer(cls.work.name)).__enter__()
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

    def wait_for_text(self, client, text, timeout=60):
        """Until what `client` printed holds `text` (as a script writes it, "\\n" for a line
        feed)."""
        wanted = text.replace("\\n", "\n")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if client.proc.poll() is not None:
                break
            with open(client.out_path, encoding="utf-8", errors="replace") as f:
                if wanted in f.read():
                    return
            time.sleep(0.1)
        self.expect(client.wait(1))
        raise k.E2EFailure(f"client {client.name} never printed {text!r}")

    def accounts(self):
        """Three accounts with nicknames; their data folders by nickname."""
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
        return east, west, south, dict(zip((east, west, south), (c.data_dir for c in setups)))

    def test_two_players_greet_and_talk_and_a_late_one_reads_back(self):
        if cluster_nodes():
            self.skipTest("the cluster runs its own scenario")
        east, west, south, data = self.accounts()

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


    def test_on_a_cluster_a_stopped_node_loses_nobody(self):
        if not cluster_nodes():
            self.skipTest("needs --cluster")
        east, west, south, data = self.accounts()
        enter = (k.intro() + k.login(password=PASSWORD) + k.enter_world() +
                 "click HUD/ChatSummary/ChatButton\n")
        greet = {n: (n, "江湖我来了") for n in (east, west, south)}
        world_both = history("世", greet[east], greet[west])
        team = [(east, "队友们集合"), (west, "收到")]
        still = (east, "还在吗")
        back = (west, "我回来了")

        # East speaks once more a while after the talk, when west's node is down; west finds
        # it in the history once back, and answers.
        script_east = enter + f"""
waitfor {BIG} {history("世", greet[east])} 20
print {BIG}
waitfor {BIG} {world_both} 30
click HUD/ChatWindow/Tabs/TeamTab
type HUD/ChatWindow/ChatInput 队友们集合
key Return
waitfor {BIG} {history("队", *team)} 20
print {BIG}
wait 6
type HUD/ChatWindow/ChatInput 还在吗
key Return
waitfor {BIG} {history("队", *team, still)} 20
print {BIG}
waitfor {BIG} {history("队", *team, still, back)} 60
"""
        script_west = enter + f"""
waitfor {BIG} {world_both} 20
click HUD/ChatWindow/Tabs/TeamTab
waitfor {BIG} {history("队", team[0])} 30
type HUD/ChatWindow/ChatInput 收到
click HUD/ChatWindow/SendButton
waitfor {BIG} {history("队", *team)} 20
waitfor {BIG} {history("队", *team, still)} 60
type HUD/ChatWindow/ChatInput 我回来了
click HUD/ChatWindow/SendButton
waitfor {BIG} {history("队", *team, still, back)} 20
print {SMALL_FEED}
"""
        first = self.client("east", script_east, data_dir=data[east]).start()
        self.wait_for_text(first, history("世", greet[east]))
        east_node = [n for n in range(1, cluster_nodes() + 1) if self.chat.users_on(n)]
        second = self.client("west", script_west, data_dir=data[west]).start()
        self.wait_for_text(first, history("队", *team))
        west_node = [n for n in range(1, cluster_nodes() + 1) if n not in east_node and
                     self.chat.users_on(n)]
        self.assertEqual(len(east_node), 1, "east's chat runs on one node")
        self.assertEqual(len(west_node), 1, "the balancer put west on another node")
        self.chat.stop_node(west_node[0])
        with open(first.out_path, encoding="utf-8") as f:
            self.assertNotIn("还在吗", f.read(), "east was to speak with west's node down")
        self.wait_for_text(first, history("队", *team, still))
        # West's run first: east waits for what west says.
        east_done, west_done = first.wait(90), second.wait(90)
        self.expect(west_done)
        self.expect(east_done)
        with open(second.out_path, encoding="utf-8") as f:
            feed = f.read()
        self.assertIn("聊天连接断开了，正在重新连接……", feed)
        self.assertIn("聊天已重新连上。", feed)

        # The late player, on what is left of the cluster, gets both rooms' history.
        script_south = enter + f"""
waitfor {BIG} {world_both + history("世", greet[south])} 20
click HUD/ChatWindow/Tabs/TeamTab
expect {BIG} {history("队", *team, still, back)}
"""
        self.expect(self.client("south", script_south, data_dir=data[south]).run(90))


if __name__ == "__main__":
    k.main(("--screenshots", "keep copies of the chat's screenshots here"),
           ("--cluster", "run on an ejabberd cluster of this many nodes"))
