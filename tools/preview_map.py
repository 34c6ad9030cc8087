#!/usr/bin/env python3
"""Renders a Tiled map of Quendrith (.tmj) to a PNG for looking at it.

    python3 tools/preview_map.py assets/maps/town.tmj /tmp/town.png [--clean] [--scale S]
            [--crop X,Y,W,H]   (crop in tiles)

Draws the tile layers, the object pictures in the order the game draws them,
the NPC and monster figures at their spots, and (unless --clean) the
collision boxes (red), see-through triggers (yellow), exits (blue), NPC
triggers (green), monster routes (orange) and named markers.
"""
import argparse
import json
import os
import subprocess

from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = os.path.join(ROOT, "assets")


def find_font(size):
    try:
        path = subprocess.run(["fc-match", "-f", "%{file}", "Noto Sans CJK SC"], capture_output=True,
                              text=True, check=False).stdout.strip()
        if path:
            return ImageFont.truetype(path, size, index=2 if path.endswith(".ttc") and "NotoSansCJK" in path else 0)
    except (OSError, FileNotFoundError):
        pass
    return ImageFont.load_default()


def props(o):
    return {p["name"]: p["value"] for p in o.get("properties", [])}


def load_tilesets(tmj, map_dir):
    """gid -> image (tile from the sheet, or a whole object picture)."""
    tiles = {}
    for ts in tmj["tilesets"]:
        first = ts["firstgid"]
        if "image" in ts:
            sheet = Image.open(os.path.normpath(os.path.join(map_dir, ts["image"]))).convert("RGBA")
            tw, th, cols = ts["tilewidth"], ts["tileheight"], ts["columns"]
            for i in range(ts["tilecount"]):
                x, y = (i % cols) * tw, (i // cols) * th
                tiles[first + i] = sheet.crop((x, y, x + tw, y + th))
        for t in ts.get("tiles", []):
            if "image" in t:
                tiles[first + t["id"]] = Image.open(os.path.normpath(os.path.join(map_dir, t["image"]))).convert("RGBA")
    return tiles


def first_frame(rel):
    cat = json.load(open(os.path.join(ASSETS, "sprites", "catalog.json"), encoding="utf-8"))
    key = rel[len("sprites/"):]
    info = cat[key]
    fw, fh = info["frame"]
    img = Image.open(os.path.join(ASSETS, rel)).convert("RGBA")
    return img.crop((0, 0, fw, fh)), info["anchor"]


def render(path, clean=False):
    tmj = json.load(open(path, encoding="utf-8"))
    map_dir = os.path.dirname(os.path.abspath(path))
    T = tmj["tilewidth"]
    W, H = tmj["width"] * T, tmj["height"] * T
    tiles = load_tilesets(tmj, map_dir)
    img = Image.new("RGBA", (W, H), (0, 0, 0, 255))
    layers = {l["name"]: l for l in tmj["layers"]}
    for name in ("地面", "地面细节"):
        lay = layers[name]
        for i, gid in enumerate(lay["data"]):
            if gid:
                img.alpha_composite(tiles[gid], ((i % lay["width"]) * T, (i // lay["width"]) * T))
    # pictures and figures, sorted by their foot line like the game's draw order
    drawables = []
    for name in ("装饰", "建筑", "树木"):
        for o in layers[name]["objects"]:
            pr = props(o)
            drawables.append((0 if name == "装饰" else 1, pr.get("order", o["y"]), tiles[o["gid"]],
                              (int(o["x"]), int(o["y"] - o["height"]))))
    figures = []
    for o in layers["NPC"]["objects"]:
        if o["type"] == "npc":
            figures.append((o, props(o)["sprite"]))
    for o in layers["怪物"]["objects"]:
        if o["type"] == "monster_home":
            figures.append((o, props(o)["sprite"]))
    for o in layers["宝箱"]["objects"]:
        chest = Image.open(os.path.join(ASSETS, "sprites", "props", "chest.png")).convert("RGBA")
        drawables.append((1, o["y"], chest, (int(o["x"] - 16), int(o["y"] - 24))))
    for o, rel in figures:
        fr, (ax, ay) = first_frame(rel)
        drawables.append((1, o["y"], fr, (int(o["x"] - ax), int(o["y"] - ay))))
    for _, _, pic, pos in sorted(drawables, key=lambda d: (d[0], d[1])):
        img.alpha_composite(pic, pos)
    if clean:
        return img, tmj
    over = Image.new("RGBA", img.size, (0, 0, 0, 0))
    d = ImageDraw.Draw(over)
    font = find_font(14)
    for o in layers["碰撞"]["objects"]:
        d.rectangle((o["x"], o["y"], o["x"] + o["width"] - 1, o["y"] + o["height"] - 1), fill=(255, 40, 40, 70),
                    outline=(255, 60, 60, 200))
    for o in layers["透视触发"]["objects"]:
        d.rectangle((o["x"], o["y"], o["x"] + o["width"] - 1, o["y"] + o["height"] - 1), outline=(255, 230, 60, 160))
    for o in layers["出口"]["objects"]:
        d.rectangle((o["x"], o["y"], o["x"] + o["width"] - 1, o["y"] + o["height"] - 1), fill=(60, 120, 255, 110),
                    outline=(120, 170, 255, 255), width=2)
        d.text((o["x"] + 4, o["y"] + 4), "→" + props(o)["target_name"], font=font, fill=(255, 255, 255, 255),
               stroke_width=2, stroke_fill=(0, 0, 60, 255))
    for o in layers["NPC"]["objects"]:
        if o["type"] == "npc_trigger":
            d.rectangle((o["x"], o["y"], o["x"] + o["width"] - 1, o["y"] + o["height"] - 1),
                        outline=(80, 255, 120, 220), width=2)
    routes = {}
    for o in layers["怪物"]["objects"]:
        routes.setdefault(props(o)["route"], {})[o["type"]] = (o["x"], o["y"])
    for r in routes.values():
        pts = [r["monster_home"], r["monster_stop1"], r["monster_stop2"], r["monster_home"]]
        d.line(pts, fill=(255, 150, 40, 230), width=2)
        for p in pts[:3]:
            d.ellipse((p[0] - 4, p[1] - 4, p[0] + 4, p[1] + 4), fill=(255, 150, 40, 255))
    for o in layers["地点"]["objects"]:
        if o.get("point"):
            x, y = o["x"], o["y"]
            d.ellipse((x - 5, y - 5, x + 5, y + 5), fill=(255, 255, 255, 255), outline=(0, 0, 0, 255))
            d.text((x + 7, y - 8), o["name"], font=font, fill=(255, 255, 255, 255), stroke_width=2,
                   stroke_fill=(0, 0, 0, 255))
        else:
            d.rectangle((o["x"], o["y"], o["x"] + o["width"] - 1, o["y"] + o["height"] - 1),
                        fill=(200, 80, 255, 110), outline=(220, 120, 255, 255), width=2)
            d.text((o["x"] + 2, o["y"] + 2), o["name"], font=font, fill=(255, 255, 255, 255), stroke_width=2,
                   stroke_fill=(0, 0, 0, 255))
    img.alpha_composite(over)
    return img, tmj


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("map")
    ap.add_argument("out")
    ap.add_argument("--clean", action="store_true", help="no overlays")
    ap.add_argument("--scale", type=float, default=1.0)
    ap.add_argument("--crop", help="X,Y,W,H in tiles")
    a = ap.parse_args()
    img, tmj = render(a.map, a.clean)
    if a.crop:
        x, y, w, h = (float(v) * tmj["tilewidth"] for v in a.crop.split(","))
        img = img.crop((int(x), int(y), int(x + w), int(y + h)))
    if a.scale != 1.0:
        img = img.resize((int(img.width * a.scale), int(img.height * a.scale)),
                         Image.NEAREST if a.scale > 1 else Image.LANCZOS)
    img.convert("RGB").save(a.out)
    print(a.out, img.size)


if __name__ == "__main__":
    main()
