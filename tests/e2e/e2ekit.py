"""Runs quendrith-server and headless quendrith clients for the end-to-end tests.

The server listens on 127.0.0.1 on ports it picks itself (it prints them) with a database in a
temporary folder. Every client gets a fresh data folder unless the test hands one in, so that
a second run can see what the first one stored. Only the processes started here are ended, by
their pid.
"""
import argparse
import json
import os
import select
import signal
import socket
import subprocess
import sys
import tempfile
import unittest
import threading
import time

SERVER_START_TIMEOUT = 15

# The running script's command line, parsed by main() before any test runs.
options = None


class E2EFailure(AssertionError):
    pass


def _stop(proc):
    """Ends a process started here: SIGTERM, then SIGKILL if it does not go."""
    if proc.poll() is not None:
        return
    try:
        os.kill(proc.pid, signal.SIGTERM)
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        os.kill(proc.pid, signal.SIGKILL)
        proc.wait(timeout=5)
    except ProcessLookupError:
        pass


def _tail(path, limit=4000):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        return "(no log)"
    return text if len(text) <= limit else "…" + text[-limit:]


class Server:
    """quendrith-server on 127.0.0.1 with a database in a temporary folder.

    The ports are the server's own pick unless given (a server started again where the last one
    was, on the same database)."""

    def __init__(self, bin_dir, work, extra_args=(), game_port=0, relay_port=0, log_name="server"):
        self.binary = os.path.join(bin_dir, "quendrith-server")
        self.work = work
        self.extra_args = list(extra_args)
        self.log = os.path.join(work, f"{log_name}.log")
        self.proc = None
        self.asked_ports = (game_port, relay_port)
        self.game_port = None
        self.relay_port = None

    def __enter__(self):
        with open(self.log, "w", encoding="utf-8") as log:
            self.proc = subprocess.Popen(
                [self.binary, "--listen", "127.0.0.1", "--game-port", str(self.asked_ports[0]),
                 "--relay-port", str(self.asked_ports[1]),
                 "--db", os.path.join(self.work, "accounts.db")] + self.extra_args,
                stdout=subprocess.PIPE, stderr=log, stdin=subprocess.DEVNULL)
        try:
            self._read_ports()
        except BaseException:
            _stop(self.proc)
            raise
        return self

    def _read_ports(self):
        deadline = time.monotonic() + SERVER_START_TIMEOUT
        buffered = b""
        while self.game_port is None or self.relay_port is None:
            left = deadline - time.monotonic()
            if left <= 0 or self.proc.poll() is not None:
                raise E2EFailure("quendrith-server did not print its ports; its log:\n" +
                                 _tail(self.log))
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if not ready:
                continue
            chunk = os.read(self.proc.stdout.fileno(), 4096)
            if not chunk:
                continue
            buffered += chunk
            *lines, buffered = buffered.split(b"\n")
            for line in lines:
                words = line.decode().split()
                if len(words) == 2 and words[0] == "game-port":
                    self.game_port = int(words[1])
                elif len(words) == 2 and words[0] == "relay-port":
                    self.relay_port = int(words[1])

    def __exit__(self, *exc):
        _stop(self.proc)
        self.proc.stdout.close()
        return False

    def kill(self):
        """Ends the server at once, as a crash or a pulled plug would: no goodbye to anyone."""
        if self.proc.poll() is None:
            os.kill(self.proc.pid, signal.SIGKILL)
            self.proc.wait(timeout=5)

    def admin(self, *args):
        """Runs one console command against this server; its exit status and output."""
        done = subprocess.run(
            [os.path.join(os.path.dirname(self.binary), "quendrith-admin"), "--db",
             os.path.join(self.work, "accounts.db"), *args],
            capture_output=True, text=True, timeout=20, stdin=subprocess.DEVNULL)
        return done.returncode, done.stdout + done.stderr

    def log_text(self):
        return _tail(self.log)


SCRIPTS_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")


