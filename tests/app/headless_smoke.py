#!/usr/bin/env python3
"""Runs the client headless under small scripts: the sign-in screen is dumped and
photographed, and steps that cannot run stop the run with the script line and status 2."""
import argparse
import json
import os
import socket
import subprocess
import sys
import tempfile


def closed_port():
    # A port nobody listens on: the client keeps waiting for the server, as it should.
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def run(binary, script, workdir, *extra, env=None):
    path = os.path.join(workdir, "script.txt")
    with open(path, "w", encoding="utf-8") as f:
        f.write(script)
    env = dict(os.environ, **(env or {}))
    env["QUENDRITH_DATA_DIR"] = os.path.join(workdir, "data")
    env["QUENDRITH_SERVER"] = f"127.0.0.1:{closed_port()}"
    return subprocess.run([binary, "--headless", "--script", path, *extra], env=env,
                          capture_output=True, text=True, timeout=60)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    binary = os.path.join(ap.parse_args().bin, "quendrith")
    failures = []

    with tempfile.TemporaryDirectory() as work:
        shot = os.path.join(work, "login.png")
        r = run(binary, f"""active SignIn/IntroPanel yes
key F
wait 2.5
active SignIn/IntroPanel no
expect SignIn/LoginPanel/Header 登录江湖
type SignIn/LoginPanel/Account 侠客<b>行
type SignIn/LoginPanel/Password 秘密pw12
print SignIn/LoginPanel/Account
dump SignIn/LoginPanel
screenshot {shot}
""", work, "--fixed-step", "--size", "960x540")
        if r.returncode != 0:
            failures.append(f"smoke script failed ({r.returncode}): {r.stderr}")
        else:
            lines = r.stdout.split("\n", 1)
            if lines[0] != "侠客<b>行":
                failures.append(f"typed text came back as {lines[0]!r}")
            dump = json.loads(lines[1])
            names = [c["name"] for c in dump.get("children", [])]
            if dump.get("name") != "LoginPanel" or "Account" not in names:
                failures.append(f"dump lacks the login panel's fields: {names}")
            # The password field shows its mask, in the field and in its text child alike.
            password = next((c for c in dump.get("children", []) if c["name"] == "Password"), {})
            if "秘密" in lines[1] or "pw12" in lines[1]:
                failures.append("dump: the typed password shows in the dump")
            if password.get("text") != "******" or password.get("masked") is not True:
                failures.append(f"dump: the password field reads {password.get('text')!r}")
            with open(shot, "rb") as f:
                png = f.read()
            if png[:8] != b"\x89PNG\r\n\x1a\n" or len(png) < 20000:
                failures.append(f"screenshot is not a picture of the screen ({len(png)} bytes)")

        # Escape opens the exit panel; cancel closes it; confirm quits, ending the run cleanly,
        # and steps left after the quit are reported.
        r = run(binary, """key Escape
active SignIn/ExitPanel yes
click SignIn/ExitPanel/Box/ExitCancel
active SignIn/ExitPanel no
key Escape
click SignIn/ExitPanel/Box/ExitConfirm
""", work, "--fixed-step")
        if r.returncode != 0:
            failures.append(f"exit: quitting failed ({r.returncode}): {r.stderr[-300:]}")
        r = run(binary, "key Escape\nclick SignIn/ExitPanel/Box/ExitConfirm\nframes 5\n", work,
                "--fixed-step")
        if r.returncode != 2 or "quit before the script ended" not in r.stderr:
            failures.append(f"exit early: status {r.returncode}, stderr {r.stderr[-300:]!r}")

        for script, want in [
            ("frames 2\nexpect SignIn/LoginPanel/Header 不对\n", "script line 2: "),
            ("click SignIn/NoSuchPanel\n", "script line 1: no object at 'SignIn/NoSuchPanel'"),
            ("click SignIn/RoomList/ConfirmAreaButton\n", "is not active"),
            ("wait 1\njump\n", "script line 2: unknown step 'jump'"),
        ]:
            r = run(binary, script, work, "--fixed-step")
            if r.returncode != 2 or want not in r.stderr:
                failures.append(f"{script!r}: status {r.returncode}, stderr {r.stderr[-300:]!r}")

        # A shipped map that does not load stops the client with its reason, not an empty
        # world: the content folder is the real one with a broken town map.
        assets = os.path.join(work, "assets")
        real = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
        os.makedirs(os.path.join(assets, "maps"))
        for entry in os.listdir(real):
            if entry != "maps":
                os.symlink(os.path.join(os.path.abspath(real), entry), os.path.join(assets, entry))
        for entry in os.listdir(os.path.join(real, "maps")):
            os.symlink(os.path.abspath(os.path.join(real, "maps", entry)),
                       os.path.join(assets, "maps", entry))
        os.remove(os.path.join(assets, "maps", "town.tmj"))
        with open(os.path.join(assets, "maps", "town.tmj"), "w", encoding="utf-8") as f:
            f.write('{"orientation": "orthogonal", "width": 1e30, "height": 40}')
        r = run(binary, "frames 2\n", work, "--fixed-step", "--scene", "1",
                env={"QUENDRITH_ASSETS_DIR": assets})
        if (r.returncode != 1 or "[error] map town not loaded: bad map size" not in r.stderr
                or "quendrith: the world cannot be built: map town not loaded" not in r.stderr):
            failures.append(f"broken map: status {r.returncode}, stderr {r.stderr[-300:]!r}")

    for f in failures:
        print("FAIL:", f)
    cases = 9
    failed = len({f.split(":", 1)[0] for f in failures})
    print(f"{cases - failed} passed, {failed} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
