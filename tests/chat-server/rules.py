#!/usr/bin/python3
"""The chat server's identity and room rules, case by case, with an XMPP client library that is
not the game's own (slixmpp), run the same against Prosody and against the ejabberd cluster:

    rules.py --server prosody
    rules.py --server ejabberd --nodes 2

Each case logs in players of its own (tokens signed here as the game server signs them) and
sends hand-written stanzas, so nothing the game client would smooth over is hidden."""
import argparse
import asyncio
import base64
import hashlib
import hmac
import json
import logging
import os
import subprocess
import sys
import tempfile
import time
import unittest

import slixmpp
from slixmpp.xmlstream.handler import Callback
from slixmpp.xmlstream.matcher import MatchXPath, StanzaPath

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS = os.path.join(HERE, "..", "..", "scripts")
DOMAIN = "chat.quendrith"
ROOMS = "rooms.chat.quendrith"
DATA_NS = "urn:quendrith:chat:data"
ADMIN_NS = "urn:quendrith:chat:admin"
SERVER = None
NODES = 2
SIX = ["world", "local", "gang", "private", "team", "system"]


def b64url(raw):
    return base64.urlsafe_b64encode(raw).rstrip(b"=").decode()


def sign(secret, claims, alg="HS256", header=None):
    header = header or {"alg": alg, "typ": "JWT"}
    digest = {"HS256": hashlib.sha256, "HS512": hashlib.sha512}[alg]
    head = b64url(json.dumps(header).encode()) + "." + b64url(json.dumps(claims).encode())
    return head + "." + b64url(hmac.new(secret, head.encode(), digest).digest())


