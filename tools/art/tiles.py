"""The 32 x 32 ground tiles and the tile sheet (tiles/tileset.png)."""

import math
import random

from PIL import ImageDraw

from .catalog import save
from .layout import (BASE_VARIANTS, COBBLE, DETAIL_NAMES, DIRT, GRASS, PAIRS, PAVE, SAND, SHEET_COLS, TILE,
                     TILESET, WATER)
from .noise import Fbm, WrapNoise, hash01
from .palette import P, mix, shade, with_alpha
from .sprite import new, outline


class Textures:
    """Wrapping 32x32 ground textures, each a 2D list of RGBA."""

    def __init__(self):
        self.t = {}
        self.t[GRASS] = self.grass()
        self.t[DIRT] = self.dirt()
        self.t[SAND] = self.sand()
        self.t[WATER] = self.water()
        self.t[COBBLE] = self.cobble()
        self.t[PAVE] = self.paving()

    @staticmethod
    def grid(fn):
        return [[fn(x, y) for x in range(TILE)] for y in range(TILE)]

    def grass(self):
        n = Fbm(11, (2, 4, 8, 16))
        n2 = Fbm(12, (4, 8))

        def f(x, y):
            v = n(x, y) + 0.25 * n2(x, y)
            if v < -0.35:
                c = P["grass1"]
            elif v < 0.05:
                c = mix(P["grass1"], P["grass2"], 0.55)
            elif v < 0.38:
                c = P["grass2"]
            else:
                c = mix(P["grass2"], P["grass3"], 0.6)
            h = hash01(x, y, 5)
            if h < 0.05:
                c = P["grass3"]
            elif h < 0.085:
                c = mix(P["grass1"], P["grass0"], 0.5)
            elif h < 0.095 and v > 0.1:
                c = mix(P["grass3"], P["grass4"], 0.5)
            return c
        return self.grid(f)

    def dirt(self):
        n = Fbm(21, (2, 4, 8, 16))

        def f(x, y):
            v = n(x, y)
            c = mix(P["dirt1"], P["dirt2"], max(0.0, min(1.0, v * 1.2 + 0.5)))
            h = hash01(x, y, 7)
            if h < 0.04:
                c = P["dirt3"]
            elif h < 0.09:
                c = P["dirt0"] if v < 0 else P["dirt1"]
            return c
        return self.grid(f)

    def sand(self):
        n = Fbm(31, (2, 4, 8))

        def f(x, y):
            v = n(x, y)
            c = mix(P["sand1"], P["sand2"], max(0.0, min(1.0, v + 0.5)))
            r = math.sin((y + 3 * n(x * 0.5, y)) * 2 * math.pi / 8)
            if r > 0.85:
                c = mix(c, P["sand3"], 0.5)
            h = hash01(x, y, 9)
            if h < 0.04:
                c = P["sand0"]
            elif h < 0.06:
                c = P["sand3"]
            return c
        return self.grid(f)

    def water(self):
        n = Fbm(41, (2, 4, 8))
        n2 = WrapNoise(42, 4)

        def f(x, y):
            v = n(x, y)
            c = mix(P["water1"], P["water2"], max(0.0, min(1.0, v * 1.1 + 0.5)))
            s = math.sin((x + 6 * n2(x, y)) * 2 * math.pi / 16 + y * 2 * math.pi / 32 * 2)
            band = math.sin(y * 2 * math.pi / 8 + 2.5 * n2(x, y))
            if s > 0.82 and band > 0.55:
                c = P["water3"]
            if s > 0.95 and band > 0.85:
                c = P["water4"]
            return c
        return self.grid(f)

    def cobble(self):
        rnd = random.Random(51)
        pts = []
        for gy in range(4):
            for gx in range(4):
                pts.append((gx * 8 + 4 + rnd.uniform(-2.2, 2.2), gy * 8 + 4 + rnd.uniform(-2.2, 2.2),
                            rnd.uniform(-1, 1)))
        n = Fbm(52, (4, 8))

        def nearest(x, y):
            best = []
            for px, py, tone in pts:
                for ox in (-TILE, 0, TILE):
                    for oy in (-TILE, 0, TILE):
                        dx = x + 0.5 - (px + ox)
                        dy = y + 0.5 - (py + oy)
                        best.append((dx * dx + dy * dy, dx, dy, tone))
            best.sort()
            return best[0], best[1]

        def f(x, y):
            (d1, dx, dy, tone), (d2, _, _, _) = nearest(x, y)
            edge = math.sqrt(d2) - math.sqrt(d1)
            if edge < 1.1:
                return mix(P["cob0"], P["dirt0"], 0.3)
            base = mix(P["cob2"], P["cob3"], (tone + 1) / 2 * 0.8)
            base = mix(base, P["cob1"], max(0.0, -n(x, y)) * 0.5)
            # light from the upper left on each stone
            if dx < -1.5 and dy < -1.5 and edge < 2.6:
                base = mix(base, P["cob4"], 0.55)
            elif dx + dy > 2.5 and edge < 2.4:
                base = mix(base, P["cob1"], 0.6)
            return base
        return self.grid(f)

    def paving(self):
        rnd = random.Random(61)
        tones = {}

        def f(x, y):
            row = y // 16
            off = 8 if row % 2 else 0
            col = ((x + off) % TILE) // 16
            key = (row, col)
            if key not in tones:
                tones[key] = rnd.uniform(-1, 1)
            t = tones[key]
            lx = (x + off) % 16
            ly = y % 16
            c = mix(P["pave2"], P["pave3"], (t + 1) / 2 * 0.7)
            if lx == 15 or ly == 15:
                return P["pave0"]
            if lx == 0 or ly == 0:
                return mix(c, P["pave4"], 0.55)
            if lx == 14 or ly == 14:
                return mix(c, P["pave1"], 0.6)
            h = hash01(x, y, 13)
            if h < 0.05:
                c = mix(c, P["pave1"], 0.5)
            elif h < 0.08:
                c = mix(c, P["pave4"], 0.4)
            return c
        return self.grid(f)


