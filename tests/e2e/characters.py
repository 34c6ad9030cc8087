#!/usr/bin/env python3
"""The server's copy of the character, end to end: real headless clients and the real server.

- A player whose save file and its backup are gone gets the character back at the next start.
- A trade whose "9" one side never received ends with each item in exactly one save file: once
  with that side's link cut at the commit, once with its client killed there. The side comes
  back with the save of before the trade; the server sends it the commit again and it applies
  it.

Between 东家's client and the server lies a relay that can cut the link, or hold everything
back, from the first message of the commit on."""
import os
import signal
import socket
import struct
import sys
import threading
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2ekit as k  # noqa: E402
from bag_save import read_save, write_save  # noqa: E402
from trade import HELMET, NAMES, SWORD, WINDOW, bag_slot0, lock, offer, save_path  # noqa: E402

PASSWORD = "pw345678"
EAST, WEST = "东家", "西客"
COMMIT = b"4\n3\n"  # the server's record of a commit, just before its "9"


class CommitRelay:
    """A loopback relay for one client's game link. From the first message of a commit the
    server sends on, it either cuts the link ("cut") or forwards nothing more ("hold")."""

    def __init__(self, target_port, mode):
        self.target = ("127.0.0.1", target_port)
        self.mode = mode
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen()
        self.port = self.listener.getsockname()[1]
        self.tripped = threading.Event()
        self.sockets = []

    def __enter__(self):
        threading.Thread(target=self._accept, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self.listener.close()
        for s in self.sockets:
            self._close(s)

    @staticmethod
    def _close(s):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        s.close()

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            upstream = socket.create_connection(self.target)
            self.sockets += [client, upstream]
            threading.Thread(target=self._up, args=(client, upstream), daemon=True).start()
            threading.Thread(target=self._down, args=(upstream, client), daemon=True).start()

    def _up(self, client, upstream):
        while True:
            try:
                data = client.recv(65536)
                if not data:
                    break
                if not self.tripped.is_set():
                    upstream.sendall(data)
            except OSError:
                break
        self._close(upstream)

    def _down(self, upstream, client):
        buffered = b""
        while True:
            try:
                data = upstream.recv(65536)
            except OSError:
                data = b""
            if not data:
                break
            if self.tripped.is_set():
                continue  # held back: read and dropped
            buffered += data
            out = b""
            while len(buffered) >= 4:
                length = struct.unpack("<i", buffered[:4])[0]
                if len(buffered) < 4 + length:
                    break
                body = buffered[4:4 + length]
                if body.startswith(COMMIT):
                    self.tripped.set()
                    break
                out += buffered[:4 + length]
                buffered = buffered[4 + length:]
            try:
                client.sendall(out)
            except OSError:
                break
            if self.tripped.is_set() and self.mode == "cut":
                for s in (client, upstream):
                    self._close(s)
                return
        self._close(client)


class Characters(k.ServerTestCase):
    prefix = "e2e-characters-"

    def run_client(self, name, script, data_dir, game_port=None, fixed_step=True):
        c = k.Client(k.options.bin, self.server, self.work.name, f"{name}-{time.monotonic_ns()}",
                     k.intro() + k.login(password=PASSWORD) + k.enter_world() + script,
                     data_dir=data_dir, fixed_step=fixed_step, game_port=game_port)
        return c

    def new_player(self, account, nickname, item):
        """An account and a first save holding `item` in bag slot 0, which the next start
        uploads: the server's copy then owns it."""
        c = k.Client(k.options.bin, self.server, self.work.name, f"setup-{account}",
                     k.intro() + k.register(account, PASSWORD) + k.login() +
                     k.enter_world(nickname) + "wait 0.5\n", fixed_step=True)
        k.expect_success(c.run(), self.server)
        record = read_save(save_path(c.data_dir))
        record.update(slotsSaveID=[item], slotsID=[0], slotsEnhanceLevel=[0])
        write_save(save_path(c.data_dir), record)
        r = self.run_client(nickname, "wait 1\n", c.data_dir).run()
        k.expect_success(r, self.server)
        return c.data_dir

    def bag(self, data_dir):
        record = read_save(save_path(data_dir))
        return sorted(record["slotsSaveID"])

    def test_a_lost_save_comes_back_at_the_next_start(self):
        data = self.new_player("acctrest01", "失而复得", SWORD)
        for path in (save_path(data), save_path(data) + ".bak"):
            if os.path.exists(path):
                os.remove(path)
        r = self.run_client("失而复得", "wait 2\ndump HUD/SmallFeed/SmallChannel\n" + bag_slot0(),
                            data).run()
        k.expect_success(r, self.server)
        self.assertEqual([c["name"] for c in r.output.dumps("Slot0")[0].get("children", [])],
                         [NAMES[SWORD]])
        self.assertIn("已从服务器取回角色记录", r.output.dumps("SmallChannel")[0]["text"])
        self.assertEqual(self.bag(data), [SWORD], "the copy is the save file now")

    def trade_losing_easts_commit(self, mode, east_data, west_data, east_item, west_item):
        with CommitRelay(self.server.game_port, mode) as relay:
            east = self.run_client(EAST, f"""
waitactive HUD/TradingButton 20
click HUD/TradingButton
waitactive {WINDOW} 20
""" + offer(east_item, west_item) + lock() + f"""
click {WINDOW}/ConfirmButton
active {WINDOW}/ConfirmButton no
wait 6
""", east_data, game_port=relay.port, fixed_step=False)
            west = self.run_client(WEST, f"""
waitactive HUD/TradingRequest 25
click HUD/TradingRequest/Accept
""" + offer(west_item, east_item) + lock() + f"""
waitfor {WINDOW}/TargetLockText 对方：已锁定 20
wait 1
click {WINDOW}/ConfirmButton
waitinactive {WINDOW} 20
""", west_data, fixed_step=False)
            try:
                east.start()
                west.start()
                r_west = west.wait(timeout=90)
                self.assertTrue(relay.tripped.wait(10), "the commit never came by the relay")
                if mode == "kill" and east.proc.poll() is None:
                    os.kill(east.proc.pid, signal.SIGKILL)
                r_east = east.wait(timeout=60)
            finally:
                east.stop()
                west.stop()
        k.expect_success(r_west, self.server)
        if mode == "kill":
            self.assertNotEqual(r_east.returncode, 0, "东家's client was to be killed")
        # 东家 never completed: its save still holds what it gave.
        self.assertEqual(self.bag(east_data), [east_item])
        self.assertEqual(self.bag(west_data), [east_item])
        # Its next start applies the commit the server kept for it.
        r = self.run_client(EAST, "wait 2\ndump HUD/SmallFeed/SmallChannel\n" + bag_slot0(),
                            east_data).run()
        k.expect_success(r, self.server)
        self.assertIn("已按服务器的记录补上", r.output.dumps("SmallChannel")[0]["text"])
        self.assertEqual(self.bag(east_data), [west_item])
        self.assertEqual(self.bag(west_data), [east_item])
        # Settled: a further start applies nothing more.
        r = self.run_client(EAST, "wait 2\ndump HUD/SmallFeed/SmallChannel\n", east_data).run()
        k.expect_success(r, self.server)
        self.assertNotIn("已按服务器的记录补上", r.output.dumps("SmallChannel")[0]["text"])
        self.assertEqual(self.bag(east_data), [west_item])

    def test_a_commit_lost_to_a_cut_link_or_a_killed_client_is_applied_later(self):
        east = self.new_player("accteast01", EAST, SWORD)
        west = self.new_player("acctwest01", WEST, HELMET)
        self.trade_losing_easts_commit("cut", east, west, SWORD, HELMET)
        # And back again, this time 东家's client killed at the commit.
        self.trade_losing_easts_commit("kill", east, west, HELMET, SWORD)


if __name__ == "__main__":
    k.main()
