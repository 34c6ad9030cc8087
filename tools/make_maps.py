#!/usr/bin/env python3
"""Builds the maps of Quendrith as Tiled JSON (.tmj) under assets/maps/.

The four maps (town, two fields, dungeon) are laid out by hand in code below;
random touches (tree scatter, flowers) come from fixed seeds, so every run
writes the same files. Run after tools/make_art.py, which writes the sprite
catalogue read here:  python3 tools/make_maps.py
The conventions of the files are described in assets/maps/README.md.
"""
import json
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from art import layout, noise  # noqa: E402  (tile layout and terrain codes)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "assets", "maps")
T = layout.TILE
G, D, S, W, C, PV = layout.GRASS, layout.DIRT, layout.SAND, layout.WATER, layout.COBBLE, layout.PAVE
TILE_IDS, _ = layout.TILESET
SHEET_ROWS = layout.TILESET[1]
CATALOG = json.load(open(os.path.join(ROOT, "assets", "sprites", "catalog.json"), encoding="utf-8"))

# Camera view the bounds are made for: 11.25 tiles high (16:9 at 96 px per
# tile); the horizontal margin leaves room for phones up to 25 tiles wide.
CAM_HALF_W = 12.5
CAM_HALF_H = 6.0

PAIR_OF = {}
for _a, _b in layout.PAIRS:
    PAIR_OF[frozenset((_a, _b))] = (_a, _b)
PRIORITY = {G: 0, D: 1, S: 2, C: 3, PV: 4, W: 5}

# Image-collection tileset of every placeable object picture.
OBJ_SPRITES = sorted(k for k, v in CATALOG.items() if v["kind"] in ("house", "tree", "decor"))
OBJ_FIRSTGID = 1 + layout.SHEET_COLS * SHEET_ROWS


def prop(name, value, typ=None):
    if typ is None:
        typ = {bool: "bool", int: "int", float: "float", str: "string"}[type(value)]
    return {"name": name, "type": typ, "value": value}