# Colour bands along each transition: (low, high, colour or texture key)
# measured on the blend value f, 0.5 being the border between the terrains.
def pair_bands(a, b):
    if (a, b) == (GRASS, WATER) or (a, b) == (SAND, WATER):
        bank = mix(P["grass1"], P["dirt0"], 0.55) if a == GRASS else mix(P["sand0"], P["dirt1"], 0.35)
        return 0.15, [(0.44, 0.5, bank), (0.5, 0.53, P["foam"]), (0.53, 0.56, P["water4"]),
                      (0.56, 0.66, P["water3"])]
    if (a, b) == (GRASS, DIRT):
        return 0.14, [(0.45, 0.5, P["grass1"]), (0.5, 0.535, P["dirt0"])]
    if (a, b) == (GRASS, SAND):
        return 0.15, [(0.45, 0.5, mix(P["grass2"], P["sand0"], 0.45)), (0.5, 0.53, P["sand0"])]
    if (a, b) == (GRASS, COBBLE):
        return 0.12, [(0.44, 0.5, P["grass1"]), (0.5, 0.54, P["cob0"])]
    if (a, b) == (GRASS, PAVE):
        return 0.06, [(0.45, 0.5, P["grass1"]), (0.5, 0.53, P["pave0"]), (0.53, 0.59, P["pave4"]),
                      (0.59, 0.62, P["pave1"])]
    if (a, b) == (COBBLE, PAVE):
        return 0.06, [(0.5, 0.53, P["pave0"]), (0.53, 0.59, P["pave4"]), (0.59, 0.62, P["pave1"])]
    raise KeyError((a, b))


def transition_tile(tex, a, b, m, edge_noise):
    amp, bands = pair_bands(a, b)
    c = [(m >> 0) & 1, (m >> 1) & 1, (m >> 2) & 1, (m >> 3) & 1]  # TL TR BR BL
    img = new(TILE, TILE)
    p = img.load()
    ta, tb = tex.t[a], tex.t[b]
    for y in range(TILE):
        v = (y + 0.5) / TILE
        for x in range(TILE):
            u = (x + 0.5) / TILE
            top = c[0] * (1 - u) + c[1] * u
            bot = c[3] * (1 - u) + c[2] * u
            f = top * (1 - v) + bot * v + amp * edge_noise(x, y)
            col = tb[y][x] if f > 0.5 else ta[y][x]
            for lo, hi, bc in bands:
                if lo <= f < hi:
                    col = bc
                    break
            p[x, y] = col
    return img