class ChatServer:
    """The chat server (Prosody) on a free loopback port, with its secret and data in `work`.

    scripts/prosody-start makes the secret; hand `secret` to quendrith-server as --chat-secret.
    The server also ends by itself when this test process does (--stop-with)."""

    def __init__(self, work):
        self.secret = os.path.join(work, "chat.secret")
        self.dir = os.path.join(work, "prosody")
        self.pid = None
        self.port = None

    def __enter__(self):
        started = subprocess.run(
            [os.path.join(SCRIPTS_DIR, "prosody-start"), "--secret", self.secret, "--dir",
             self.dir, "--stop-with", str(os.getpid())],
            capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=60)
        if started.returncode != 0:
            raise E2EFailure("the chat server did not start:\n" + started.stdout + started.stderr)
        for line in started.stdout.splitlines():
            words = line.split()
            if len(words) == 2 and words[0] == "pid":
                self.pid = int(words[1])
            elif len(words) == 2 and words[0] == "port":
                self.port = int(words[1])
        return self

    def __exit__(self, *exc):
        subprocess.run([os.path.join(SCRIPTS_DIR, "prosody-stop"), self.dir],
                       capture_output=True, stdin=subprocess.DEVNULL, timeout=30)
        return False

    def log_text(self):
        return _tail(os.path.join(self.dir, "prosody.log"))


class Output:
    """What a client printed: `dump` documents (JSON) and `print` lines, in order."""

    def __init__(self, text):
        self.items = []
        decoder = json.JSONDecoder()
        i = 0
        while i < len(text):
            if text[i] in "{[":
                try:
                    doc, i = decoder.raw_decode(text, i)
                    self.items.append(doc)
                    if i < len(text) and text[i] == "\n":
                        i += 1
                    continue
                except json.JSONDecodeError:
                    pass
            end = text.find("\n", i)
            end = len(text) if end < 0 else end
            self.items.append(text[i:end])
            i = end + 1

    def lines(self):
        return [x for x in self.items if isinstance(x, str)]

    def dumps(self, name=None):
        """The dumped objects, or only those whose root is called `name`."""
        docs = [x for x in self.items if isinstance(x, dict)]
        return docs if name is None else [d for d in docs if d.get("name") == name]

    def scenes(self):
        """Whole-scene dumps (lists of roots)."""
        return [x for x in self.items if isinstance(x, list)]


def find(obj, path):
    """The object at PATH ('A/B/C', names below `obj`) in a dumped subtree, or None."""
    for name in [p for p in path.split("/") if p]:
        obj = next((c for c in obj.get("children", []) if c.get("name") == name), None)
        if obj is None:
            return None
    return obj


def root(scene, name):
    return next((r for r in scene if r.get("name") == name), None)


class Result:
    def __init__(self, name, returncode, stdout, stderr, script):
        self.name = name
        self.returncode = returncode
        self.stdout = stdout
        self.stderr = stderr
        self.script = script
        self.output = Output(stdout)

    def report(self):
        return (f"--- client {self.name}: exit status {self.returncode}\n"
                f"--- script:\n{self.script}\n--- stderr:\n{self.stderr[-4000:]}\n"
                f"--- stdout (first 2000 characters):\n{self.stdout[:2000]}")