class Map:
    def __init__(self, key, name, w, h, world_x, world_y, seed):
        self.key, self.name, self.w, self.h = key, name, w, h
        self.world_x, self.world_y = world_x, world_y
        self.rnd = random.Random(seed)
        self.corner = [[G] * (w + 1) for _ in range(h + 1)]
        self.detail = [[None] * w for _ in range(h)]
        self.cells = None                      # dungeon: True where a wall stands
        self.layers = {n: [] for n in ("装饰", "建筑", "树木", "透视触发", "碰撞", "地点", "出口", "NPC", "怪物", "宝箱")}
        self.next_id = 1
        self.blocked = [[False] * w for _ in range(h)]
        self.keep_clear = [[False] * w for _ in range(h)]
        self.no_water_collision = []
        self.runes = set()

    # ---- objects --------------------------------------------------------
    def obj(self, layer, name, typ, x, y, w=0.0, h=0.0, point=False, props=None, gid=None):
        o = {"id": self.next_id, "name": name, "type": typ, "x": round(x, 2), "y": round(y, 2),
             "width": round(w, 2), "height": round(h, 2), "rotation": 0, "visible": True}
        if point:
            o["point"] = True
            o["width"] = o["height"] = 0
        if gid is not None:
            o["gid"] = gid
        if props:
            o["properties"] = props
        self.next_id += 1
        self.layers[layer].append(o)
        return o

    def point(self, layer, name, typ, tx, ty, props=None):
        """A marker at tile coordinates (fractions allowed)."""
        return self.obj(layer, name, typ, tx * T, ty * T, point=True, props=props)

    def rect(self, layer, name, typ, x, y, w, h, props=None):
        return self.obj(layer, name, typ, x, y, w, h, props=props)

    def solid(self, name, x, y, w, h):
        return self.rect("碰撞", name, "solid", x, y, w, h)

    def mark(self, grid, x0, y0, x1, y1):
        for ty in range(max(0, int(y0 // T)), min(self.h, int(math.ceil(y1 / T)))):
            for tx in range(max(0, int(x0 // T)), min(self.w, int(math.ceil(x1 / T)))):
                grid[ty][tx] = True

    def place(self, sprite, cx, bottom, name=None, check=True):
        """Places an object picture with its bottom centre at tile coordinates
        (cx, bottom). Returns the object or None if the spot is taken."""
        info = CATALOG[sprite]
        iw, ih = info["size"]
        x = cx * T - iw / 2.0
        y = bottom * T
        foot = [info["collision"]] if "collision" in info else info.get("collisions", [])
        boxes = [(x + c[0], y - ih + c[1], c[2], c[3]) for c in foot]
        if check:
            for bx, by, bw, bh in boxes or [(x + iw * 0.3, y - 8, iw * 0.4, 8)]:
                for ty in range(int(by // T), int(math.ceil((by + bh) / T))):
                    for tx in range(int(bx // T), int(math.ceil((bx + bw) / T))):
                        if not (0 <= tx < self.w and 0 <= ty < self.h):
                            return None
                        if self.blocked[ty][tx] or self.keep_clear[ty][tx]:
                            return None
        kind = info["kind"]
        layer = {"house": "建筑", "tree": "树木", "decor": "装饰"}[kind]
        base = os.path.splitext(os.path.basename(sprite))[0]
        props = [prop("sprite", "sprites/" + sprite, "file"), prop("order", int(round(y)))]
        o = self.obj(layer, name or base, kind, x, y, iw, ih, props=props,
                     gid=OBJ_FIRSTGID + OBJ_SPRITES.index(sprite))
        for bx, by, bw, bh in boxes:
            self.solid(kind if kind != "decor" else base, bx, by, bw, bh)
            self.mark(self.blocked, bx, by, bx + bw, by + bh)
        if kind == "house" and iw > 64:
            # nothing grows in front of or over a building
            self.mark(self.blocked, x - T * 0.5, y - ih, x + iw + T * 0.5, y + T * 1.5)
        if "trigger" in info:
            tr = info["trigger"]
            t = self.rect("透视触发", o["name"] + "_trigger", "see_through", x + tr[0], y - ih + tr[1], tr[2], tr[3],
                          props=[prop("owner", o["id"], "object")])
            o["properties"].append(prop("trigger", t["id"], "object"))
        return o

    def block_water(self):
        for y in range(self.h):
            for x in range(self.w):
                if W in self.cell_terrains(x, y):
                    self.blocked[y][x] = True

    def scatter(self, sprites, area, count, tries=400, spacing=1.0):
        x0, y0, x1, y1 = area
        placed = 0
        for _ in range(tries):
            if placed >= count:
                break
            sp = self.rnd.choice(sprites)
            cx = self.rnd.uniform(x0, x1)
            by = self.rnd.uniform(y0, y1)
            cx = round(cx * 2) / 2.0
            by = round(by)
            if self.place(sp, cx, by):
                placed += 1
                # keep a little air between scattered things
                self.mark(self.blocked, (cx - spacing) * T, (by - 1) * T, (cx + spacing) * T, (by + 0.5) * T)
        return placed

    # ---- terrain on the corner grid ------------------------------------
    def paint(self, terr, pred):
        for cy in range(self.h + 1):
            for cx in range(self.w + 1):
                if pred(cx, cy):
                    self.corner[cy][cx] = terr

    def paint_rect(self, terr, x0, y0, x1, y1):
        self.paint(terr, lambda x, y: x0 <= x <= x1 and y0 <= y <= y1)

    def paint_blob(self, terr, cx, cy, rx, ry, wobble=0.18, seed=0):
        rnd = random.Random(seed)
        ph = [rnd.uniform(0, 6.28) for _ in range(3)]

        def pred(x, y):
            a = math.atan2(y - cy, x - cx)
            r = 1 + wobble * (math.sin(3 * a + ph[0]) * 0.6 + math.sin(5 * a + ph[1]) * 0.3 + math.sin(2 * a + ph[2]) * 0.4)
            return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= r * r
        self.paint(terr, pred)

    def paint_path(self, terr, pts, half, clear=True):
        def dist(px, py):
            best = 1e9
            for (ax, ay), (bx, by) in zip(pts, pts[1:]):
                dx, dy = bx - ax, by - ay
                L = dx * dx + dy * dy
                t = 0 if L == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / L))
                ex, ey = ax + t * dx - px, ay + t * dy - py
                best = min(best, math.hypot(ex, ey))
            return best
        self.paint(terr, lambda x, y: dist(x, y) <= half)
        if clear:
            for ty in range(self.h):
                for tx in range(self.w):
                    if dist(tx + 0.5, ty + 0.5) <= half + 1.0:
                        self.keep_clear[ty][tx] = True

    def clear_rect(self, x0, y0, x1, y1):
        for ty in range(max(0, y0), min(self.h, y1)):
            for tx in range(max(0, x0), min(self.w, x1)):
                self.keep_clear[ty][tx] = True

    def fix_corners(self):
        for _ in range(40):
            changed = False
            for y in range(self.h):
                for x in range(self.w):
                    cs = [(x, y), (x + 1, y), (x + 1, y + 1), (x, y + 1)]
                    vals = {self.corner[cy][cx] for cx, cy in cs}
                    if len(vals) == 1 or (len(vals) == 2 and frozenset(vals) in PAIR_OF):
                        continue
                    others = vals - {G}
                    if G in vals and len(others) == 2 and frozenset(others) in PAIR_OF:
                        frm, to = G, PAIR_OF[frozenset(others)][0]
                    else:
                        frm = min(others, key=lambda t: PRIORITY[t])
                        to = G
                    for cx, cy in cs:
                        if self.corner[cy][cx] == frm:
                            self.corner[cy][cx] = to
                    changed = True
            if not changed:
                return
        raise RuntimeError("terrain of %s does not settle" % self.key)

    def cell_terrains(self, x, y):
        c = self.corner
        return c[y][x], c[y][x + 1], c[y + 1][x + 1], c[y + 1][x]

    def ground_gids(self):
        data = []
        for y in range(self.h):
            for x in range(self.w):
                if self.cells is not None:
                    data.append(self.dungeon_tile(x, y) + 1)
                    continue
                cs = self.cell_terrains(x, y)
                vals = set(cs)
                if len(vals) == 1:
                    terr = cs[0]
                    n = layout.BASE_VARIANTS[terr]
                    h = noise.hash01(x, y, 17 + len(self.key))
                    if terr == G:
                        v = 0 if h < 0.55 else 1 + int((h - 0.55) / 0.45 * (n - 1))
                    else:
                        v = 0 if h < 0.7 else 1 + int((h - 0.7) / 0.3 * (n - 1))
                    data.append(TILE_IDS["%s%d" % (terr, min(v, n - 1))] + 1)
                else:
                    a, b = PAIR_OF[frozenset(vals)]
                    m = sum(1 << i for i, t in enumerate(cs) if t == b)
                    data.append(TILE_IDS["%s%s_%d" % (a, b, m)] + 1)
        return data

    # ---- dungeon cells ---------------------------------------------------
    def wall(self, x, y):
        if not (0 <= x < self.w and 0 <= y < self.h):
            return True
        return self.cells[y][x]

    def dungeon_tile(self, x, y):
        h = noise.hash01(x, y, 91)
        if not self.cells[y][x]:
            if (x, y) in self.runes:
                return TILE_IDS["dfloor_rune"]
            if self.wall(x, y - 1):
                return TILE_IDS["dfloor_shadow%d" % (0 if h < 0.5 else 1)]
            return TILE_IDS["dfloor%d" % (0 if h < 0.5 else 1 + int((h - 0.5) / 0.5 * 3))]
        if not self.wall(x, y + 1):
            if h < 0.16 and x % 4 == 1:
                return TILE_IDS["dface_torch"]
            if h > 0.93:
                return TILE_IDS["dface_banner"]
            if 0.86 < h <= 0.93:
                return TILE_IDS["dface_chain"]
            return TILE_IDS["dface_%d" % int(h * 4 % 4)]

        def open_(nx, ny):
            return not self.wall(nx, ny) or not self.wall(nx, ny + 1)
        m = 0
        if open_(x, y - 1):
            m |= 1
        if open_(x + 1, y):
            m |= 2
        if not self.wall(x, y + 1) or (self.wall(x, y + 1) and not self.wall(x, y + 2)):
            m |= 4
        if open_(x - 1, y):
            m |= 8
        return TILE_IDS["dtop_%d" % m]

    # ---- collision of water and dungeon walls ---------------------------
    def water_grid(self):
        """Half-tile grid: True where the water covers the quarter."""
        g = [[False] * (self.w * 2) for _ in range(self.h * 2)]
        for y in range(self.h):
            for x in range(self.w):
                cs = self.cell_terrains(x, y)
                wv = [1 if t == W else 0 for t in cs]
                if not any(wv):
                    continue
                for qy in range(2):
                    for qx in range(2):
                        u = 0.25 + 0.5 * qx
                        v = 0.25 + 0.5 * qy
                        f = (wv[0] * (1 - u) + wv[1] * u) * (1 - v) + (wv[3] * (1 - u) + wv[2] * u) * v
                        g[y * 2 + qy][x * 2 + qx] = f > 0.45
        for bx, by, bw, bh in self.no_water_collision:
            for qy in range(int(by // 16), int(math.ceil((by + bh) / 16))):
                for qx in range(int(bx // 16), int(math.ceil((bx + bw) / 16))):
                    if 0 <= qy < self.h * 2 and 0 <= qx < self.w * 2:
                        g[qy][qx] = False
        return g

    def merge_rects(self, grid, cell, name):
        rows, cols = len(grid), len(grid[0])
        used = [[False] * cols for _ in range(rows)]
        for y in range(rows):
            for x in range(cols):
                if not grid[y][x] or used[y][x]:
                    continue
                x1 = x
                while x1 + 1 < cols and grid[y][x1 + 1] and not used[y][x1 + 1]:
                    x1 += 1
                y1 = y
                while y1 + 1 < rows and all(grid[y1 + 1][k] and not used[y1 + 1][k] for k in range(x, x1 + 1)):
                    y1 += 1
                for yy in range(y, y1 + 1):
                    for xx in range(x, x1 + 1):
                        used[yy][xx] = True
                self.solid(name, x * cell, y * cell, (x1 - x + 1) * cell, (y1 - y + 1) * cell)

    # ---- common map furniture -------------------------------------------
    def borders(self):
        """Solid rim one tile wide all round the map."""
        W_, H_ = self.w * T, self.h * T
        self.solid("border", 0, 0, W_, T)
        self.solid("border", 0, H_ - T, W_, T)
        self.solid("border", 0, T, T, H_ - 2 * T)
        self.solid("border", W_ - T, T, T, H_ - 2 * T)

    def camera(self, prefix=""):
        """Camera bounds of the whole map: largest and smallest camera centre."""
        mx = (self.w - CAM_HALF_W, CAM_HALF_H)
        mn = (CAM_HALF_W, self.h - CAM_HALF_H)
        self.point("地点", prefix + "camera_max", "camera_max", *mx)
        self.point("地点", prefix + "camera_min", "camera_min", *mn)

    def arrival(self, name, tx, ty):
        self.point("地点", name, "arrival", tx, ty, props=[prop("group", self.name)])

    def exit(self, name, tx0, ty0, tw, th, target, arrival):
        self.rect("出口", name, "exit", tx0 * T, ty0 * T, tw * T, th * T, props=[
            prop("target_map", target.key),
            prop("target_name", target.name),
            prop("target_arrival", arrival),
            prop("target_camera_max", "camera_max"),
            prop("target_camera_min", "camera_min"),
            prop("target_revive", arrival),
        ])

    def npc(self, name, role, tx, ty):
        trig = self.rect("NPC", name + "_trigger", "npc_trigger", (tx - 1.5) * T, (ty - 1.75) * T, 3 * T, 3 * T)
        self.point("NPC", name, "npc", tx, ty, props=[
            prop("role", role), prop("sprite", "sprites/npcs/%s.png" % name, "file"),
            prop("face", "sprites/faces/%s.png" % name, "file"), prop("facing", "down"),
            prop("trigger", trig["id"], "object")])
        trig["properties"] = [prop("owner", self.layers["NPC"][-1]["id"], "object")]
        self.solid("npc", (tx - 0.4) * T, (ty - 0.4) * T, 0.8 * T, 0.5 * T)
        self.mark(self.blocked, (tx - 1) * T, (ty - 1) * T, (tx + 1) * T, (ty + 1) * T)

    def route(self, n, monster, home, p1, p2, speed=0.02):
        sprite = "sprites/monsters/%s.png" % monster
        base = [prop("route", n), prop("monster", monster)]
        self.point("怪物", "route%d_home" % n, "monster_home", *home,
                   props=base + [prop("sprite", sprite, "file"), prop("speed", speed)])
        self.point("怪物", "route%d_stop1" % n, "monster_stop1", *p1, props=list(base))
        self.point("怪物", "route%d_stop2" % n, "monster_stop2", *p2, props=list(base))

    def chest(self, name, tx, ty):
        self.point("宝箱", name, "chest", tx, ty)
        self.mark(self.blocked, (tx - 0.5) * T, (ty - 0.5) * T, (tx + 0.5) * T, (ty + 0.5) * T)

    # ---- ground details ---------------------------------------------------
    def sprinkle(self):
        for y in range(self.h):
            for x in range(self.w):
                if self.cells is not None:
                    if self.cells[y][x]:
                        continue
                    h = noise.hash01(x, y, 301)
                    pick = None
                    if h < 0.025:
                        pick = "dun_crack"
                    elif h < 0.05:
                        pick = "dun_moss"
                    elif h < 0.065:
                        pick = "dun_rubble"
                    elif h < 0.072:
                        pick = "bones"
                    elif h < 0.076:
                        pick = "skull"
                    if pick and self.detail[y][x] is None:
                        self.detail[y][x] = pick
                    continue
                cs = self.cell_terrains(x, y)
                vals = set(cs)
                h = noise.hash01(x, y, 203 + len(self.key))
                h2 = noise.hash01(x, y, 207)
                pick = None
                if vals == {G}:
                    near_w = any(W in self.cell_terrains(xx, yy)
                                 for xx in range(max(0, x - 1), min(self.w, x + 2))
                                 for yy in range(max(0, y - 1), min(self.h, y + 2)))
                    if near_w and h < 0.35:
                        pick = "reeds" if h2 < 0.6 else "tuft_tall"
                    elif h < 0.05:
                        pick = ["flower_red", "flower_white", "flower_yellow", "flower_blue", "flower_pink"][int(h2 * 5)]
                    elif h < 0.065:
                        pick = "flower_patch"
                    elif h < 0.12:
                        pick = "tuft" if h2 < 0.6 else "tuft_tall"
                    elif h < 0.14:
                        pick = "clover"
                    elif h < 0.155:
                        pick = "pebbles"
                    elif h < 0.165:
                        pick = "mushrooms" if h2 < 0.5 else "fern"
                    elif h < 0.18:
                        pick = "grass_dark"
                    elif h < 0.185:
                        pick = "herb"
                elif vals == {W}:
                    if h < 0.05:
                        pick = "lily" if h2 < 0.7 else "lily_flower"
                elif vals == {S}:
                    if h < 0.05:
                        pick = "sand_shell"
                    elif h < 0.12:
                        pick = "sand_ripple"
                elif vals == {PV}:
                    if h < 0.04:
                        pick = "crack" if h2 < 0.5 else "crack2"
                    elif h < 0.07:
                        pick = "moss_pave"
                elif vals == {D}:
                    if h < 0.06:
                        pick = "pebbles"
                    elif h < 0.09:
                        pick = "leaves"
                elif vals == {C}:
                    if h < 0.04:
                        pick = "moss_pave"
                if pick and self.detail[y][x] is None:
                    self.detail[y][x] = pick

    # ---- output ----------------------------------------------------------
    def write(self):
        if self.cells is None:
            self.merge_rects(self.water_grid(), 16, "water")
        else:
            self.merge_rects(self.cells, T, "wall")
        ground = self.ground_gids()
        detail = [0 if v is None else TILE_IDS["d_" + v] + 1 for row in self.detail for v in row]
        layers = []
        lid = [1]

        def tile_layer(name, data, props):
            layers.append({"id": lid[0], "name": name, "type": "tilelayer", "x": 0, "y": 0, "width": self.w,
                           "height": self.h, "opacity": 1, "visible": True, "data": data, "properties": props})
            lid[0] += 1

        def obj_layer(name, props):
            objs = sorted(self.layers[name], key=lambda o: (o["y"], o["x"])) if name in ("装饰", "建筑", "树木") \
                else self.layers[name]
            layers.append({"id": lid[0], "name": name, "type": "objectgroup", "draworder": "topdown", "x": 0, "y": 0,
                           "opacity": 1, "visible": True, "objects": objs, "properties": props})
            lid[0] += 1

        tile_layer("地面", ground, [prop("drawLayer", "地面"), prop("order", 0)])
        tile_layer("地面细节", detail, [prop("drawLayer", "地面细节"), prop("order", -100000)])
        for name in ("装饰", "建筑", "树木"):
            obj_layer(name, [prop("drawLayer", "地面细节")])
        for name in ("透视触发", "碰撞", "地点", "出口", "NPC", "怪物", "宝箱"):
            obj_layer(name, [])
        tmj = {
            "type": "map", "version": "1.10", "tiledversion": "1.10.2", "orientation": "orthogonal",
            "renderorder": "right-down", "infinite": False, "compressionlevel": -1,
            "width": self.w, "height": self.h, "tilewidth": T, "tileheight": T,
            "nextlayerid": lid[0], "nextobjectid": self.next_id,
            "properties": [prop("name", self.name), prop("worldX", self.world_x), prop("worldY", self.world_y),
                           prop("pixelsPerUnit", T)],
            "tilesets": [tileset_json(1), objects_json(OBJ_FIRSTGID)],
            "layers": layers,
        }
        os.makedirs(OUT, exist_ok=True)
        write_json(os.path.join(OUT, self.key + ".tmj"), tmj, self.w)
        return tmj


def write_json(path, doc, row=None):
    """Indented JSON, with tile data written one map row per line."""
    text = json.dumps(doc, ensure_ascii=False, indent=1)
    if row:
        out = []
        for part in text.split('"data": [')[1:]:
            body, rest = part.split("]", 1)
            nums = [n.strip() for n in body.split(",")]
            lines = [",".join(nums[i:i + row]) for i in range(0, len(nums), row)]
            out.append('"data": [\n' + ",\n".join(lines) + "]" + rest)
        text = text.split('"data": [')[0] + "".join(out)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text + "\n")


def tileset_json(firstgid):
    cols = layout.SHEET_COLS
    wang = []
    colors = {G: ("草地", "#52814a"), D: ("土路", "#957253"), S: ("沙地", "#dccb95"), W: ("水", "#3c7b97"),
              C: ("石子路", "#8a8c8a"), PV: ("石板", "#bdb4a0")}
    order = [G, D, S, W, C, PV]
    wtiles = []
    for a, b in layout.PAIRS:
        ia, ib = order.index(a) + 1, order.index(b) + 1
        for m in range(16):
            tl, tr, br, bl = [(ib if (m >> i) & 1 else ia) for i in range(4)]
            wtiles.append({"tileid": TILE_IDS["%s%s_%d" % (a, b, m)], "wangid": [0, tr, 0, br, 0, bl, 0, tl]})
    wang.append({"name": "地形", "type": "corner", "tile": -1,
                 "colors": [{"name": colors[t][0], "color": colors[t][1], "probability": 1, "tile": -1}
                            for t in order],
                 "wangtiles": wtiles})
    return {"firstgid": firstgid, "name": "tileset", "image": "../sprites/tiles/tileset.png",
            "imagewidth": cols * T, "imageheight": SHEET_ROWS * T, "tilewidth": T, "tileheight": T,
            "columns": cols, "tilecount": cols * SHEET_ROWS, "margin": 0, "spacing": 0, "wangsets": wang}


def objects_json(firstgid):
    tiles = []
    for i, sp in enumerate(OBJ_SPRITES):
        w, h = CATALOG[sp]["size"]
        tiles.append({"id": i, "image": "../sprites/" + sp, "imagewidth": w, "imageheight": h})
    mw = max(CATALOG[s]["size"][0] for s in OBJ_SPRITES)
    mh = max(CATALOG[s]["size"][1] for s in OBJ_SPRITES)
    return {"firstgid": firstgid, "name": "objects", "columns": 0, "tilewidth": mw, "tileheight": mh,
            "tilecount": len(tiles), "margin": 0, "spacing": 0, "grid": {"orientation": "orthogonal", "width": 1,
                                                                           "height": 1},
            "objectalignment": "bottomleft", "tiles": tiles}


# ==========================================================================
# The maps
# ==========================================================================
PINES = ["trees/pine.png", "trees/pine_b.png"]
BAMBOO = ["trees/bamboo.png", "trees/bamboo_b.png"]
ROUND = ["trees/round.png", "trees/round_b.png"]
EDGE_TREES = PINES + ROUND + BAMBOO


def plant_border(m, sprites, count, band=3):
    for _ in range(count):
        side = m.rnd.randrange(4)
        if side == 0:
            area = (1, 1.5, m.w - 1, band)
        elif side == 1:
            area = (1, m.h - band + 1, m.w - 1, m.h - 0.5)
        elif side == 2:
            area = (0.5, 2, band - 0.5, m.h - 1)
        else:
            area = (m.w - band + 0.5, 2, m.w - 0.5, m.h - 1)
        m.scatter(sprites, area, 1, tries=30, spacing=0.6)


def clear_route(m, pts):
    for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
        n = int(max(abs(bx - ax), abs(by - ay)) * 2) + 1
        for i in range(n + 1):
            x = ax + (bx - ax) * i / n
            y = ay + (by - ay) * i / n
            m.clear_rect(int(x - 1.5), int(y - 1.5), int(x + 2.5), int(y + 1.5))


def build_town():
    m = Map("town", "青石镇", 60, 40, 0, 40, seed=101)
    # square, streets and a pond
    m.paint_rect(PV, 22, 13, 38, 25)
    m.paint_path(C, [(38, 19), (60, 19)], 1.5)
    m.paint_path(C, [(30, 13), (30, 0)], 1.5)
    m.paint_path(C, [(22, 19), (13, 19), (13, 15)], 1.5)
    m.paint_path(C, [(30, 25), (30, 33)], 1.5)
    m.paint_path(C, [(5, 34), (45, 34)], 1.2)
    m.paint_blob(W, 50.5, 27.2, 5.8, 3.7, wobble=0.3, seed=3)
    m.fix_corners()
    m.block_water()
    m.borders()
    m.clear_rect(22, 13, 38, 25)
    # the hall in the north-west, flanked by walls, with the dungeon keeper
    m.place("houses/hall.png", 13, 14.5, "hall", check=False)
    m.place("props/wall.png", 8.0, 14.4, "wall_w", check=False)
    m.place("props/wall.png", 18.0, 14.4, "wall_e", check=False)
    m.place("props/wall.png", 5.0, 14.4, "wall_w2", check=False)
    m.place("props/stone_lantern.png", 10, 16.5, check=False)
    m.place("props/stone_lantern.png", 16, 16.5, check=False)
    m.npc("dungeon_keeper", "dungeon", 17.2, 17.0)
    # north of the square: two houses either side of the road and the gate
    m.place("houses/house_medium.png", 24.8, 12.6, "house_n1", check=False)
    m.place("houses/house_medium.png", 35.2, 12.6, "house_n2", check=False)
    m.place("houses/gate.png", 30, 7.2, "gate", check=False)
    m.place("props/post_lantern.png", 27.6, 10, check=False)
    m.place("props/post_lantern.png", 32.8, 10, check=False)
    # the shop on the east street
    m.place("houses/shop.png", 44.5, 16.6, "shop", check=False)
    m.place("props/crates.png", 40.2, 16.8, check=False)
    m.place("props/barrel.png", 48.6, 16.9, check=False)
    m.place("props/barrel.png", 49.4, 17.2, check=False)
    m.npc("shop_keeper", "shop", 43.5, 17.4)
    # the square: censer, well, stalls, lanterns, blossoms
    m.place("props/censer.png", 30, 16.2, "censer", check=False)
    m.place("props/well.png", 25.5, 22.2, "well", check=False)
    m.place("props/stall.png", 35.2, 24.4, "stall_1", check=False)
    m.place("props/stall.png", 35.2, 16.9, "stall_2", check=False)
    m.npc("activity_keeper", "activity", 33.2, 21.0)
    for x, y in ((22.6, 14.2), (37.4, 14.2), (22.6, 25.6), (37.4, 25.6)):
        m.place("props/stone_lantern.png", x, y, check=False)
    for x, y in ((20.6, 13.2), (39.6, 13.2), (20.5, 27.0), (39.8, 27.2)):
        m.place("trees/blossom.png", x, y, check=False)
    # houses along the lane in the south
    for sp, x in (("houses/house_small.png", 8), ("houses/house_long.png", 16.5),
                  ("houses/house_small_green.png", 25.2), ("houses/house_medium.png", 35.6),
                  ("houses/house_small.png", 42)):
        m.place(sp, x, 32.3, check=False)
    for x in (4.5, 13.5, 22, 39, 46):
        m.place("props/fence_h.png", x, 37.2, check=False)
    m.place("houses/pavilion.png", 43.5, 26.6, "pavilion", check=False)
    m.place("props/rock_tall.png", 55.5, 31, check=False)
    for x, y in ((46, 24.2), (55.8, 24.5), (47, 31.5), (53.5, 31.6)):
        m.place("trees/willow.png", x, y, check=False)
    m.place("props/post_lantern.png", 41.5, 21.6, check=False)
    m.place("props/post_lantern.png", 52, 21.6, check=False)
    m.place("props/bush_flower.png", 56.5, 17.2, check=False)
    m.place("props/rock_large.png", 4.8, 23.5, check=False)
    # a few more homes north-east and west
    m.place("houses/house_small.png", 41.5, 9.2, check=False)
    m.place("houses/house_medium.png", 48.5, 9.6, check=False)
    m.place("houses/house_small_green.png", 55.2, 9.2, check=False)
    m.place("houses/house_small_green.png", 4.4, 28.2, check=False)
    m.place("props/fence_h.png", 41.5, 11.2, check=False)
    m.scatter(BAMBOO + ["trees/round.png"], (2, 20, 9, 30), 6)
    m.scatter(["props/bush.png", "props/bush_flower.png", "props/rock_small.png"], (3, 35, 56, 38.5), 8)
    m.scatter(BAMBOO, (2, 3, 7, 13), 4)
    m.scatter(ROUND + PINES, (37, 3, 57, 10), 7)
    m.scatter(ROUND + BAMBOO, (10, 2, 24, 7), 5)
    plant_border(m, EDGE_TREES, 70)
    # markers
    m.point("地点", "birth_point", "birth", 30, 21.8)
    m.point("地点", "square_position", "square", 30, 19.6)
    m.point("地点", "town_position", "town", 13, 17.6)
    for pre in ("", "square_", "town_"):
        m.camera(pre)
    m.arrival("from_bamboo_forest", 55.5, 19.6)
    m.arrival("from_pine_ridge", 30, 9.6)
    # pickups on the square: a few steps west of the birth point, and south-east of it
    m.chest("chest_1", 27.5, 21.8)
    m.chest("chest_2", 32.5, 25.0)
    return m


def build_bamboo():
    m = Map("bamboo_forest", "翠竹林", 60, 40, 70, 40, seed=202)
    river = [(33, -1), (31.5, 10), (34, 20), (32.5, 30), (34, 41)]
    m.paint_path(S, river, 3.6, clear=False)
    m.paint_path(W, river, 2.3, clear=False)
    m.paint_path(D, [(0, 20), (12, 20.5), (25, 21), (29.2, 21)], 1.2)
    m.paint_path(D, [(38.5, 21), (44, 20), (48, 14), (48, 0)], 1.2)
    m.paint_path(D, [(44, 20), (50, 26), (51.5, 35)], 1.0)
    m.paint_blob(S, 12, 33, 3.5, 2.2, seed=9)
    m.fix_corners()
    m.block_water()
    m.borders()
    m.clear_rect(29, 19, 39, 24)
    br = m.place("props/bridge.png", 33.8, 22.6, "bridge", check=False)
    m.no_water_collision.append((br["x"], br["y"] - br["height"] + 14, br["width"], br["height"] - 34))
    routes = [
        (1, "boar", (10, 27), (16, 25.5), (13, 31)),
        (2, "wolf", (18, 12), (22, 9), (14, 8)),
        (3, "boar", (42, 30), (46, 34), (40, 35)),
        (4, "wolf", (42, 9), (38, 5), (44, 5)),
        (5, "wolf", (53, 19), (56, 14), (56, 24)),
    ]
    for n, mon, h, a, b in routes:
        clear_route(m, [h, a, b])
    m.place("houses/hut.png", 51.5, 36.2, "hut", check=False)
    m.place("props/fence_h.png", 46.5, 37.4, check=False)
    m.place("props/fence_v.png", 56.5, 37.4, check=False)
    m.place("props/barrel.png", 54.8, 34.6, check=False)
    m.scatter(BAMBOO, (2, 2, 27, 17), 26)
    m.scatter(BAMBOO, (2, 24, 27, 38), 20)
    m.scatter(BAMBOO + ["trees/blossom.png"], (38, 2, 58, 17), 14)
    m.scatter(["trees/blossom.png", "trees/willow.png"], (27, 2, 40, 38), 8)
    m.scatter(["props/rock_large.png", "props/rock_small.png", "props/bush.png", "props/bush_flower.png"],
              (3, 3, 57, 38), 14)
    m.scatter(BAMBOO + ROUND, (38, 24, 58, 38), 10)
    plant_border(m, BAMBOO + ["trees/round.png"], 80)
    for n, mon, h, a, b in routes:
        m.route(n, mon, h, a, b)
    m.camera()
    m.arrival("from_town", 4, 20.4)
    m.arrival("from_pine_ridge", 48, 4.6)
    m.chest("chest_1", 8, 35)
    m.chest("chest_2", 57, 29)
    return m


def build_pine():
    m = Map("pine_ridge", "松风岭", 60, 40, 140, 40, seed=303)
    m.paint_blob(S, 44, 11.5, 10.5, 7.5, seed=4)
    m.paint_blob(W, 44, 11, 8, 5.4, seed=5)
    m.paint_path(D, [(30, 40), (30, 30), (22, 22), (14, 13)], 1.2)
    m.paint_path(D, [(30, 30), (44, 25), (60, 24)], 1.2)
    m.paint_path(D, [(44, 25), (42, 19.5)], 1.0)
    m.paint_blob(D, 13, 11, 5, 3.5, seed=6)
    m.fix_corners()
    m.block_water()
    m.borders()
    m.clear_rect(7, 6, 20, 16)
    routes = [
        (1, "bandit", (12, 16), (18, 14), (15, 9)),
        (2, "bandit", (7, 10), (10, 5), (5, 6)),
        (3, "bandit", (22, 18), (26, 14), (20, 13)),
        (4, "wolf", (40, 30), (48, 33), (44, 36)),
        (5, "wolf", (20, 32), (14, 30), (16, 35)),
        (6, "wolf", (52, 28), (55, 32), (50, 34)),
    ]
    for n, mon, h, a, b in routes:
        clear_route(m, [h, a, b])
    # the bandits' camp
    m.place("houses/hut.png", 11, 9.2, "bandit_hut", check=False)
    m.place("props/crates.png", 19.8, 9.6, check=False)
    m.place("props/barrel.png", 21, 10.2, check=False)
    m.place("props/fence_h.png", 5.5, 13.6, check=False)
    m.place("props/brazier.png", 9.2, 12.8, check=False)
    m.place("houses/pavilion.png", 35.5, 21.8, "pavilion", check=False)
    m.place("props/rock_tall.png", 39.5, 21.5, check=False)
    m.scatter(PINES, (2, 2, 59, 39), 60, tries=1400, spacing=0.8)
    m.scatter(["props/rock_large.png", "props/rock_tall.png", "props/rock_small.png", "props/bush.png"],
              (3, 3, 57, 38), 18)
    m.scatter(["trees/round_b.png", "trees/willow.png"], (33, 3, 57, 20), 5)
    plant_border(m, PINES, 90)
    for n, mon, h, a, b in routes:
        m.route(n, mon, h, a, b)
    m.camera()
    m.arrival("from_town", 30, 35.6)
    m.arrival("from_bamboo_forest", 55, 24.4)
    m.chest("chest_1", 6, 8)
    m.chest("chest_2", 52, 5)
    return m


def build_dungeon():
    m = Map("dungeon", "梦境副本", 48, 32, 210, 36, seed=404)
    m.cells = [[True] * m.w for _ in range(m.h)]

    def carve(x0, y0, x1, y1):
        for y in range(y0, y1):
            for x in range(x0, x1):
                m.cells[y][x] = False
    carve(3, 20, 14, 29)      # entry hall
    carve(14, 23, 21, 26)
    carve(21, 17, 32, 29)     # pillared hall
    carve(24, 9, 28, 17)
    carve(17, 3, 34, 9)       # long gallery
    carve(34, 4, 38, 7)
    carve(38, 3, 46, 15)      # inner sanctum
    carve(32, 22, 37, 25)
    carve(37, 18, 46, 29)     # east hall
    m.borders()
    m.runes = {(26, 23), (25, 5), (41, 23), (41, 9)}
    portal = m.place("props/portal.png", 6.5, 23.4, "portal", check=False)
    m.rect("地点", "dungeon_exit", "dungeon_exit", portal["x"] + 28, portal["y"] - 40, 40, 34)
    for x, y in ((22.6, 19.2), (30.4, 19.2), (22.6, 27.8), (30.4, 27.8), (18.5, 5.2), (32.5, 5.2)):
        m.place("props/pillar.png", x, y, check=False)
    for x, y in ((4.5, 21.6), (12.5, 21.6), (39, 4.6), (45, 4.6), (38, 19.4), (45, 19.4)):
        m.place("props/brazier.png", x, y, check=False)
    m.point("地点", "dungeon_entry", "dungeon_entry", 9, 26)
    m.point("地点", "dungeon_revive", "revive", 11, 27.4)
    m.point("地点", "dungeon_min", "dungeon_min", 0, m.h)
    m.point("地点", "dungeon_max", "dungeon_max", m.w, 0)
    m.camera()
    for n, mon, h, a, b in [
        (1, "bandit", (24, 21.5), (28.5, 21.5), (26.5, 26.5)),
        (2, "wolf", (20.5, 6.5), (30, 5.5), (26, 7.5)),
        (3, "boar", (40, 21), (43.5, 27), (39.5, 27)),
        (4, "bandit", (40.5, 7), (43.5, 12.5), (40.5, 13)),
        (5, "wolf", (23.5, 24.5), (29, 24), (27, 18.8)),
    ]:
        m.route(n, mon, h, a, b)
    m.chest("chest_1", 42, 5.2)
    m.chest("chest_2", 44.5, 27.6)
    m.chest("chest_3", 33, 7.6)
    return m


# ==========================================================================
# Checks: every place a player must reach can be reached, and no monster
# walks through a wall.
# ==========================================================================
def solid_grid(m, cell=8):
    cols, rows = m.w * T // cell, m.h * T // cell
    g = [[False] * cols for _ in range(rows)]
    for o in m.layers["碰撞"]:
        x0, y0 = int(o["x"] // cell), int(o["y"] // cell)
        x1, y1 = int(math.ceil((o["x"] + o["width"]) / cell)), int(math.ceil((o["y"] + o["height"]) / cell))
        for y in range(max(0, y0), min(rows, y1)):
            for x in range(max(0, x0), min(cols, x1)):
                g[y][x] = True
    return g, cell


def check(m):
    g, cell = solid_grid(m)
    rows, cols = len(g), len(g[0])
    foot = 2  # a body is about 16 px wide: it needs 2x2 free cells of 8 px

    def free(x, y):
        return all(0 <= x + dx < cols and 0 <= y + dy < rows and not g[y + dy][x + dx]
                   for dx in range(-1, foot - 1) for dy in range(-1, foot - 1))

    def at(o):
        return int((o["x"] + o["width"] / 2) // cell), int((o["y"] + o["height"] / 2) // cell)
    places = [o for o in m.layers["地点"] if o["type"] in ("birth", "arrival", "square", "town", "dungeon_entry",
                                                             "revive")]
    start = at(places[0])
    assert free(*start), (m.key, places[0]["name"], "stands in a wall")
    seen = {start}
    todo = [start]
    while todo:
        x, y = todo.pop()
        for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
            if (nx, ny) not in seen and free(nx, ny):
                seen.add((nx, ny))
                todo.append((nx, ny))

    def reachable(o, slack=3):
        x, y = at(o)
        return any((x + dx, y + dy) in seen for dx in range(-slack, slack + 1) for dy in range(-slack, slack + 1))
    for o in places + m.layers["出口"] + m.layers["NPC"] + m.layers["宝箱"] + \
            [o for o in m.layers["地点"] if o["type"] == "dungeon_exit"]:
        if o["type"] == "npc_trigger":
            continue
        assert reachable(o, 4 if o["type"] == "npc" else 3), (m.key, o["name"], "cannot be reached")
    for o in m.layers["怪物"]:
        assert reachable(o), (m.key, o["name"], "cannot be reached")
    routes = {}
    for o in m.layers["怪物"]:
        routes.setdefault(o["name"].split("_")[0], []).append((o["x"], o["y"]))
    for name, pts in routes.items():
        for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
            for i in range(41):
                x = ax + (bx - ax) * i / 40.0
                y = ay + (by - ay) * i / 40.0
                assert not g[int(y // cell)][int(x // cell)], (m.key, name, "walks through a wall", x / T, y / T)
    for o in m.layers["出口"]:
        for p in m.layers["地点"]:
            if p["type"] == "arrival":
                inside = o["x"] <= p["x"] <= o["x"] + o["width"] and o["y"] <= p["y"] <= o["y"] + o["height"]
                assert not inside, (m.key, p["name"], "arrives inside an exit")


def main():
    maps = [build_town(), build_bamboo(), build_pine(), build_dungeon()]
    by_key = {m.key: m for m in maps}
    town, bamboo, pine = by_key["town"], by_key["bamboo_forest"], by_key["pine_ridge"]
    town.exit("exit_to_bamboo_forest", 58, 17.5, 1, 4, bamboo, "from_town")
    town.exit("exit_to_pine_ridge", 28.5, 1, 3, 1, pine, "from_town")
    bamboo.exit("exit_to_town", 1, 18.8, 1, 3.4, town, "from_bamboo_forest")
    bamboo.exit("exit_to_pine_ridge", 46.5, 1, 3, 1, pine, "from_bamboo_forest")
    pine.exit("exit_to_town", 28.5, 38, 3, 1, town, "from_pine_ridge")
    pine.exit("exit_to_bamboo_forest", 58, 22.3, 1, 3.4, bamboo, "from_pine_ridge")
    for m in maps:
        m.sprinkle()
        m.write()
        check(m)
    # every exit names an arrival point that exists in its target map
    for m in maps:
        for o in m.layers["出口"]:
            pr = {p["name"]: p["value"] for p in o["properties"]}
            tgt = by_key[pr["target_map"]]
            names = {p["name"] for p in tgt.layers["地点"]}
            assert pr["target_arrival"] in names and "camera_max" in names, (m.key, o["name"])
    world = {"type": "world", "onlyShowAdjacentMaps": False,
             "maps": [{"fileName": m.key + ".tmj", "x": m.world_x * T, "y": -m.world_y * T,
                       "width": m.w * T, "height": m.h * T} for m in maps]}
    with open(os.path.join(OUT, "quendrith.world"), "w", encoding="utf-8") as f:
        json.dump(world, f, ensure_ascii=False, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