def tex_tile(tex, terr):
    img = new(TILE, TILE)
    p = img.load()
    t = tex.t[terr]
    for y in range(TILE):
        for x in range(TILE):
            p[x, y] = t[y][x]
    return img


def grass_variant(tex, v):
    img = tex_tile(tex, GRASS)
    rnd = random.Random(100 + v)
    d = ImageDraw.Draw(img)
    if v == 0:
        return img
    if v in (1, 2):        # a few darker tufts
        for _ in range(3 + v):
            x, y = rnd.randint(4, 26), rnd.randint(5, 26)
            for k in range(-2, 3):
                h = 3 - abs(k) + rnd.randint(0, 1)
                d.line((x + k, y, x + k + (k > 0) - (k < 0), y - h), fill=P["grass3"] if k % 2 else P["grass1"])
            d.point((x, y - 4), fill=P["grass4"])
    if v == 3:             # a soft lighter patch
        for y in range(6, 26):
            for x in range(6, 26):
                dd = ((x - 16) / 10.0) ** 2 + ((y - 16) / 9.0) ** 2
                if dd < 1 and hash01(x, y, 77) < 0.55 * (1 - dd):
                    img.putpixel((x, y), P["grass3"])
    if v == 4:             # tiny white and yellow dots
        for _ in range(5):
            x, y = rnd.randint(4, 27), rnd.randint(4, 27)
            c = P["white3"] if rnd.random() < 0.5 else P["gold4"]
            img.putpixel((x, y), c)
            img.putpixel((x, y + 1), P["grass1"])
    if v == 5:             # a darker damp patch
        for y in range(5, 27):
            for x in range(5, 27):
                dd = ((x - 15) / 10.0) ** 2 + ((y - 17) / 8.0) ** 2
                if dd < 1 and hash01(x, y, 78) < 0.6 * (1 - dd):
                    img.putpixel((x, y), P["grass1"])
    return img


def plain_variant(tex, terr, v):
    img = tex_tile(tex, terr)
    if v == 0:
        return img
    rnd = random.Random(200 + v + ord(terr))
    d = ImageDraw.Draw(img)
    if terr == DIRT:
        for _ in range(4):
            x, y = rnd.randint(5, 25), rnd.randint(5, 25)
            d.ellipse((x, y, x + 2, y + 1), fill=P["dirt3"])
            d.point((x + 1, y + 2), fill=P["dirt0"])
        d.line((8, 12, 14, 13), fill=P["dirt0"])
    elif terr == SAND:
        for _ in range(3):
            x, y = rnd.randint(6, 24), rnd.randint(6, 24)
            d.point((x, y), fill=P["sand3"])
            d.point((x + 1, y), fill=P["sand0"])
    elif terr == COBBLE:
        for _ in range(6):
            x, y = rnd.randint(3, 28), rnd.randint(3, 28)
            if img.getpixel((x, y))[0] < 100:
                d.point((x, y), fill=P["moss"])
    elif terr == PAVE:
        # one slab a shade darker and worn
        for y in range(17, 30):
            for x in range(1, 14):
                c = img.getpixel((x, y))
                img.putpixel((x, y), mix(c, P["pave1"], 0.35))
    elif terr == WATER:
        for _ in range(3):
            x, y = rnd.randint(4, 24), rnd.randint(4, 26)
            d.line((x, y, x + 4, y), fill=P["water3"])
            d.line((x + 1, y - 1, x + 3, y - 1), fill=P["water4"])
    return img


# ---- dungeon ------------------------------------------------------------
def dungeon_floor(v):
    img = new(TILE, TILE)
    p = img.load()
    n = Fbm(300, (2, 4, 8))
    rnd = random.Random(301 + v)
    tone = [rnd.uniform(-1, 1) for _ in range(4)]
    for y in range(TILE):
        for x in range(TILE):
            q = (1 if x >= 16 else 0) + (2 if y >= 16 else 0)
            lx, ly = x % 16, y % 16
            c = mix(P["dun3"], P["dun4"], 0.35 + 0.3 * tone[q] + 0.25 * n(x, y))
            if lx == 15 or ly == 15:
                c = P["dun1"]
            elif lx == 0 or ly == 0:
                c = mix(c, P["dun5"], 0.45)
            elif lx == 14 or ly == 14:
                c = mix(c, P["dun2"], 0.5)
            elif hash01(x, y, 302 + v) < 0.05:
                c = P["dun2"]
            p[x, y] = c
    d = ImageDraw.Draw(img)
    if v == 1:
        d.line((3, 5, 8, 9), fill=P["dun1"])
        d.line((8, 9, 9, 13), fill=P["dun1"])
    if v == 2:
        for _ in range(6):
            x, y = rnd.randint(2, 29), rnd.randint(2, 29)
            d.point((x, y), fill=P["moss"])
    if v == 3:
        d.line((20, 18, 27, 22), fill=P["dun1"])
    return img