def xml_text(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace("'", "&apos;")


class ChatServer:
    """Prosody, or an ejabberd cluster behind its balancer, with a secret of its own."""

    def __init__(self, kind, work):
        self.kind, self.work = kind, work
        self.secret_path = os.path.join(work, "chat.secret")
        self.dir = os.path.join(work, kind)
        script = {"prosody": "prosody-start", "ejabberd": "ejabberd-cluster-start"}[kind]
        args = [os.path.join(SCRIPTS, script), "--secret", self.secret_path, "--dir", self.dir,
                "--stop-with", str(os.getpid())]
        if kind == "ejabberd":
            args += ["--nodes", str(NODES)]
        started = subprocess.run(args, capture_output=True, text=True, timeout=180,
                                 stdin=subprocess.DEVNULL)
        if started.returncode != 0:
            raise RuntimeError("the chat server did not start:\n" + started.stdout + started.stderr)
        self.port = next(int(l.split()[1]) for l in started.stdout.splitlines()
                         if l.startswith("port "))
        with open(self.secret_path) as f:
            self.secret = bytes.fromhex(f.read().strip())

    def stop(self):
        script = {"prosody": "prosody-stop", "ejabberd": "ejabberd-cluster-stop"}[self.kind]
        subprocess.run([os.path.join(SCRIPTS, script), self.dir], capture_output=True,
                       timeout=60, stdin=subprocess.DEVNULL)

    def token(self, user, nick, valid=300, **extra):
        now = int(time.time())
        claims = {"sub": user, "nick": nick, "exp": now + valid, "iat": now}
        claims.update(extra)
        return sign(self.secret, {k: v for k, v in claims.items() if v is not None})


class Player(slixmpp.ClientXMPP):
    """One logged-in session that records every message and presence it receives."""

    def __init__(self, user, password):
        super().__init__(f"{user}@{DOMAIN}", password)
        self["feature_mechanisms"].unencrypted_plain = True
        self.user = user
        self.received = []
        self.stream_features = None
        self.stream_error = None
        self.outcome = asyncio.get_event_loop().create_future()
        self.gone = asyncio.get_event_loop().create_future()
        self.changed = asyncio.Event()
        self.add_event_handler("session_start", lambda _: self._settle("in"))
        self.add_event_handler("failed_auth", lambda _: self._settle("refused"))
        self.add_event_handler("connection_failed", lambda _: self._settle("unreachable"))
        self.add_event_handler("stream_error", self._on_stream_error)
        self.add_event_handler("disconnected", self._on_disconnected)
        for kind in ("message", "presence"):
            self.register_handler(Callback(kind, StanzaPath(kind), self._on_stanza))
        self.register_handler(Callback(
            "features", MatchXPath("{http://etherx.jabber.org/streams}features"),
            self._on_features))

    def _settle(self, how):
        if not self.outcome.done():
            self.outcome.set_result(how)

    def _note(self):
        self.changed.set()

    def _on_disconnected(self, _):
        self._settle("closed")
        if not self.gone.done():
            self.gone.set_result(True)
        self._note()

    def _on_stream_error(self, error):
        self.stream_error = error["condition"]
        self._note()

    def _on_features(self, features):
        if self.stream_features is None:
            self.stream_features = features.xml

    def _on_stanza(self, stanza):
        self.received.append(stanza)
        self._note()

    async def wait_for(self, test, timeout=5):
        """The first stanza received so far or within `timeout` for which `test` holds."""
        deadline = time.monotonic() + timeout
        while True:
            for stanza in self.received:
                if test(stanza):
                    return stanza
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            self.changed.clear()
            try:
                await asyncio.wait_for(self.changed.wait(), left)
            except asyncio.TimeoutError:
                pass

    def mechanisms(self):
        ns = "{urn:ietf:params:xml:ns:xmpp-sasl}"
        features = self.stream_features
        node = features.find(ns + "mechanisms") if features is not None else None
        return [] if node is None else [m.text for m in node.findall(ns + "mechanism")]

    def offers_registration(self):
        return self.stream_features.find(
            "{http://jabber.org/features/iq-register}register") is not None


STANZAS_NS = "{urn:ietf:params:xml:ns:xmpp-stanzas}"


def error_of(stanza):
    """The (condition, text) of a stanza's error, read from the XML: the library knows only
    the older list of conditions."""
    if stanza is None:
        return None
    error = stanza.xml.find("{jabber:client}error")
    if error is None:
        return None
    condition, text = "", ""
    for child in error:
        if child.tag == STANZAS_NS + "text":
            text = child.text or ""
        elif child.tag.startswith(STANZAS_NS):
            condition = child.tag[len(STANZAS_NS):]
    return condition, text


RUN = {}  # the server every case shares, and the next chat user to hand out


def setUpModule():
    RUN["work"] = tempfile.TemporaryDirectory(prefix="chat-rules-")
    RUN["server"] = ChatServer(SERVER, RUN["work"].name)
    RUN["user"] = 100


def tearDownModule():
    RUN["server"].stop()
    if os.environ.get("CHAT_RULES_KEEP"):  # the servers' logs, to read after a failure
        print("kept", RUN["work"].name, file=sys.stderr)
        RUN["work"]._finalizer.detach()
    else:
        RUN["work"].cleanup()


class Rules(unittest.TestCase):
    @property
    def server(self):
        return RUN["server"]

    def setUp(self):
        # One loop for the whole run: the library's tasks outlive a case by a moment.
        self.loop = asyncio.get_event_loop()
        self.players = []

    def tearDown(self):
        async def close():
            for p in self.players:
                p.disconnect()
            waits = [p.gone for p in self.players if p.outcome.done() and not p.gone.done()]
            if waits:
                await asyncio.wait(waits, timeout=3)
        self.loop.run_until_complete(close())

    def run_async(self, coroutine):
        return self.loop.run_until_complete(asyncio.wait_for(coroutine, 120))

    def user(self):
        RUN["user"] += 1
        return f"u{RUN['user']}"

    async def session(self, user, password):
        p = Player(user, password)
        self.players.append(p)
        p.connect(address=("127.0.0.1", self.server.port), disable_starttls=True,
                  force_starttls=False)
        return p, await asyncio.wait_for(p.outcome, 20)

    async def login(self, nick, user=None, **claims):
        user = user or self.user()
        p, how = await self.session(user, self.server.token(user, nick, **claims))
        self.assertEqual(how, "in", f"{user} as {nick!r}")
        p.nick = nick
        return p

    async def join(self, p, room, nick=None, change=False):
        """The room's answer to a join (or with `change`, a change of nickname): its
        self-presence or its error."""
        nick = p.nick if nick is None else nick
        to = f"{room}@{ROOMS}/{nick}"
        muc = "" if change else ("<x xmlns='http://jabber.org/protocol/muc'>"
                                 "<history maxstanzas='0'/></x>")
        seen = len(p.received)
        p.send_raw(f"<presence to='{xml_text(to)}'>{muc}</presence>")
        return await p.wait_for(
            lambda s: s in p.received[seen:] and s.name == "presence" and
            s["from"].bare == f"{room}@{ROOMS}" and (s["type"] == "error" or _has_status(s, "110")))

    async def say(self, p, room, body, to_nick=None, kind="groupchat", payload=None):
        """Sends to the room (or to an occupant) and returns the refusal, or None on the echo."""
        mid = f"m{time.monotonic_ns()}"
        to = f"{room}@{ROOMS}" + (f"/{to_nick}" if to_nick else "")
        inner = "" if body is None else f"<body>{xml_text(body)}</body>"
        if payload is not None:
            inner += f"<data xmlns='{DATA_NS}'>{payload}</data>"
        if to_nick:
            inner += "<x xmlns='http://jabber.org/protocol/muc#user'/>"
        p.send_raw(f"<message to='{xml_text(to)}' type='{kind}' id='{mid}'>{inner}</message>")
        answer = await p.wait_for(lambda s: s.name == "message" and s["id"] == mid, 5)
        if answer is None and to_nick:
            return None
        self.assertIsNotNone(answer, f"no echo nor refusal for {body!r}")
        return error_of(answer) if answer["type"] == "error" else None


def _has_status(stanza, code):
    for x in stanza.xml.iter("{http://jabber.org/protocol/muc#user}status"):
        if x.get("code") == code:
            return True
    return False


def joined(answer):
    return answer is not None and answer["type"] != "error"


class Identity(Rules):
    def test_a_login_needs_a_valid_unexpired_token_for_its_user(self):
        s = self.server
        other = bytes(b ^ 0x40 for b in s.secret)
        now = int(time.time())
        cases = [
            # (what, user logging in, password, outcome)
            ("valid", "u1", s.token("u1", "甲"), "in"),
            ("another user's", "u2", s.token("u3", "甲"), "refused"),
            ("expired", "u2", s.token("u2", "甲", valid=-5), "refused"),
            ("another secret", "u2", sign(other, {"sub": "u2", "nick": "甲", "exp": now + 300}),
             "refused"),
            ("HS512", "u2", sign(s.secret, {"sub": "u2", "nick": "甲", "exp": now + 300},
                                 alg="HS512"), "refused"),
            ("no user", "u2", sign(s.secret, {"nick": "甲", "exp": now + 300}), "refused"),
            ("no nickname", "u2", s.token("u2", None), "refused"),
            ("empty nickname", "u2", s.token("u2", ""), "refused"),
            ("exp a string", "u2", sign(s.secret, {"sub": "u2", "nick": "甲",
                                                   "exp": str(now + 300)}), "refused"),
            ("a plain password", "u2", "secret12", "refused"),
            ("empty", "u2", "", "refused"),
        ]
        for what, user, password, outcome in cases:
            with self.subTest(what):
                _, how = self.run_async(self.session(user, password))
                self.assertEqual(how, outcome)

    def test_only_the_token_login_is_offered(self):
        async def run():
            p = await self.login("甲")
            return p.mechanisms(), p.offers_registration()
        mechanisms, registration = self.run_async(run())
        self.assertEqual(mechanisms, ["PLAIN"])  # no ANONYMOUS, no password digests
        self.assertFalse(registration)


class RoomsAndNicknames(Rules):
    def test_the_six_rooms_and_no_other(self):
        async def run():
            p = await self.login("甲")
            answers = {room: await self.join(p, room) for room in SIX + ["lobby", "world2"]}
            return answers
        answers = self.run_async(run())
        for room in SIX:
            with self.subTest(room):
                self.assertTrue(joined(answers[room]), error_of(answers[room]))
                # Nobody owns a room: the joiner is an ordinary participant.
                item = next(answers[room].xml.iter("{http://jabber.org/protocol/muc#user}item"))
                self.assertEqual(item.get("affiliation"), "none")
        for room in ("lobby", "world2"):
            with self.subTest(room):
                self.assertEqual(error_of(answers[room]), ("item-not-found", "No such room"))

    def test_an_occupant_uses_its_tokens_nickname_only(self):
        # (token nickname, joins as, user, expected: None joined, else (condition, text))
        other = ("not-allowed", "Join under the nickname of your login")
        unusable = ("not-acceptable", "This nickname cannot be used in chat")
        reserved = ("not-allowed", "This nickname is reserved")
        cases = [
            ("乙", "乙", None, None),
            ("乙", "丙", None, other),
            ("Ｔｏｍ", "Ｔｏｍ", None, unusable),  # full-width folds to Tom
            ("Tom\u00ad", "Tom\u00ad", None, unusable),  # soft hyphen
            ("侠\u200d客", "侠\u200d客", None, unusable),  # zero-width joiner
            ("Tom", "Tom", None, None),  # the real owners are not refused
            ("侠客", "侠客", None, None),
            ("系统", "系统", None, reserved),
            ("系统", "系统", "operator", None),
            ("乙", "乙", "operator", reserved),
        ]

        async def run():
            results = []
            for nick, wanted, user, _ in cases:
                p = await self.login(nick, user=user)
                results.append(error_of(a) if not joined(a := await self.join(p, "world", wanted))
                               else None)
                if user:  # the operator leaves for the next case
                    p.disconnect()
                    await p.gone
            return results
        for case, result in zip(cases, self.run_async(run())):
            with self.subTest(case[0] + " as " + case[1]):
                self.assertEqual(result, case[3])

    def test_a_nickname_the_server_cannot_take_never_joins(self):
        async def run():
            p = await self.login("剑🗡")
            return error_of(await self.join(p, "world"))
        # ejabberd cannot even read such an address (its reader answers before any module);
        # the game client takes either answer alike.
        expected = {"prosody": "jid-malformed", "ejabberd": "bad-request"}[SERVER]
        self.assertEqual(self.run_async(run())[0], expected)

    def test_an_occupant_cannot_change_to_another_nickname(self):
        async def run():
            p = await self.login("丁")
            self.assertTrue(joined(await self.join(p, "team")))
            return error_of(await self.join(p, "team", "戊", change=True))
        self.assertEqual(self.run_async(run()),
                         ("not-allowed", "Join under the nickname of your login"))


class Messages(Rules):
    def test_length_and_one_line(self):
        too_long = ("not-acceptable", "Message too long")
        lines = ("not-acceptable", "A message is one line")
        cases = [
            ("字" * 200, None),
            ("字" * 201, too_long),
            ("a" * 200, None),
            ("第一行\n[系]假的", lines),
            ("回车\r", lines),
            ("制表\t符", lines),
            ("下一行\u0085", lines),
            ("行分隔\u2028", lines),
            ("段分隔\u2029", lines),
            ("<b>不是标记</b>", None),
        ]

        async def run():
            results = []
            for i, (body, _) in enumerate(cases):
                if i % 4 == 0:  # fresh senders keep the rate limit out of this table
                    p = await self.login(f"长{i}")
                    self.assertTrue(joined(await self.join(p, "local")))
                results.append(await self.say(p, "local", body))
            return results
        for (body, expected), result in zip(cases, self.run_async(run())):
            with self.subTest(repr(body[:12])):
                self.assertEqual(result, expected)

    def test_five_a_sender_refilled_over_ten_seconds(self):
        # (pause before, messages sent at once, how many get through)
        steps = [(0, 8, 5), (2.2, 3, 1), (10.5, 8, 5), (0, 1, 0)]

        async def run():
            p = await self.login("快嘴")
            self.assertTrue(joined(await self.join(p, "gang")))
            self.assertTrue(joined(await self.join(p, "team")))
            through = []
            for pause, count, _ in steps:
                await asyncio.sleep(pause)
                # Alternate rooms: the limit is the sender's, over every room.
                answers = [await self.say(p, ("gang", "team")[i % 2], f"话{i}")
                           for i in range(count)]
                self.assertTrue(all(a in (None, ("policy-violation", "Too many messages"))
                                    for a in answers), answers)
                through.append(answers.count(None))
            return through
        self.assertEqual(self.run_async(run()), [s[2] for s in steps])

    def test_private_messages_carry_the_test_payload_to_oneself_only(self):
        not_allowed = ("not-allowed", "Private messages carry the test payload to oneself only")
        payload = base64.b64encode(bytes(2048)).decode()
        cases = [
            # (to whom, body, data, expected)
            ("self", None, payload, None),
            ("self", "悄悄话", None, not_allowed),
            ("other", "悄悄话", None, not_allowed),
            ("other", None, payload, not_allowed),
            ("self", None, "A" * 4100, ("not-acceptable", "Data too long")),
            ("room", "公开", payload, ("not-acceptable", "Data only in a private message")),
        ]

        async def run():
            a = await self.login("己")
            b = await self.login("庚")
            for p in (a, b):
                self.assertTrue(joined(await self.join(p, "private")))
            results = []
            for who, body, data, _ in cases:
                nick = {"self": "己", "other": "庚", "room": None}[who]
                results.append(await self.say(a, "private", body, to_nick=nick,
                                              kind="groupchat" if who == "room" else "chat",
                                              payload=data))
            got = await a.wait_for(lambda s: s.name == "message" and s["type"] == "chat" and
                                   s.xml.find(f"{{{DATA_NS}}}data") is not None, 2)
            leaked = await b.wait_for(lambda s: s.name == "message" and s["type"] != "error" and
                                      s["from"].resource == "己", 0.5)
            return results, got, leaked
        results, got, leaked = self.run_async(run())
        for case, result in zip(cases, results):
            with self.subTest(case[:2]):
                self.assertEqual(result, case[3])
        self.assertIsNotNone(got, "the payload to oneself arrives")
        self.assertEqual(got.xml.find(f"{{{DATA_NS}}}data").text, payload)
        self.assertIsNone(leaked, "nothing reaches the other occupant")

    def test_players_never_message_each_other_directly(self):
        async def run():
            a = await self.login("辛")
            b = await self.login("壬")
            results = []
            for to in (f"{b.user}@{DOMAIN}", f"{b.user}@{DOMAIN}/x", f"{a.user}@{DOMAIN}"):
                a.send_raw(f"<message to='{to}' type='chat' id='d{len(results)}'>"
                           "<body>你好</body></message>")
                answer = await a.wait_for(lambda s, i=len(results): s["id"] == f"d{i}")
                results.append(error_of(answer))
            leaked = await b.wait_for(lambda s: s.name == "message", 0.5)
            return results, leaked
        results, leaked = self.run_async(run())
        self.assertEqual(results, [("not-allowed", "Players talk in the rooms only")] * 3)
        self.assertIsNone(leaked)


class Operator(Rules):
    """The game server's own session: mutes and kicks, honoured from it alone."""

    async def admin(self, sender, element):
        sender.send_raw(f"<message to='{ROOMS}'>{element}</message>")
        await asyncio.sleep(0.3)

    def test_a_mute_holds_until_its_time_and_only_the_operator_gives_it(self):
        payload = base64.b64encode(bytes(16)).decode()
        muted = ("forbidden", "muted")

        async def run():
            op = await self.login("系统", user="operator")
            a = await self.login("癸")
            b = await self.login("子")
            for p in (a, b):
                self.assertTrue(joined(await self.join(p, "world")))
                self.assertTrue(joined(await self.join(p, "private")))
            results = []
            # A player's mute stanza is ignored.
            await self.admin(b, f"<mute xmlns='{ADMIN_NS}' user='{a.user}' until='{int(time.time()) + 60}'/>")
            results.append(await self.say(a, "world", "还能说"))
            await self.admin(op, f"<mute xmlns='{ADMIN_NS}' user='{a.user}' until='{int(time.time()) + 60}'/>")
            results.append(await self.say(a, "world", "说不出"))
            results.append(await self.say(a, "private", None, to_nick="癸", kind="chat",
                                          payload=payload))
            results.append(await self.say(b, "world", "别人照说"))
            await self.admin(op, f"<mute xmlns='{ADMIN_NS}' user='{a.user}' until='0'/>")
            results.append(await self.say(a, "world", "又能说了"))
            # A mute that runs out by itself.
            await self.admin(op, f"<mute xmlns='{ADMIN_NS}' user='{b.user}' until='{int(time.time()) + 2}'/>")
            results.append(await self.say(b, "world", "说不出"))
            await asyncio.sleep(2.5)
            results.append(await self.say(b, "world", "时间到了"))
            return results
        self.assertEqual(self.run_async(run()),
                         [None, muted, muted, None, None, muted, None])

    def test_a_rename_kick_ends_the_old_identity_and_frees_its_nickname(self):
        """What the game server does when a player renames: the old session goes, the tokens
        with the old nickname stop working, and the freed nickname's new owner gets in."""
        async def run():
            op = await self.login("系统", user="operator")
            user = self.user()
            old_token = self.server.token(user, "丑")
            a, _ = await self.session(user, old_token)
            a.nick = "丑"
            self.assertTrue(joined(await self.join(a, "team")))
            # A player's kick stanza is ignored.
            b = await self.login("寅")
            await self.admin(b, f"<kick xmlns='{ADMIN_NS}' user='{a.user}'/>")
            ignored = a.stream_error is None and await self.say(a, "team", "还在") is None
            await self.admin(op, f"<kick xmlns='{ADMIN_NS}' user='{a.user}'/>")
            await asyncio.wait_for(a.gone, 5)
            # The freed nickname is free at once: its new owner gets in without a conflict.
            c = await self.login("丑")
            freed = joined(await self.join(c, "team"))
            _, again = await self.session(user, old_token)
            await asyncio.sleep(1.1)  # tokens count whole seconds: one issued after the kick
            fresh = await self.login("卯", user=user)
            return ignored, a.stream_error, freed, again, joined(await self.join(fresh, "team"))
        ignored, error, freed, again, rejoined = self.run_async(run())
        self.assertTrue(ignored, "a player's kick does nothing")
        self.assertEqual(error, "policy-violation")
        self.assertTrue(freed)
        self.assertEqual(again, "refused", "a token issued before the kick is void")
        self.assertTrue(rejoined, "a token issued after it works")


def main():
    global SERVER, NODES
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", choices=["prosody", "ejabberd"], required=True)
    parser.add_argument("--nodes", type=int, default=2)
    args, rest = parser.parse_known_args()
    SERVER, NODES = args.server, args.nodes
    logging.basicConfig(level=logging.CRITICAL)  # the library's notes on refused logins
    asyncio.set_event_loop(asyncio.new_event_loop())
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
