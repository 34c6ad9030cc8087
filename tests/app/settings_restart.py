#!/usr/bin/env python3
"""The settings outlive the run: the UI scale chosen on the sign-in screen and the moving mode
chosen in the world hold at the next start (the sign-in's panel is drawn larger, the world
starts with the joystick), and a damaged preference file starts the game on the defaults with
a log line. Headless clients on the fixed clock, one data folder for the runs of a case."""
import argparse
import json
import os
import socket
import subprocess
import sys
import tempfile

SIGN_IN = "key F\nwait 2.5\nactive SignIn/IntroPanel no\n"


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def run(binary, script, data, *extra):
    path = os.path.join(data, "..", "script.txt")
    with open(path, "w", encoding="utf-8") as f:
        f.write(script)
    env = dict(os.environ, QUENDRITH_DATA_DIR=data, QUENDRITH_SERVER=f"127.0.0.1:{closed_port()}")
    return subprocess.run([binary, "--headless", "--fixed-step", "--script", path, *extra],
                          env=env, capture_output=True, text=True, timeout=60)


def lines_and_dumps(out):
    """The printed lines and the dumped objects, in order."""
    lines, dumps, i = [], [], 0
    decoder = json.JSONDecoder()
    while i < len(out):
        if out[i] == "{":
            doc, i = decoder.raw_decode(out, i)
            dumps.append(doc)
        else:
            end = out.find("\n", i)
            end = len(out) if end < 0 else end
            if out[i:end]:
                lines.append(out[i:end])
            i = end
        i += 1
    return lines, dumps


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    binary = os.path.join(ap.parse_args().bin, "quendrith")
    failures = []

    with tempfile.TemporaryDirectory() as work:
        # The UI scale, from the sign-in's settings button.
        data = os.path.join(work, "scale")
        os.makedirs(data)
        first = run(binary, SIGN_IN + "dump SignIn/LoginPanel\n"
                    "click SignIn/SettingsButton\n"
                    "click SignIn/Settings/ScaleUp\n"
                    "click SignIn/Settings/ScaleUp\n"
                    "print SignIn/Settings/ScaleValue\n"
                    "click SignIn/Settings/Close\n", data)
        second = run(binary, SIGN_IN + "dump SignIn/LoginPanel\n"
                     "click SignIn/SettingsButton\n"
                     "print SignIn/Settings/ScaleValue\n", data)
        if first.returncode or second.returncode:
            failures.append(f"scale: runs failed: {first.stderr[-300:]} {second.stderr[-300:]}")
        else:
            (l1, d1), (l2, d2) = lines_and_dumps(first.stdout), lines_and_dumps(second.stdout)
            width1, width2 = d1[0]["screenRect"][2], d2[0]["screenRect"][2]
            if l1 != ["120%"] or l2 != ["120%"]:
                failures.append(f"scale: the settings read {l1} then {l2}")
            if abs(width2 / width1 - 1.2) > 0.01:
                failures.append(f"scale: the panel is {width1} px, then {width2} px wide")

        # The moving mode, from the world's settings.
        data = os.path.join(work, "mode")
        os.makedirs(data)
        first = run(binary, "click HUD/Announcement/Confirm\nkey M\n"
                    "click HUD/SystemMenu/SettingsButton\n"
                    "click HUD/Settings/MovingModeButton\n"
                    "print HUD/Settings/MovingModeButton\n"
                    "active HUD/MovingCircle yes\n", data, "--scene", "1")
        second = run(binary, "frames 2\nactive HUD/MovingCircle yes\n"
                     "active HUD/MovingButton no\n", data, "--scene", "1")
        if first.returncode or second.returncode:
            failures.append(f"mode: runs failed: {first.stderr[-400:]} {second.stderr[-400:]}")
        elif first.stdout.split() != ["摇杆"]:
            failures.append(f"mode: the button reads {first.stdout!r}")
        elif "移动方式切换为摇杆" in second.stdout + second.stderr:
            failures.append("mode: the restart announced the switch again")

        # A damaged preference file.
        data = os.path.join(work, "damaged")
        os.makedirs(data)
        with open(os.path.join(data, "prefs.json"), "wb") as f:
            f.write(b'{"settings.uiScale": 1.4, \x00\xff')
        r = run(binary, SIGN_IN + "click SignIn/SettingsButton\n"
                "print SignIn/Settings/ScaleValue\n", data)
        if r.returncode != 0:
            failures.append(f"damaged: the game did not run: {r.stderr[-300:]}")
        elif r.stdout.split() != ["100%"] or "preference file is unreadable" not in r.stderr:
            failures.append(f"damaged: {r.stdout!r}, log {r.stderr[-300:]!r}")

    for f in failures:
        print("FAIL:", f)
    print(f"{3 - len({f.split(':', 1)[0] for f in failures})} of 3 cases passed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