def dungeon_floor_shadow(v):
    img = dungeon_floor(v)
    sh = new(TILE, TILE)
    d = ImageDraw.Draw(sh)
    for i in range(8):
        d.line((0, i, TILE, i), fill=(8, 6, 12, int(170 * (1 - i / 8.0))))
    img.alpha_composite(sh)
    return img


def dungeon_void():
    img = new(TILE, TILE)
    p = img.load()
    n = Fbm(310, (2, 4))
    for y in range(TILE):
        for x in range(TILE):
            p[x, y] = mix(P["dun0"], P["dun1"], 0.3 + 0.4 * n(x, y))
    return img


def dungeon_top(mask):
    """Top of a wall block; mask marks the open sides N=1 E=2 S=4 W=8."""
    img = dungeon_void()
    d = ImageDraw.Draw(img)
    # rough stone cap with a lit rim along open sides
    if mask & 1:
        d.rectangle((0, 0, 31, 3), fill=P["dun3"])
        d.line((0, 0, 31, 0), fill=P["dun5"])
        d.line((0, 4, 31, 4), fill=P["dun0"])
    if mask & 4:
        d.rectangle((0, 28, 31, 31), fill=P["dun3"])
        d.line((0, 28, 31, 28), fill=P["dun5"])
        d.line((0, 27, 31, 27), fill=P["dun0"])
    if mask & 8:
        d.rectangle((0, 0, 3, 31), fill=P["dun3"])
        d.line((0, 0, 0, 31), fill=P["dun5"])
        d.line((4, 0, 4, 31), fill=P["dun0"])
    if mask & 2:
        d.rectangle((28, 0, 31, 31), fill=P["dun3"])
        d.line((28, 0, 28, 31), fill=P["dun4"])
        d.line((27, 0, 27, 31), fill=P["dun0"])
    for x in range(2, 30, 7):
        for y in range(2, 30, 9):
            if hash01(x, y, mask + 330) < 0.35:
                d.point((x, y), fill=P["dun2"])
    return img


def dungeon_face(kind):
    """Front face of a wall above a floor tile: stone courses."""
    img = new(TILE, TILE)
    p = img.load()
    rnd = random.Random("face-" + kind)
    n = Fbm(321, (2, 4, 8))
    for y in range(TILE):
        for x in range(TILE):
            row = y // 8
            off = 6 if row % 2 else 0
            lx = (x + off) % 12
            ly = y % 8
            c = mix(P["dun3"], P["dun4"], 0.45 + 0.3 * n(x, y))
            if ly == 7 or lx == 11:
                c = P["dun1"]
            elif ly == 0:
                c = mix(c, P["dun5"], 0.5)
            # darker towards the floor
            c = mix(c, P["dun1"], max(0.0, (y - 20) / 12.0) * 0.55)
            p[x, y] = c
    d = ImageDraw.Draw(img)
    d.line((0, 0, 31, 0), fill=P["dun0"])
    d.line((0, 31, 31, 31), fill=P["dun0"])
    if kind == "1":
        d.line((9, 9, 12, 14), fill=P["dun1"])
        d.line((12, 14, 11, 19), fill=P["dun1"])
    if kind == "2":
        for _ in range(7):
            x, y = rnd.randint(1, 30), rnd.randint(18, 30)
            d.point((x, y), fill=P["moss"])
            d.point((x, y - 1), fill=P["moss"])
    if kind == "3":
        d.rectangle((18, 12, 25, 17), fill=P["dun2"])
        d.rectangle((19, 13, 24, 16), fill=P["dun1"])
    if kind == "torch":
        d.rectangle((14, 14, 17, 22), fill=P["wood1"])
        d.rectangle((13, 12, 18, 14), fill=P["cob1"])
        glow = new(TILE, TILE)
        gd = ImageDraw.Draw(glow)
        for r, a in ((12, 40), (8, 70), (5, 110)):
            gd.ellipse((16 - r, 8 - r, 16 + r, 8 + r), fill=(255, 170, 70, a))
        img.alpha_composite(glow)
        d.polygon([(13, 12), (16, 3), (19, 12)], fill=P["fire"])
        d.polygon([(14.5, 12), (16, 6), (17.5, 12)], fill=P["fire2"])
    if kind == "chain":
        for y in range(2, 24, 3):
            d.ellipse((14, y, 17, y + 3), outline=P["cob2"])
        d.ellipse((12, 23, 19, 29), outline=P["cob1"])
    if kind == "banner":
        d.rectangle((9, 2, 22, 3), fill=P["gold1"])
        d.polygon([(10, 4), (21, 4), (21, 24), (15.5, 20), (10, 24)], fill=P["lac1"])
        d.line((10, 4, 10, 23), fill=P["lac2"])
        d.rectangle((13, 8, 18, 13), outline=P["gold2"])
        d.point((15, 10), fill=P["gold3"])
        d.point((16, 11), fill=P["gold3"])
    return img