class Client:
    """One headless client run: its script, its data folder and its output."""

    def __init__(self, bin_dir, server, work, name, script, data_dir=None, fixed_step=False,
                 size=None, game_port=None, env=None):
        self.binary = os.path.join(bin_dir, "quendrith")
        self.name = name
        self.script = script
        self.script_path = os.path.join(work, f"{name}.script")
        self.data_dir = data_dir or tempfile.mkdtemp(prefix=f"{name}-data-", dir=work)
        self.out_path = os.path.join(work, f"{name}.stdout")
        self.err_path = os.path.join(work, f"{name}.stderr")
        self.args = [self.binary, "--headless", "--script", self.script_path]
        if fixed_step:
            self.args.append("--fixed-step")
        if size:
            self.args += ["--size", size]
        self.env = dict(os.environ)
        self.env.update({
            "QUENDRITH_DATA_DIR": self.data_dir,
            "QUENDRITH_SERVER": f"127.0.0.1:{game_port or server.game_port}",
            "QUENDRITH_RELAY": f"127.0.0.1:{server.relay_port}",
        })
        self.env.update(env or {})
        self.proc = None

    def start(self):
        with open(self.script_path, "w", encoding="utf-8") as f:
            f.write(self.script)
        with open(self.out_path, "w") as out, open(self.err_path, "w") as err:
            self.proc = subprocess.Popen(self.args, env=self.env, stdout=out, stderr=err,
                                         stdin=subprocess.DEVNULL)
        return self

    def wait(self, timeout=60):
        try:
            self.proc.wait(timeout=timeout)
            status = self.proc.returncode
        except subprocess.TimeoutExpired:
            _stop(self.proc)
            status = f"killed after {timeout} s"
        with open(self.out_path, encoding="utf-8", errors="replace") as f:
            out = f.read()
        with open(self.err_path, encoding="utf-8", errors="replace") as f:
            err = f.read()
        return Result(self.name, status, out, err, self.script)

    def stop(self):
        if self.proc is not None:
            _stop(self.proc)

    def output_so_far(self):
        """What the running client has printed until now (it flushes after every step)."""
        with open(self.out_path, encoding="utf-8", errors="replace") as f:
            return Output(f.read())

    def wait_for_output(self, done, timeout=60):
        """Polls the running client's output until done(output) holds; that output. Fails when
        the client ends first or the time runs out."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            out = self.output_so_far()
            if done(out):
                return out
            if self.proc.poll() is not None:
                break
            time.sleep(0.02)
        raise E2EFailure(f"client {self.name} did not print what was waited for\n" +
                         self.wait(1).report())

    def run(self, timeout=60):
        return self.start().wait(timeout)


class ServerTestCase(unittest.TestCase):
    """A test class with one server on free loopback ports and a work folder, for all its tests.

    Subclasses set `prefix` (the work folder's name); the test program sets `binaries` (the
    build's bin folder) before the tests run."""
    prefix = "e2e-"
    binaries = None

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory(prefix=cls.prefix)
        cls.addClassCleanup(cls.work.cleanup)
        cls.server = Server(cls.binaries, cls.work.name).__enter__()
        cls.addClassCleanup(cls.server.__exit__, None, None, None)


ASSETS_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")


def still_content(work, name="content", change=lambda kind: None):
    """A content folder for the client (QUENDRITH_ASSETS_DIR): the shipped one with every monster
    standing on its home point, each kind then changed by `change`. Made once per name."""
    root = os.path.join(work, name)
    if os.path.isdir(root):
        return root
    os.makedirs(os.path.join(root, "monsters"))
    for entry in os.listdir(ASSETS_DIR):
        if entry != "monsters":
            os.symlink(os.path.abspath(os.path.join(ASSETS_DIR, entry)), os.path.join(root, entry))
    with open(os.path.join(ASSETS_DIR, "monsters", "monsters.json"), encoding="utf-8") as f:
        kinds = json.load(f)
    for kind in kinds["kinds"]:
        kind["speed"] = 0
        change(kind)
    with open(os.path.join(root, "monsters", "monsters.json"), "w", encoding="utf-8") as f:
        json.dump(kinds, f, ensure_ascii=False)
    return root


def blocked(solids, left, right, bottom, top):
    """The solids of a map (TiledMap.solids) that overlap the box."""
    return [s for s in solids if s[0] < right and left < s[1] and s[2] < top and bottom < s[3]]


def expect_success(result, server=None):
    if result.returncode != 0:
        raise E2EFailure(f"client {result.name} did not finish its script\n" + result.report() +
                         (f"\n--- server log:\n{server.log_text()}" if server else ""))


def intro():
    """Script lines that skip the poem and wait for the link: the login panel is usable after.

    The waiting prompt goes away for good once the link is up (the login prompt it brings up
    may already have closed again on a slow machine, so that one is no sign to wait for).
    """
    return ("key F\n"
            "wait 2.5\n"
            "active SignIn/IntroPanel no\n"
            "waitinactive SignIn/AnimPrompt 10\n")


def quiet():
    """Script lines that let the login prompt close before the next request.

    Every showing of the prompt hides it 2.5 s later, also when a newer text is showing by then;
    a reply that lands in the very frame an older showing ends would be hidden before a waitfor
    could see it. So a request that waits for its reply goes out only once the prompt is closed.
    """
    return "wait 2.6\nactive SignIn/LoginPrompt no\n"


def register(account, password):
    """Types both fields (empty before) and registers; the fields keep what was typed."""
    return quiet() + (f"type SignIn/LoginPanel/Account {account}\n"
                      f"type SignIn/LoginPanel/Password {password}\n"
                      "click SignIn/LoginPanel/RegisterButton\n"
                      "waitfor SignIn/LoginPrompt 账号注册成功 15\n")


def login(account=None, password=None):
    """Types what is given into the (empty) fields and logs in; the area list follows."""
    lines = quiet()
    if account is not None:
        lines += f"type SignIn/LoginPanel/Account {account}\n"
    if password is not None:
        lines += f"type SignIn/LoginPanel/Password {password}\n"
    return lines + ("click SignIn/LoginPanel/LoginButton\n"
                    "waitfor SignIn/LoginPrompt 登录成功 15\n"
                    "active SignIn/RoomList yes\n")


def set_nickname(nickname):
    """On the character panel of an account without a nickname."""
    return quiet() + (f"type SignIn/PlayerList/NicknameInput {nickname}\n"
                      "click SignIn/PlayerList/ConfirmNicknameButton\n"
                      "waitfor SignIn/LoginPrompt 设置昵称成功 15\n")


def enter_world(nickname=None):
    """From the area list into the world: the first area, the nickname if one is given (the
    account has none yet), join, and the welcome panel closed."""
    lines = ("click SignIn/RoomList/TianDiHuiButton\n"
             "click SignIn/RoomList/ConfirmAreaButton\n")
    if nickname is not None:
        lines += set_nickname(nickname)
    return lines + ("click SignIn/PlayerList/JoinGameButton\n"
                    "waitactive HUD/Announcement/Confirm 10\n"
                    "click HUD/Announcement/Confirm\n")


def clear_field(path, length):
    """Script lines that empty an input field holding at most `length` characters."""
    return f"type {path} \n" + "key Backspace\n" * length


class RecordingProxy:
    """A loopback TCP relay between clients and the game server that keeps a copy of every byte
    the clients send, so a test can tell what reached the server."""

    def __init__(self, target_port):
        self.target = ("127.0.0.1", target_port)
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen()
        self.port = self.listener.getsockname()[1]
        self.sent = bytearray()
        self.lock = threading.Lock()
        self.sockets = []
        self.threads = []
        self.closed = False

    def __enter__(self):
        t = threading.Thread(target=self._accept, daemon=True)
        t.start()
        self.threads.append(t)
        return self

    def _accept(self):
        while not self.closed:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            upstream = socket.create_connection(self.target)
            with self.lock:
                self.sockets += [client, upstream]
            for src, dst, keep in ((client, upstream, True), (upstream, client, False)):
                t = threading.Thread(target=self._pump, args=(src, dst, keep), daemon=True)
                t.start()
                self.threads.append(t)

    def _pump(self, src, dst, keep):
        while True:
            try:
                data = src.recv(65536)
            except OSError:
                data = b""
            if not data:
                for s in (src, dst):
                    try:
                        s.shutdown(socket.SHUT_RDWR)
                    except OSError:
                        pass
                return
            if keep:
                with self.lock:
                    self.sent += data
            try:
                dst.sendall(data)
            except OSError:
                return

    def client_bytes(self):
        with self.lock:
            return bytes(self.sent)

    def __exit__(self, *exc):
        self.closed = True
        self.listener.close()
        with self.lock:
            for s in self.sockets:
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                s.close()
        for t in self.threads:
            t.join(timeout=2)
        return False


MAPS_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "maps")


