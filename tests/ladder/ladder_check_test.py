#!/usr/bin/env python3
"""scripts/ladder-check on small trees: an include down the ladder passes; one up it, one to
the library's own rung and a folder without a rung fail, each named with its file and line."""
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "ladder-check"

LADDER = """# rung library sources
0 low   low/
1 mid   mid/ shared/mid_part
1 side  side/
2 high  high/
"""


def run(files):
    with tempfile.TemporaryDirectory() as d:
        root = pathlib.Path(d)
        (root / "cmake").mkdir()
        (root / "cmake" / "ladder.txt").write_text(LADDER, encoding="utf-8")
        for path, text in files.items():
            f = root / "src" / path
            f.parent.mkdir(parents=True, exist_ok=True)
            f.write_text(text, encoding="utf-8")
        r = subprocess.run([sys.executable, str(CHECK), "--root", str(root)],
                           capture_output=True, text=True)
        return r.returncode, r.stdout.splitlines()


def main():
    failures = []

    def expect(what, got, want):
        if got != want:
            failures.append(f"{what}: got {got!r}, want {want!r}")

    base = {"low/a.hpp": "#pragma once\n", "mid/b.hpp": '#include "low/a.hpp"\n',
            "shared/mid_part.hpp": '#include "low/a.hpp"\n', "side/c.hpp": "#pragma once\n",
            "high/d.cpp": '#include "mid/b.hpp"\n#include "side/c.hpp"\n#include <vector>\n'}
    expect("down the ladder", run(base)[0], 0)

    code, lines = run(dict(base, **{
        "low/up.cpp": '#include "low/a.hpp"\n#include "high/d.cpp"\n',
        "mid/across.cpp": '#include "side/c.hpp"\n',
        "side/claimed.cpp": '#include "shared/mid_part.hpp"\n',
        "loose/e.hpp": "#pragma once\n"}))
    expect("faults", code, 1)
    expect("lines", lines, [
        "src/low/up.cpp:2: low (rung 0) includes high/d.cpp of high, on a higher rung (rung 2)",
        "src/mid/across.cpp:1: mid (rung 1) includes side/c.hpp of side, on its own rung (rung 1)",
        "src/side/claimed.cpp:1: side (rung 1) includes shared/mid_part.hpp of mid, on its own "
        "rung (rung 1)",
        "src/loose/: no library of cmake/ladder.txt claims it"])

    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
