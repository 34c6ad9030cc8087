"""Where the pictures go, and the catalogue of every placed image (assets/sprites/catalog.json)."""

import json
import os


ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "assets", "sprites")


def save(img, rel):
    path = os.path.join(OUT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path, optimize=True)
    return path


CATALOG = {}


def register(rel, img, kind, collision=None, trigger=None, **extra):
    """Saves an object image and notes its collision footprint and see-through
    trigger (image pixels, origin top-left) for the map maker."""
    save(img, rel)
    e = {"kind": kind, "size": [img.width, img.height]}
    if collision:
        e["collision"] = [int(v) for v in collision]
    if trigger:
        e["trigger"] = [int(v) for v in trigger]
    e.update(extra)
    CATALOG[rel] = e


def write_catalog():
    with open(os.path.join(OUT, "catalog.json"), "w", encoding="utf-8") as f:
        json.dump(CATALOG, f, ensure_ascii=False, indent=1, sort_keys=True)
        f.write("\n")