class TiledMap:
    """Objects of a map file in world units (1 unit = 32 px, y up), converted as the maps'
    README says: points and rectangle centres, and rectangles as (left, right, bottom, top)."""

    def __init__(self, key):
        with open(os.path.join(MAPS_DIR, f"{key}.tmj"), encoding="utf-8") as f:
            data = json.load(f)
        props = {p["name"]: p["value"] for p in data.get("properties", [])}
        self.name = props["name"]
        self.origin = (props["worldX"], props["worldY"])
        self.layers = {layer["name"]: layer.get("objects", []) for layer in data["layers"]}

    def _object(self, layer, name):
        return next(o for o in self.layers[layer] if o["name"] == name)

    def _rect(self, o):
        left = self.origin[0] + o["x"] / 32
        top = self.origin[1] - o["y"] / 32
        return (left, left + o["width"] / 32, top - o["height"] / 32, top)

    def point(self, layer, name):
        left, right, bottom, top = self._rect(self._object(layer, name))
        return ((left + right) / 2, (bottom + top) / 2)

    def rect(self, layer, name):
        return self._rect(self._object(layer, name))

    def solids(self):
        return [self._rect(o) for o in self.layers["碰撞"]]


def main(*extra):
    """Runs the calling script's tests. The command line holds `--bin FOLDER` (the build's
    quendrith and quendrith-server) and the script's own options, each given as (flag, help);
    their values land in `options`, the rest of the command line goes to unittest."""
    global options
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="folder holding quendrith and quendrith-server")
    for flag, help_text in extra:
        parser.add_argument(flag, help=help_text)
    options, rest = parser.parse_known_args()
    ServerTestCase.binaries = options.bin
    unittest.main(module="__main__", argv=[sys.argv[0], "-v", *rest])
