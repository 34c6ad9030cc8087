#!/usr/bin/env python3
"""Draws every picture of Quendrith: tiles, buildings, trees, figures, UI, the battle and the
sign-in illustration, into assets/sprites/, with the catalogue assets/sprites/catalog.json.

The drawing lives in the package tools/art/, one module a kind of picture.
Run from anywhere:  python3 tools/make_art.py   (needs Pillow, Debian's python3-pil)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from art.build import main  # noqa: E402

if __name__ == "__main__":
    main()
