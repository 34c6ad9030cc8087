#!/usr/bin/python3
"""The chat cluster losing the node its rooms live on: the occupants on the other node are told
they have left each room (status 110 and 332), get back in (the room starts again there), and
go on talking; the players of the lost node come back through the balancer and join in.

    node_loss.py"""
import asyncio
import logging
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rules  # noqa: E402
from rules import ROOMS, SCRIPTS, SIX, joined  # noqa: E402


setUpModule, tearDownModule = rules.setUpModule, rules.tearDownModule


class NodeLoss(rules.Rules):
    def node_of(self, user, ask=1):
        out = subprocess.run([os.path.join(SCRIPTS, "ejabberd-cluster-ctl"), self.server.dir,
                              str(ask),
                              "connected_users_info"], capture_output=True, text=True,
                             timeout=60).stdout
        for row in (line.split("\t") for line in out.splitlines()):
            if len(row) > 5 and row[0].startswith(user + "@"):
                return int(row[5].split("@")[0][len("chat"):])
        return None

    def test_the_rooms_node_goes_and_its_rooms_come_back_on_the_other(self):
        async def run():
            # The rooms were made on node 1; the balancer puts the second session on node 2.
            near = await self.login("近")
            far = await self.login("远")
            self.assertEqual((self.node_of(near.user), self.node_of(far.user)), (1, 2))
            for room in SIX:
                self.assertTrue(joined(await self.join(far, room)))
            self.assertTrue(joined(await self.join(near, "world")))
            seen = len(far.received)
            subprocess.run([os.path.join(SCRIPTS, "ejabberd-cluster-stop"), self.server.dir, "1"],
                           check=True, timeout=60)
            gone = set()
            for _ in SIX:
                left = await far.wait_for(
                    lambda s: s in far.received[seen:] and s.name == "presence" and
                    s["type"] == "unavailable" and rules._has_status(s, "110") and
                    rules._has_status(s, "332") and s["from"].bare not in gone, 10)
                self.assertIsNotNone(left, f"told of {len(gone)} rooms only")
                gone.add(left["from"].bare)
            # Back in, on the node that is left, and talking.
            self.assertTrue(joined(await self.join(far, "world")))
            self.assertIsNone(await self.say(far, "world", "还有人吗"))
            await asyncio.wait_for(near.gone, 10)
            again = await self.login("近", user=near.user)
            self.assertEqual(self.node_of(again.user, ask=2), 2)
            again.send_raw(f"<presence to='world@{ROOMS}/近'><x xmlns='http://jabber.org/"
                           "protocol/muc'><history maxstanzas='5'/></x></presence>")
            heard = await again.wait_for(lambda s: s.name == "message" and
                                         s["body"] == "还有人吗", 10)
            return gone, heard
        gone, heard = self.run_async(run())
        self.assertEqual(gone, {f"{room}@{ROOMS}" for room in SIX})
        self.assertIsNotNone(heard, "the room's history since it came back")


def main():
    rules.SERVER, rules.NODES = "ejabberd", 2
    logging.basicConfig(level=logging.CRITICAL)
    asyncio.set_event_loop(asyncio.new_event_loop())
    unittest.main(module=__name__, argv=[sys.argv[0]] + sys.argv[1:])


if __name__ == "__main__":
    main()