def dungeon_stairs():
    img = dungeon_floor(0)
    d = ImageDraw.Draw(img)
    for i in range(5):
        y = 4 + i * 5
        shadeamt = i / 5.0
        d.rectangle((3, y, 28, y + 4), fill=mix(P["dun4"], P["dun0"], shadeamt))
        d.line((3, y, 28, y), fill=mix(P["dun5"], P["dun1"], shadeamt))
    return img


def dungeon_rune():
    img = dungeon_floor(0)
    d = ImageDraw.Draw(img)
    d.ellipse((4, 4, 27, 27), outline=(120, 190, 200, 255))
    d.ellipse((8, 8, 23, 23), outline=(90, 150, 170, 255))
    d.line((16, 6, 16, 25), fill=(120, 190, 200, 255))
    d.line((6, 16, 25, 16), fill=(120, 190, 200, 255))
    return img


# ---- ground details (transparent) ---------------------------------------
def detail_tile(name):
    img = new(TILE, TILE)
    d = ImageDraw.Draw(img)
    rnd = random.Random("detail-" + name)

    def flower(x, y, petal, center, r=1):
        d.line((x, y + 1, x, y + 4), fill=P["grass1"])
        d.point((x + 1, y + 3), fill=P["grass3"])
        for dx, dy in ((-r, 0), (r, 0), (0, -r), (0, r)):
            d.point((x + dx, y + dy), fill=petal)
        d.point((x, y), fill=center)

    if name.startswith("flower_") and name != "flower_patch":
        col = {"red": P["lac3"], "white": P["white3"], "yellow": P["gold3"], "blue": P["azure3"],
               "pink": P["blos2"]}[name[7:]]
        for _ in range(rnd.randint(3, 5)):
            flower(rnd.randint(5, 26), rnd.randint(6, 24), col, P["gold4"] if name != "yellow" else P["dirt1"])
        return outline(img, 0.55)
    if name == "flower_patch":
        for _ in range(8):
            col = rnd.choice([P["lac3"], P["white3"], P["gold3"], P["blos2"], P["azure3"]])
            flower(rnd.randint(4, 27), rnd.randint(5, 25), col, P["gold4"])
        return outline(img, 0.55)
    if name in ("tuft", "tuft_tall", "grass_dark", "fern"):
        n = {"tuft": 2, "tuft_tall": 1, "grass_dark": 3, "fern": 1}[name]
        for _ in range(n):
            x, y = rnd.randint(9, 22), rnd.randint(16, 26)
            hgt = 9 if name == "tuft_tall" else 5
            cols = (P["grass0"], P["grass1"]) if name == "grass_dark" else (P["grass3"], P["grass4"])
            if name == "fern":
                for k in range(-3, 4):
                    d.line((x, y, x + k * 3, y - 8 + abs(k) * 2), fill=P["leaf1"] if k % 2 else P["leaf2"])
                    d.point((x + k * 3, y - 8 + abs(k) * 2), fill=P["leaf3"])
                continue
            for k in range(-3, 4):
                hh = hgt - abs(k) + rnd.randint(-1, 1)
                d.line((x + k, y, x + k + (1 if k > 0 else -1 if k < 0 else 0), y - hh),
                       fill=cols[k % 2])
        return outline(img, 0.6) if name != "grass_dark" else img
    if name == "clover":
        for _ in range(4):
            x, y = rnd.randint(6, 24), rnd.randint(6, 24)
            for dx, dy in ((0, 0), (2, 0), (1, -2)):
                d.ellipse((x + dx, y + dy, x + dx + 2, y + dy + 2), fill=P["leaf3"])
            d.point((x + 1, y + 3), fill=P["leaf1"])
        return img
    if name in ("pebbles", "pebbles_big"):
        k = 5 if name == "pebbles" else 2
        for _ in range(k):
            s = 2 if name == "pebbles" else 5
            x, y = rnd.randint(5, 24), rnd.randint(6, 24)
            d.ellipse((x, y, x + s + 1, y + s), fill=P["rock2"])
            d.point((x + 1, y + 1), fill=P["rock4"])
            if s > 2:
                d.line((x + 1, y + 1, x + 3, y + 1), fill=P["rock4"])
                d.line((x + 2, y + s, x + s, y + s), fill=P["rock1"])
        return outline(img, 0.5)
    if name in ("leaves", "petals"):
        cols = [P["gold2"], P["dirt3"], P["lac3"]] if name == "leaves" else [P["blos2"], P["blos3"], P["blos1"]]
        for _ in range(9 if name == "petals" else 6):
            x, y = rnd.randint(3, 27), rnd.randint(3, 27)
            c = rnd.choice(cols)
            d.point((x, y), fill=c)
            d.point((x + 1, y), fill=c)
            if name == "leaves":
                d.point((x + 1, y + 1), fill=shade(c, 0.7))
        return img
    if name == "mushrooms":
        for _ in range(3):
            x, y = rnd.randint(8, 22), rnd.randint(12, 24)
            d.line((x + 1, y, x + 1, y + 3), fill=P["white2"])
            d.ellipse((x - 1, y - 2, x + 3, y + 1), fill=P["lac3"])
            d.point((x, y - 1), fill=P["white3"])
        return outline(img, 0.5)
    if name == "reeds":
        for k in range(5):
            x = 8 + k * 4 + rnd.randint(-1, 1)
            top = rnd.randint(4, 10)
            d.line((x, 28, x + rnd.randint(-1, 1), top), fill=P["leaf2"] if k % 2 else P["leaf1"])
            if k % 2 == 0:
                d.rectangle((x - 1, top, x, top + 4), fill=P["dirt1"])
        return outline(img, 0.55)
    if name in ("lily", "lily_flower"):
        for (x, y, r) in ((10, 12, 5), (21, 20, 4)) if name == "lily" else ((15, 16, 6),):
            d.ellipse((x - r, y - r * 0.7, x + r, y + r * 0.7), fill=P["leaf2"])
            d.line((x, y, x + r, y - 1), fill=P["leaf1"])
            d.arc((x - r, y - r * 0.7, x + r, y + r * 0.7), 200, 320, fill=P["leaf3"])
        if name == "lily_flower":
            d.ellipse((12, 11, 18, 16), fill=P["blos2"])
            d.ellipse((13, 12, 16, 14), fill=P["blos4"])
            d.point((15, 14), fill=P["gold3"])
        return outline(img, 0.5)
    if name in ("crack", "crack2", "dun_crack"):
        col = P["pave0"] if name != "dun_crack" else P["dun0"]
        pts = [(6, 8), (11, 12), (13, 17), (19, 19), (24, 25)] if name != "crack2" else \
              [(20, 5), (17, 11), (19, 16), (14, 22), (12, 27)]
        d.line(pts, fill=col)
        d.line((11, 12, 8, 16), fill=col)
        return img
    if name in ("moss_pave", "dun_moss"):
        for _ in range(26):
            x, y = int(rnd.gauss(16, 5)), int(rnd.gauss(18, 4))
            if 1 <= x < 31 and 1 <= y < 31:
                d.point((x, y), fill=P["moss"] if rnd.random() < 0.6 else P["leaf1"])
        return img
    if name == "puddle":
        d.ellipse((6, 13, 26, 23), fill=with_alpha(P["water2"], 200))
        d.ellipse((9, 15, 18, 18), fill=with_alpha(P["water4"], 160))
        return img
    if name == "stump":
        d.ellipse((9, 20, 23, 27), fill=P["bark1"])
        d.rectangle((10, 16, 22, 23), fill=P["bark2"])
        d.ellipse((9, 13, 23, 19), fill=P["wood3"])
        d.ellipse((12, 14, 20, 18), outline=P["wood2"])
        d.point((16, 16), fill=P["wood1"])
        d.line((12, 17, 12, 23), fill=P["bark3"])
        return outline(img, 0.5)
    if name in ("bones", "skull"):
        if name == "bones":
            d.line((8, 20, 22, 14), fill=P["white2"], width=2)
            d.ellipse((6, 18, 10, 22), fill=P["white2"])
            d.ellipse((20, 12, 24, 16), fill=P["white2"])
            d.line((12, 12, 20, 22), fill=P["white1"], width=2)
        else:
            d.ellipse((10, 10, 21, 20), fill=P["white2"])
            d.rectangle((12, 18, 19, 23), fill=P["white1"])
            d.ellipse((12, 14, 14, 16), fill=P["ink"])
            d.ellipse((17, 14, 19, 16), fill=P["ink"])
            d.line((13, 21, 18, 21), fill=P["white0"])
        return outline(img, 0.5)
    if name == "dun_rubble":
        for _ in range(5):
            x, y = rnd.randint(5, 24), rnd.randint(8, 24)
            s = rnd.randint(2, 5)
            d.polygon([(x, y + s), (x + s // 2, y), (x + s + 1, y + 1), (x + s + 1, y + s)], fill=P["dun4"])
            d.point((x + s // 2, y + 1), fill=P["dun5"])
        return outline(img, 0.5)
    if name == "herb":
        for k in range(-2, 3):
            d.line((16, 24, 16 + k * 3, 14 + abs(k) * 2), fill=P["leaf2"])
            d.ellipse((15 + k * 3, 12 + abs(k) * 2, 17 + k * 3, 15 + abs(k) * 2), fill=P["leaf3"])
        d.ellipse((14, 9, 18, 12), fill=P["azure3"])
        return outline(img, 0.55)
    if name == "sand_shell":
        d.pieslice((12, 14, 20, 22), 180, 360, fill=P["blos3"])
        d.line((16, 14, 16, 18), fill=P["blos1"])
        d.line((13, 17, 19, 17), fill=P["blos1"])
        d.ellipse((22, 22, 24, 24), fill=P["white3"])
        return outline(img, 0.6)
    if name == "sand_ripple":
        for y in (9, 16, 23):
            d.arc((3, y - 2, 29, y + 4), 200, 340, fill=P["sand0"])
            d.arc((3, y - 1, 29, y + 5), 210, 330, fill=P["sand3"])
        return img
    raise KeyError(name)


def make_tileset():
    ids, rows = TILESET
    sheet = new(SHEET_COLS * TILE, rows * TILE)
    tex = Textures()

    def put(idx, tile):
        sheet.alpha_composite(tile, ((idx % SHEET_COLS) * TILE, (idx // SHEET_COLS) * TILE))

    for terr, n in BASE_VARIANTS.items():
        for v in range(n):
            t = grass_variant(tex, v) if terr == GRASS else plain_variant(tex, terr, v)
            put(ids["%s%d" % (terr, v)], t)
    for (a, b) in PAIRS:
        en = Fbm(400 + ord(a) * 3 + ord(b), (2, 4), weights=[1.0, 0.35])
        for m in range(16):
            put(ids["%s%s_%d" % (a, b, m)], transition_tile(tex, a, b, m, en))
    for m in range(16):
        put(ids["dtop_%d" % m], dungeon_top(m))
    for v in range(4):
        put(ids["dfloor%d" % v], dungeon_floor(v))
    put(ids["dfloor_shadow0"], dungeon_floor_shadow(0))
    put(ids["dfloor_shadow1"], dungeon_floor_shadow(2))
    for k in ("0", "1", "2", "3"):
        put(ids["dface_" + k], dungeon_face(k))
    put(ids["dface_torch"], dungeon_face("torch"))
    put(ids["dface_chain"], dungeon_face("chain"))
    put(ids["dface_banner"], dungeon_face("banner"))
    put(ids["dvoid"], dungeon_void())
    put(ids["dstairs"], dungeon_stairs())
    put(ids["dfloor_rune"], dungeon_rune())
    for n in DETAIL_NAMES:
        put(ids["d_" + n], detail_tile(n))
    save(sheet, "tiles/tileset.png")
    return sheet
