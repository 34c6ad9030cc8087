#!/usr/bin/env python3
"""Draws every picture of Quendrith: tiles, buildings, trees, figures, UI and the
sign-in illustration, into assets/sprites/.

Everything is drawn by code from fixed seeds, so two runs write the same files.
Run from anywhere:  python3 tools/make_art.py   (needs Pillow, Debian's python3-pil)
The tile layout below (TILESET) is also read by tools/make_maps.py.
"""
import math
import os
import random

from PIL import Image, ImageChops, ImageDraw, ImageFilter

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "assets", "sprites")
TILE = 32
SHEET_COLS = 16


# --------------------------------------------------------------------------
# Palette: ink-wash greens and greys, warm wood, red lacquer and old gold.
# --------------------------------------------------------------------------
def hexc(s, a=255):
    s = s.lstrip("#")
    return (int(s[0:2], 16), int(s[2:4], 16), int(s[4:6], 16), a)


P = {k: hexc(v) for k, v in {
    "ink": "1c1820", "ink2": "2c2630",
    "grass0": "2f5232", "grass1": "3f6b3d", "grass2": "52814a", "grass3": "6b9a55", "grass4": "8fb567",
    "dirt0": "5e4532", "dirt1": "7a5a40", "dirt2": "957253", "dirt3": "b08e68",
    "sand0": "a8925f", "sand1": "c8b27c", "sand2": "dccb95", "sand3": "ece0b4",
    "cob0": "4f5257", "cob1": "6d7073", "cob2": "8a8c8a", "cob3": "a9a99f", "cob4": "c4c2b4",
    "pave0": "5d574e", "pave1": "857d70", "pave2": "a39a89", "pave3": "bdb4a0", "pave4": "d3cbb5",
    "water0": "1f4660", "water1": "2b5f7e", "water2": "3c7b97", "water3": "5d9fb5", "water4": "9ccfd8",
    "foam": "dcf0ee",
    "wood0": "3e271b", "wood1": "5a3a26", "wood2": "7a5234", "wood3": "9c6b42", "wood4": "bf8f5e",
    "roof0": "262d3a", "roof1": "353f50", "roof2": "465468", "roof3": "5c6d84", "roof4": "7f92a6",
    "groof0": "1f3b33", "groof1": "2b5446", "groof2": "3a6f58", "groof3": "55917a", "groof4": "7fb79c",
    "lac0": "4a1515", "lac1": "6e1f1c", "lac2": "932b24", "lac3": "b8402f", "lac4": "d8664a",
    "plaster0": "9d9482", "plaster1": "c3b9a2", "plaster2": "ddd4bd", "plaster3": "efe8d4",
    "gold0": "6b4a1c", "gold1": "9a6e2a", "gold2": "c9963e", "gold3": "e6bd5e", "gold4": "f7e09a",
    "pine0": "1b3a30", "pine1": "24493a", "pine2": "2f5c47", "pine3": "427558", "pine4": "5f9470",
    "leaf0": "2f5a2e", "leaf1": "40753a", "leaf2": "578f45", "leaf3": "74a954", "leaf4": "9cc66c",
    "bam0": "35562a", "bam1": "4b7434", "bam2": "669440", "bam3": "8cb757", "bam4": "b7d67f",
    "bark0": "2e221c", "bark1": "463328", "bark2": "5f4536", "bark3": "7b5c47",
    "blos0": "9c4a62", "blos1": "c7708a", "blos2": "e39ab0", "blos3": "f4c4d2", "blos4": "fde6ec",
    "rock0": "3f4146", "rock1": "595c60", "rock2": "75777a", "rock3": "979893", "rock4": "b9b8ae",
    "skin0": "9a6548", "skin1": "c98e68", "skin2": "e8b88e", "skin3": "f6d4b0",
    "hair0": "17141a", "hair1": "2a2430", "hair2": "3d3542",
    "white0": "8e96a0", "white1": "c0c8d0", "white2": "e2e8ec", "white3": "f7f9fa",
    "azure0": "1f3f66", "azure1": "2f5d8e", "azure2": "4a80b4", "azure3": "79a9d4",
    "crim0": "4e1220", "crim1": "7a1f2c", "crim2": "a8333a", "crim3": "cf5a4f",
    "fire": "ffb347", "fire2": "ffe08a",
    "dun0": "15141a", "dun1": "24222b", "dun2": "35323c", "dun3": "48444f", "dun4": "5e5965", "dun5": "7a7481",
    "moss": "4d6b3f",
}.items()}


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


def shade(c, f):
    """f < 1 darkens, f > 1 lightens towards white."""
    if f <= 1:
        return (int(c[0] * f), int(c[1] * f), int(c[2] * f), c[3])
    t = min(1.0, f - 1)
    return mix(c, (255, 255, 255, c[3]), t)


def with_alpha(c, a):
    return (c[0], c[1], c[2], a)


def save(img, rel):
    path = os.path.join(OUT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path, optimize=True)
    return path


# --------------------------------------------------------------------------
# Noise that wraps around a tile, so neighbouring tiles always meet cleanly.
# --------------------------------------------------------------------------
class WrapNoise:
    def __init__(self, seed, cells, size=TILE):
        rnd = random.Random(seed)
        self.cells = cells
        self.size = size
        self.grid = [[rnd.uniform(-1, 1) for _ in range(cells)] for _ in range(cells)]

    def __call__(self, x, y):
        c = self.cells
        u = (x / self.size) * c
        v = (y / self.size) * c
        x0, y0 = int(math.floor(u)), int(math.floor(v))
        fx, fy = u - x0, v - y0
        fx = fx * fx * (3 - 2 * fx)
        fy = fy * fy * (3 - 2 * fy)
        g = self.grid
        a = g[y0 % c][x0 % c]
        b = g[y0 % c][(x0 + 1) % c]
        d = g[(y0 + 1) % c][x0 % c]
        e = g[(y0 + 1) % c][(x0 + 1) % c]
        top = a + (b - a) * fx
        bot = d + (e - d) * fx
        return top + (bot - top) * fy


class Fbm:
    def __init__(self, seed, cells=(2, 4, 8), size=TILE, weights=None):
        self.layers = [WrapNoise(seed * 31 + i, c, size) for i, c in enumerate(cells)]
        self.w = weights or [1.0 / (2 ** i) for i in range(len(cells))]
        self.norm = sum(self.w)

    def __call__(self, x, y):
        return sum(w * n(x, y) for w, n in zip(self.w, self.layers)) / self.norm


def hash01(x, y, seed):
    h = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFFFF) / float(0x1000000)


# --------------------------------------------------------------------------
# Sprite helpers: masks, shaded fills, outlines.
# --------------------------------------------------------------------------
def outline(img, dark=0.42, solid=None):
    """Adds a one-pixel outline around the opaque shape, coloured as a darker
    version of the neighbouring pixel (or a fixed colour)."""
    w, h = img.size
    src = img.load()
    out = img.copy()
    dst = out.load()
    for y in range(h):
        for x in range(w):
            if src[x, y][3] > 40:
                continue
            best = None
            for dx, dy in ((0, 1), (0, -1), (1, 0), (-1, 0)):
                nx, ny = x + dx, y + dy
                if 0 <= nx < w and 0 <= ny < h and src[nx, ny][3] > 120:
                    best = src[nx, ny]
                    break
            if best is not None:
                dst[x, y] = solid if solid else with_alpha(shade(best, dark), 255)
    return out


def new(w, h):
    return Image.new("RGBA", (w, h), (0, 0, 0, 0))


def ellipse_mask(w, h, box):
    m = Image.new("L", (w, h), 0)
    ImageDraw.Draw(m).ellipse(box, fill=255)
    return m


def poly_mask(w, h, pts):
    m = Image.new("L", (w, h), 0)
    ImageDraw.Draw(m).polygon(pts, fill=255)
    return m


def shadow_blob(w, h, cx, cy, rx, ry, alpha=90):
    """Soft elliptical ground shadow."""
    img = new(w, h)
    d = ImageDraw.Draw(img)
    for i in range(3):
        a = int(alpha * (0.45 + 0.275 * i))
        d.ellipse((cx - rx + i, cy - ry + i * 0.5, cx + rx - i, cy + ry - i * 0.5), fill=(20, 18, 28, a))
    return img


def alpha_over(dst, src, xy=(0, 0)):
    dst.alpha_composite(src, dest=(int(xy[0]), int(xy[1])))


# ==========================================================================
# TILES (32 x 32)
# ==========================================================================
# Terrain codes used on the corner grid of the maps.
GRASS, DIRT, SAND, WATER, COBBLE, PAVE = "G", "D", "S", "W", "C", "P"

# Corner transition sets: (outer terrain, inner terrain). Each set takes one
# sheet row; the column is the corner mask: TL=1, TR=2, BR=4, BL=8 set where
# the corner is of the inner terrain (0 = all outer, 15 = all inner).
PAIRS = [(GRASS, WATER), (GRASS, DIRT), (GRASS, SAND), (SAND, WATER),
         (GRASS, COBBLE), (GRASS, PAVE), (COBBLE, PAVE)]
PAIR_ROW0 = 1          # sheet row of the first pair
BASE_VARIANTS = {GRASS: 6, DIRT: 2, SAND: 2, COBBLE: 2, PAVE: 2, WATER: 2}
DUNGEON_TOP_ROW = PAIR_ROW0 + len(PAIRS)      # 16 wall tops by open sides N=1 E=2 S=4 W=8
DUNGEON_ROW = DUNGEON_TOP_ROW + 1             # floors, faces
DETAIL_ROW = DUNGEON_ROW + 1                  # ground details (two rows)
DETAIL_NAMES = [
    "flower_red", "flower_white", "flower_yellow", "flower_blue", "flower_pink", "flower_patch",
    "tuft", "tuft_tall", "clover", "pebbles", "pebbles_big", "leaves", "petals", "mushrooms",
    "reeds", "lily",
    "lily_flower", "crack", "crack2", "moss_pave", "puddle", "stump", "bones", "skull",
    "dun_crack", "dun_moss", "dun_rubble", "fern", "herb", "sand_shell", "sand_ripple", "grass_dark",
]


def tileset_layout():
    """Names every tile id of the sheet; used by make_maps.py as well."""
    ids = {}
    col = 0
    for terr in (GRASS, DIRT, SAND, COBBLE, PAVE, WATER):
        for v in range(BASE_VARIANTS[terr]):
            ids["%s%d" % (terr, v)] = col
            col += 1
    for r, (a, b) in enumerate(PAIRS):
        for m in range(16):
            ids["%s%s_%d" % (a, b, m)] = (PAIR_ROW0 + r) * SHEET_COLS + m
    for m in range(16):
        ids["dtop_%d" % m] = DUNGEON_TOP_ROW * SHEET_COLS + m
    dun = ["dfloor0", "dfloor1", "dfloor2", "dfloor3", "dfloor_shadow0", "dfloor_shadow1",
           "dface_0", "dface_1", "dface_2", "dface_3", "dface_torch", "dface_chain",
           "dface_banner", "dvoid", "dstairs", "dfloor_rune"]
    for i, n in enumerate(dun):
        ids[n] = DUNGEON_ROW * SHEET_COLS + i
    for i, n in enumerate(DETAIL_NAMES):
        ids["d_" + n] = DETAIL_ROW * SHEET_COLS + i
    rows = DETAIL_ROW + (len(DETAIL_NAMES) + SHEET_COLS - 1) // SHEET_COLS
    return ids, rows


TILESET = tileset_layout()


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


# ==========================================================================
# Shared pieces for objects: catalogue of every placed image, blob shading.
# ==========================================================================
CATALOG = {}
BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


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


def blob_render(w, h, blobs, ramp, light=(-0.55, -0.7, 0.46), dither=True, ao=0.0):
    """Draws overlapping ellipses as lit volumes. blobs: (cx, cy, rx, ry) or
    (cx, cy, rx, ry, ramp); later blobs lie in front."""
    idx = [[-1] * w for _ in range(h)]
    for i, b in enumerate(blobs):
        cx, cy, rx, ry = b[:4]
        for y in range(max(0, int(cy - ry) - 1), min(h, int(cy + ry) + 2)):
            for x in range(max(0, int(cx - rx) - 1), min(w, int(cx + rx) + 2)):
                dx = (x + 0.5 - cx) / rx
                dy = (y + 0.5 - cy) / ry
                if dx * dx + dy * dy <= 1.0:
                    idx[y][x] = i
    img = new(w, h)
    p = img.load()
    ln = math.sqrt(sum(c * c for c in light))
    lx, ly, lz = (c / ln for c in light)
    for y in range(h):
        for x in range(w):
            i = idx[y][x]
            if i < 0:
                continue
            b = blobs[i]
            cx, cy, rx, ry = b[:4]
            r = b[4] if len(b) > 4 else ramp
            nx = (x + 0.5 - cx) / rx
            ny = (y + 0.5 - cy) / ry
            nz = math.sqrt(max(0.0, 1 - nx * nx - ny * ny))
            it = nx * lx + ny * ly + nz * lz
            it = (it + 0.35) / 1.35
            if ao:
                it -= ao * (y / float(h))
            lv = it * (len(r) - 1)
            if dither:
                lv += (BAYER[y % 4][x % 4] / 16.0 - 0.5) * 0.9
            k = max(0, min(len(r) - 1, int(round(lv))))
            # a back blob is shaded where a front blob overlaps just above it
            if y >= 2 and idx[y - 2][x] > i and k > 0:
                k -= 1
            p[x, y] = r[k]
    return img


def ramp(prefix, n=5):
    return [P["%s%d" % (prefix, i)] for i in range(n)]


# ==========================================================================
# BUILDINGS
# ==========================================================================
ROOF_GREY = ramp("roof")
ROOF_GREEN = ramp("groof")
ROOF_GOLD = [P["gold0"], P["gold1"], P["gold2"], P["gold3"], P["gold4"]]


def draw_roof(img, cx, half_w, y_ridge, y_eave, lift, rp, ridge_half, ornaments=True, finial=False):
    w, h = img.size
    n = 48
    bottom = []
    for i in range(n + 1):
        t = 1 - 2 * i / n
        bottom.append((cx + t * half_w, y_eave - lift * abs(t) ** 2.6))
    side_r = (cx + ridge_half + (half_w - ridge_half) * 0.45 + 2, y_ridge + (y_eave - y_ridge) * 0.5)
    side_l = (cx - ridge_half - (half_w - ridge_half) * 0.45 - 2, side_r[1])
    poly = [(cx - ridge_half, y_ridge), (cx + ridge_half, y_ridge), side_r] + bottom + [side_l]
    m = poly_mask(w, h, poly)
    mp = m.load()
    p = img.load()
    for y in range(h):
        for x in range(w):
            if mp[x, y] < 128:
                continue
            rel = (y - y_ridge) / max(1.0, (y_eave - y_ridge))
            phase = int(x - cx + 1000) % 5
            lv = [0, 1, 2, 3, 2][phase]
            if (y - y_ridge) % 7 == 6:
                lv = max(0, lv - 1)
            if rel < 0.12:
                lv = min(4, lv + 1)
            if x < cx - half_w * 0.35 and lv < 4 and phase == 3:
                lv += 1
            p[x, y] = rp[lv]
    d = ImageDraw.Draw(img)
    # hip ridges
    for sgn, side in ((-1, side_l), (1, side_r)):
        x_end = cx + sgn * ridge_half
        tip = (cx + sgn * half_w, y_eave - lift)
        d.line([(x_end, y_ridge), side, tip], fill=rp[0], width=3)
        d.line([(x_end, y_ridge + 1), (side[0], side[1] - 1), (tip[0], tip[1] - 1)], fill=rp[3], width=1)
    # eave edge with round tile ends
    for x, y in bottom:
        xi, yi = int(round(x)), int(round(y))
        if 0 <= xi < w:
            for k in range(3):
                if 0 <= yi - k < h:
                    p[xi, yi - k] = rp[2] if k else rp[1]
            if 0 <= yi + 1 < h:
                p[xi, yi + 1] = P["ink"]
    for i in range(0, n + 1, 2):
        x, y = bottom[i]
        d.ellipse((x - 1.5, y - 3, x + 1.5, y), fill=rp[3])
        d.point((x, y - 2), fill=rp[4])
    # main ridge
    d.rectangle((cx - ridge_half - 3, y_ridge - 5, cx + ridge_half + 3, y_ridge + 1), fill=rp[0])
    d.line((cx - ridge_half - 3, y_ridge - 5, cx + ridge_half + 3, y_ridge - 5), fill=rp[2])
    d.line((cx - ridge_half - 2, y_ridge - 3, cx + ridge_half + 2, y_ridge - 3), fill=rp[1])
    if ornaments:
        for sgn in (-1, 1):
            xe = cx + sgn * (ridge_half + 3)
            d.polygon([(xe, y_ridge + 1), (xe, y_ridge - 5), (xe + sgn * 2, y_ridge - 11),
                       (xe + sgn * 5, y_ridge - 12), (xe + sgn * 4, y_ridge - 9), (xe + sgn * 2, y_ridge - 8),
                       (xe + sgn * 2, y_ridge + 1)], fill=rp[0])
            d.point((xe + sgn * 3, y_ridge - 11), fill=rp[3])
        # eave tips flick upward
        for sgn in (-1, 1):
            tx = cx + sgn * half_w
            ty = y_eave - lift
            d.polygon([(tx, ty), (tx + sgn * 4, ty - 6), (tx + sgn * 2, ty - 1)], fill=rp[0])
    if finial:
        d.rectangle((cx - 2, y_ridge - 14, cx + 2, y_ridge - 4), fill=P["gold1"])
        d.ellipse((cx - 4, y_ridge - 20, cx + 4, y_ridge - 12), fill=P["gold2"])
        d.point((cx - 2, y_ridge - 18), fill=P["gold4"])


def lattice(img, x0, y0, x1, y1, frame=None):
    d = ImageDraw.Draw(img)
    d.rectangle((x0, y0, x1, y1), fill=P["plaster3"])
    for x in range(x0, x1 + 1):
        for y in range(y0, y1 + 1):
            if (x - x0) % 3 == 0 or (y - y0) % 3 == 0:
                img.putpixel((x, y), P["wood1"])
    d.rectangle((x0 - 1, y0 - 1, x1 + 1, y1 + 1), outline=frame or P["wood0"])
    d.line((x0, y0, x1, y0), fill=P["wood0"])
    d.line((x0, y1 - 1, x1, y1 - 1), fill=P["plaster1"])


def door(img, x0, y0, x1, y1, rich=False):
    d = ImageDraw.Draw(img)
    d.rectangle((x0 - 2, y0 - 2, x1 + 2, y1), fill=P["wood0"])
    d.rectangle((x0, y0, x1, y1), fill=P["lac1"] if rich else P["wood2"])
    mid = (x0 + x1) // 2
    d.line((mid, y0, mid, y1), fill=P["wood0"])
    for x in (x0, mid + 1):
        d.line((x, y0, x, y1), fill=P["lac2"] if rich else P["wood3"])
    for yy in range(y0 + 3, y1 - 1, 4):
        for xx in range(x0 + 2, x1 - 1, 4):
            if xx != mid:
                d.point((xx, yy), fill=P["gold2"] if rich else P["wood1"])
    d.point((mid - 2, (y0 + y1) // 2), fill=P["gold3"])
    d.point((mid + 2, (y0 + y1) // 2), fill=P["gold3"])


def column(img, x, y0, y1, width=4):
    d = ImageDraw.Draw(img)
    d.rectangle((x, y0, x + width - 1, y1), fill=P["lac2"])
    d.line((x, y0, x, y1), fill=P["lac3"])
    d.line((x + width - 1, y0, x + width - 1, y1), fill=P["lac0"])
    d.rectangle((x - 1, y1 - 2, x + width, y1), fill=P["cob2"])


def plinth(img, x0, x1, y0, y1, steps=None):
    d = ImageDraw.Draw(img)
    d.rectangle((x0, y0, x1, y1), fill=P["cob2"])
    d.line((x0, y0, x1, y0), fill=P["cob4"])
    d.line((x0, y1, x1, y1), fill=P["cob0"])
    for x in range(x0 + 10, x1, 14):
        d.line((x, y0 + 2, x, y1 - 1), fill=P["cob1"])
    if steps:
        sx0, sx1 = steps
        for i in range(2):
            d.rectangle((sx0 - 2 - i * 2, y0 + 2 + i * 3, sx1 + 2 + i * 2, y1 + i * 2 if y1 + i * 2 < img.height else img.height - 1),
                        fill=P["cob3"])
            d.line((sx0 - 2 - i * 2, y0 + 2 + i * 3, sx1 + 2 + i * 2, y0 + 2 + i * 3), fill=P["cob4"])


def facade(img, x0, x1, y0, y1, bays, door_bay=None, rich=False, wall=None, open_bays=()):
    """Front wall between x0..x1, y0..y1, split into bays by red columns."""
    d = ImageDraw.Draw(img)
    d.rectangle((x0, y0, x1, y1), fill=wall or P["plaster2"])
    d.rectangle((x0, y1 - 6, x1, y1), fill=P["wood1"])
    d.line((x0, y1 - 6, x1, y1 - 6), fill=P["wood3"])
    bw = (x1 - x0) / float(bays)
    for b in range(bays):
        bx0 = int(x0 + b * bw) + 4
        bx1 = int(x0 + (b + 1) * bw) - 2
        if b == door_bay:
            door(img, bx0 + 2, y0 + 7, bx1 - 2, y1, rich)
        elif b in open_bays:
            d.rectangle((bx0, y0 + 4, bx1, y1), fill=P["wood0"])
        else:
            lattice(img, bx0 + 2, y0 + 7, bx1 - 2, y1 - 11)
    for b in range(bays + 1):
        cxp = int(x0 + b * bw) - (2 if b == bays else 0)
        column(img, min(max(cxp, x0), x1 - 3), y0, y1)
    # beam and the shadow under the eaves
    d.rectangle((x0, y0, x1, y0 + 3), fill=P["lac1"])
    for x in range(x0 + 2, x1 - 1, 6):
        d.rectangle((x, y0 + 1, x + 2, y0 + 2), fill=P["groof3"] if (x // 6) % 2 else P["gold2"])
    sh = new(img.width, img.height)
    sd = ImageDraw.Draw(sh)
    for i in range(5):
        sd.line((x0, y0 + 4 + i, x1, y0 + 4 + i), fill=(10, 8, 16, 120 - i * 24))
    img.alpha_composite(sh)


def make_house(name, W, H, bays, roof_rp=ROOF_GREY, rich=False, y_ridge=12, y_eave=None, wall_top=None,
               lift=7, ridge_frac=0.36, lanterns=False, door_bay=None, open_bays=()):
    img = new(W, H)
    y_plinth = H - 10
    wall_top = wall_top if wall_top is not None else int(H * 0.52)
    y_eave = y_eave if y_eave is not None else wall_top + 4
    alpha_over(img, shadow_blob(W, H, W / 2, H - 6, W / 2 - 2, 6, 70))
    plinth(img, 6, W - 7, y_plinth, H - 2, steps=None)
    db = door_bay if door_bay is not None else bays // 2
    facade(img, 12, W - 13, wall_top, y_plinth, bays, db, rich, open_bays=open_bays)
    bw = (W - 25) / float(bays)
    sx0 = int(12 + db * bw) + 6
    sx1 = int(12 + (db + 1) * bw) - 4
    d = ImageDraw.Draw(img)
    d.rectangle((sx0 - 3, y_plinth + 1, sx1 + 3, H - 1), fill=P["cob3"])
    d.line((sx0 - 3, y_plinth + 1, sx1 + 3, y_plinth + 1), fill=P["cob4"])
    d.line((sx0 - 3, H - 4, sx1 + 3, H - 4), fill=P["cob1"])
    draw_roof(img, W / 2, W / 2 - 2, y_ridge, y_eave, lift, roof_rp, int(W * ridge_frac))
    if lanterns:
        for lx in (int(12 + bw) + 1, int(12 + (bays - 1) * bw) + 1):
            hanging_lantern(img, lx, y_eave + 1)
    img = outline(img, 0.45)
    depth = (wall_top - y_ridge) * 0.75
    coll = (12, y_plinth - depth, W - 24, depth + 8)
    trig = (4, 0, W - 8, y_plinth - depth * 0.5)
    return img, coll, trig


def hanging_lantern(img, x, y):
    d = ImageDraw.Draw(img)
    d.line((x, y, x, y + 3), fill=P["ink"])
    d.ellipse((x - 4, y + 3, x + 4, y + 13), fill=P["lac3"])
    d.line((x - 2, y + 4, x - 2, y + 12), fill=P["lac4"])
    d.line((x + 3, y + 5, x + 3, y + 11), fill=P["lac1"])
    d.rectangle((x - 2, y + 2, x + 2, y + 3), fill=P["gold1"])
    d.rectangle((x - 2, y + 13, x + 2, y + 14), fill=P["gold1"])
    d.line((x, y + 15, x, y + 18), fill=P["gold2"])


def make_hall():
    """Two-storey hall with a green glazed roof and a skirt of eaves."""
    W, H = 224, 200
    img = new(W, H)
    alpha_over(img, shadow_blob(W, H, W / 2, H - 6, W / 2 - 2, 7, 70))
    y_plinth = H - 12
    plinth(img, 4, W - 5, y_plinth, H - 2)
    facade(img, 14, W - 15, 122, y_plinth, 7, 3, rich=True)
    d = ImageDraw.Draw(img)
    d.rectangle((W / 2 - 16, y_plinth + 1, W / 2 + 16, H - 1), fill=P["cob3"])
    d.line((W / 2 - 16, y_plinth + 1, W / 2 + 16, y_plinth + 1), fill=P["cob4"])
    d.line((W / 2 - 16, H - 5, W / 2 + 16, H - 5), fill=P["cob1"])
    # upper storey
    facade(img, 40, W - 41, 64, 112, 5, None, rich=True, wall=P["lac1"])
    # skirt roof between the storeys
    draw_roof(img, W / 2, W / 2 - 2, 104, 128, 8, ROOF_GREEN, int(W * 0.36), ornaments=False)
    d.rectangle((44, 100, W - 45, 104), fill=P["lac1"])
    d.line((44, 100, W - 45, 100), fill=P["lac3"])
    for x in range(46, W - 46, 5):
        d.line((x, 101, x, 103), fill=P["gold2"])
    draw_roof(img, W / 2, W / 2 - 22, 16, 70, 9, ROOF_GREEN, int(W * 0.22), finial=False)
    # plaque under the top eaves (left blank: names are drawn by the game)
    d.rectangle((W / 2 - 16, 72, W / 2 + 16, 84), fill=P["ink2"])
    d.rectangle((W / 2 - 16, 72, W / 2 + 16, 84), outline=P["gold2"])
    d.rectangle((W / 2 - 14, 74, W / 2 + 14, 82), outline=P["gold1"])
    for lx in (60, W - 61):
        hanging_lantern(img, lx, 129)
    img = outline(img, 0.45)
    coll = (14, y_plinth - 86, W - 28, 90)
    trig = (4, 0, W - 8, y_plinth - 44)
    return img, coll, trig


def make_shop():
    W, H = 192, 144
    img, coll, trig = make_house("shop", W, H, 5, ROOF_GREY, rich=False, wall_top=76, y_ridge=12,
                                 door_bay=2, open_bays=(1, 3), lanterns=True)
    d = ImageDraw.Draw(img)
    bw = (W - 25) / 5.0
    # counters with goods in the two open bays
    for b in (1, 3):
        x0 = int(12 + b * bw) + 4
        x1 = int(12 + (b + 1) * bw) - 2
        d.rectangle((x0, 96, x1, 124), fill=P["wood0"])
        d.rectangle((x0 + 2, 84, x1 - 2, 90), fill=P["wood1"])
        for i, c in enumerate((P["lac3"], P["azure2"], P["gold3"], P["leaf3"])):
            jx = x0 + 3 + i * 7
            if jx + 5 < x1:
                d.ellipse((jx, 110, jx + 5, 118), fill=c)
                d.point((jx + 1, 112), fill=P["white3"])
        d.rectangle((x0, 118, x1, 128), fill=P["wood2"])
        d.line((x0, 118, x1, 118), fill=P["wood4"])
    # hanging cloth banner with a coin emblem
    d.rectangle((W - 30, 80, W - 18, 118), fill=P["azure1"])
    d.line((W - 30, 80, W - 30, 118), fill=P["azure2"])
    d.polygon([(W - 30, 118), (W - 24, 113), (W - 18, 118), (W - 18, 122), (W - 30, 122)], fill=P["azure1"])
    d.ellipse((W - 28, 92, W - 20, 100), outline=P["gold3"])
    d.rectangle((W - 25, 95, W - 23, 97), outline=P["gold3"])
    d.line((W - 32, 79, W - 16, 79), fill=P["wood1"])
    img = outline(img, 0.45)
    return img, coll, trig


def make_hut():
    """Field hut with a thatched roof."""
    W, H = 96, 92
    img = new(W, H)
    alpha_over(img, shadow_blob(W, H, W / 2, H - 6, W / 2 - 2, 6, 70))
    y0 = H - 8
    d = ImageDraw.Draw(img)
    d.rectangle((12, 52, W - 13, y0), fill=P["wood2"])
    for x in range(12, W - 12, 5):
        d.line((x, 52, x, y0), fill=P["wood1"])
        d.line((x + 1, 52, x + 1, y0), fill=P["wood3"])
    d.rectangle((40, 62, 56, y0), fill=P["wood0"])
    d.line((40, 62, 56, 62), fill=P["wood1"])
    lattice(img, 18, 60, 30, 70)
    lattice(img, 66, 60, 78, 70)
    d.rectangle((8, y0, W - 9, H - 3), fill=P["dirt1"])
    # thatch: layered straw strands
    n = Fbm(5, (4, 8), size=W)
    poly = [(26, 10), (70, 10), (94, 54), (2, 54)]
    m = poly_mask(W, H, poly)
    mp = m.load()
    p = img.load()
    straw = [P["dirt0"], P["dirt2"], P["sand0"], P["sand1"], P["sand2"]]
    for y in range(H):
        for x in range(W):
            if mp[x, y] > 128:
                v = n(x * 3, y) + ((y % 6) / 6.0) * 0.8 - 0.2
                k = 1 + int((v + 1) * 1.6)
                if (x + (y // 6) * 3) % 4 == 0:
                    k -= 1
                if y > 48:
                    k -= 1
                p[x, y] = straw[max(0, min(4, k))]
    d.line((2, 54, 94, 54), fill=P["dirt0"])
    d.line((26, 10, 70, 10), fill=P["dirt0"])
    d.rectangle((24, 6, 72, 10), fill=P["wood1"])
    d.line((24, 6, 72, 6), fill=P["wood3"])
    img = outline(img, 0.45)
    return img, (12, 38, W - 24, 46), (2, 0, W - 4, 50)


def make_pavilion():
    W, H = 128, 136
    img = new(W, H)
    alpha_over(img, shadow_blob(W, H, W / 2, H - 8, W / 2 - 6, 7, 70))
    d = ImageDraw.Draw(img)
    # stone platform
    d.rectangle((10, H - 30, W - 11, H - 6), fill=P["cob2"])
    d.rectangle((10, H - 30, W - 11, H - 27), fill=P["cob3"])
    d.line((10, H - 30, W - 11, H - 30), fill=P["cob4"])
    d.line((10, H - 6, W - 11, H - 6), fill=P["cob0"])
    for x in range(18, W - 12, 12):
        d.line((x, H - 26, x, H - 7), fill=P["cob1"])
    d.rectangle((W / 2 - 14, H - 6, W / 2 + 14, H - 2), fill=P["cob3"])
    # bench and railing between the columns
    d.rectangle((22, H - 48, W - 23, H - 44), fill=P["lac1"])
    for x in range(24, W - 24, 6):
        d.line((x, H - 44, x, H - 32), fill=P["lac2"])
    d.rectangle((22, H - 34, W - 23, H - 31), fill=P["lac1"])
    for cx in (20, W - 24):
        column(img, cx, 62, H - 30, width=5)
    for cx in (44, W - 48):
        column(img, cx, 66, H - 34, width=4)
    draw_roof(img, W / 2, W / 2 - 2, 20, 70, 12, ROOF_GREEN, 4, ornaments=True, finial=True)
    img = outline(img, 0.45)
    return img, (14, H - 40, W - 28, 28), (4, 0, W - 8, H - 44)


def make_gate():
    """Memorial archway over the road; the middle stays walkable."""
    W, H = 192, 150
    img = new(W, H)
    d = ImageDraw.Draw(img)
    alpha_over(img, shadow_blob(W, H, W / 2, H - 5, W / 2 - 4, 5, 60))
    for x in (18, W - 30):
        d.rectangle((x - 4, H - 14, x + 15, H - 2), fill=P["cob2"])
        d.line((x - 4, H - 14, x + 15, H - 14), fill=P["cob4"])
        d.line((x - 4, H - 2, x + 15, H - 2), fill=P["cob0"])
        column(img, x, 56, H - 12, width=12)
    for x in (56, W - 68):
        column(img, x, 62, H - 40, width=8)
    d.rectangle((14, 70, W - 15, 80), fill=P["lac1"])
    d.line((14, 70, W - 15, 70), fill=P["lac3"])
    d.rectangle((14, 90, W - 15, 96), fill=P["lac1"])
    d.line((14, 90, W - 15, 90), fill=P["lac3"])
    for x in range(18, W - 18, 8):
        d.rectangle((x, 73, x + 4, 77), fill=P["groof3"] if (x // 8) % 2 else P["gold2"])
    d.rectangle((W / 2 - 26, 80, W / 2 + 26, 90), fill=P["ink2"])
    d.rectangle((W / 2 - 26, 80, W / 2 + 26, 90), outline=P["gold2"])
    draw_roof(img, W / 2, 52, 14, 56, 7, ROOF_GREY, 30)
    draw_roof(img, 34, 28, 34, 66, 6, ROOF_GREY, 12)
    draw_roof(img, W - 34, 28, 34, 66, 6, ROOF_GREY, 12)
    img = outline(img, 0.45)
    cols = [(12, H - 16, 24, 14), (W - 36, H - 16, 24, 14)]
    return img, cols, (0, 0, W, H - 24)


def make_wall_h():
    W, H = 96, 52
    img = new(W, H)
    d = ImageDraw.Draw(img)
    d.rectangle((0, 18, W - 1, H - 4), fill=P["plaster2"])
    for x in range(0, W, 3):
        if hash01(x, 3, 1) < 0.3:
            d.point((x, 24 + int(hash01(x, 4, 2) * 14)), fill=P["plaster1"])
    d.rectangle((0, H - 12, W - 1, H - 2), fill=P["cob2"])
    d.line((0, H - 12, W - 1, H - 12), fill=P["cob3"])
    for x in range(6, W, 16):
        d.line((x, H - 11, x, H - 3), fill=P["cob1"])
    d.line((0, H - 6, W - 1, H - 6), fill=P["cob1"])
    # a lattice window in the middle
    lattice(img, W // 2 - 9, 24, W // 2 + 9, 34)
    # tiled cap
    for x in range(W):
        for y in range(6, 20):
            ph = x % 5
            lv = [0, 1, 2, 3, 2][ph]
            if y < 9:
                lv = min(4, lv + 1)
            img.putpixel((x, y), ROOF_GREY[lv])
    d.rectangle((0, 2, W - 1, 6), fill=ROOF_GREY[0])
    d.line((0, 2, W - 1, 2), fill=ROOF_GREY[3])
    for x in range(1, W, 4):
        d.ellipse((x, 17, x + 3, 20), fill=ROOF_GREY[3])
    d.line((0, 21, W - 1, 21), fill=(30, 26, 34, 255))
    sh = new(W, H)
    sd = ImageDraw.Draw(sh)
    for i in range(4):
        sd.line((0, 22 + i, W, 22 + i), fill=(10, 8, 16, 90 - i * 22))
    img.alpha_composite(sh)
    img = outline(img, 0.45)
    return img, (0, H - 20, W, 18), (0, 0, W, H - 24)


def make_fence(vertical=False):
    if not vertical:
        W, H = 96, 36
        img = new(W, H)
        d = ImageDraw.Draw(img)
        for y in (12, 22):
            d.rectangle((0, y, W - 1, y + 3), fill=P["wood2"])
            d.line((0, y, W - 1, y), fill=P["wood4"])
            d.line((0, y + 3, W - 1, y + 3), fill=P["wood0"])
        for x in (2, 34, 66):
            d.rectangle((x, 4, x + 5, H - 3), fill=P["wood2"])
            d.line((x, 4, x, H - 3), fill=P["wood4"])
            d.line((x + 5, 4, x + 5, H - 3), fill=P["wood0"])
            d.rectangle((x, 3, x + 5, 5), fill=P["wood3"])
        img = outline(img, 0.45)
        return img, (0, H - 12, W, 10), None
    W, H = 16, 96
    img = new(W, H)
    d = ImageDraw.Draw(img)
    d.rectangle((6, 0, 9, H - 8), fill=P["wood2"])
    d.line((6, 0, 6, H - 8), fill=P["wood4"])
    for y in (0, 32, 64):
        d.rectangle((3, y + 8, 12, y + 24), fill=P["wood2"])
        d.line((3, y + 8, 12, y + 8), fill=P["wood4"])
        d.line((12, y + 8, 12, y + 24), fill=P["wood0"])
        d.rectangle((3, y + 8, 12, y + 10), fill=P["wood3"])
    img = outline(img, 0.45)
    return img, (2, 4, 12, H - 6), None


def make_well():
    W, H = 64, 76
    img = new(W, H)
    alpha_over(img, shadow_blob(W, H, W / 2, H - 8, 26, 6, 80))
    d = ImageDraw.Draw(img)
    # stone ring
    d.ellipse((6, H - 40, W - 7, H - 8), fill=P["cob1"])
    d.rectangle((6, H - 28, W - 7, H - 16), fill=P["cob1"])
    d.ellipse((6, H - 30, W - 7, H - 6), fill=P["cob1"])
    for x in range(8, W - 8, 9):
        d.line((x, H - 24, x, H - 10), fill=P["cob0"])
    d.line((8, H - 17, W - 9, H - 17), fill=P["cob0"])
    d.ellipse((6, H - 42, W - 7, H - 20), fill=P["cob3"])
    d.ellipse((12, H - 38, W - 13, H - 24), fill=P["water0"])
    d.ellipse((18, H - 35, W - 24, H - 30), fill=P["water2"])
    # posts, beam, little roof and bucket
    for x in (8, W - 13):
        d.rectangle((x, 12, x + 4, H - 26), fill=P["wood2"])
        d.line((x, 12, x, H - 26), fill=P["wood4"])
    d.rectangle((8, 18, W - 9, 21), fill=P["wood1"])
    d.ellipse((W / 2 - 4, 16, W / 2 + 4, 24), fill=P["wood3"])
    d.line((W / 2, 24, W / 2, 34), fill=P["ink2"])
    d.rectangle((W / 2 - 4, 34, W / 2 + 4, 41), fill=P["wood2"])
    d.line((W / 2 - 4, 36, W / 2 + 4, 36), fill=P["gold1"])
    img2 = new(W, H)
    draw_roof(img2, W / 2, W / 2 - 2, 6, 16, 4, ROOF_GREY, 10, ornaments=False)
    img.alpha_composite(img2)
    img = outline(img, 0.45)
    return img, (6, H - 36, W - 12, 28), (0, 0, W, H - 30)


def make_stone_lantern():
    W, H = 32, 60
    img = new(W, H)
    alpha_over(img, shadow_blob(W, H, W / 2, H - 5, 12, 4, 80))
    d = ImageDraw.Draw(img)
    d.rectangle((8, H - 10, 23, H - 4), fill=P["rock2"])
    d.line((8, H - 10, 23, H - 10), fill=P["rock4"])
    d.rectangle((13, 30, 18, H - 10), fill=P["rock2"])
    d.line((13, 30, 13, H - 10), fill=P["rock3"])
    d.rectangle((9, 26, 22, 30), fill=P["rock2"])
    d.rectangle((10, 14, 21, 26), fill=P["rock1"])
    d.rectangle((13, 17, 18, 23), fill=P["fire"])
    d.rectangle((14, 18, 17, 21), fill=P["fire2"])
    d.polygon([(4, 15), (16, 5), (27, 15)], fill=P["rock2"])
    d.line((4, 15, 16, 5), fill=P["rock4"])
    d.rectangle((14, 1, 17, 6), fill=P["rock3"])
    img = outline(img, 0.42)
    glow = new(W, H)
    gd = ImageDraw.Draw(glow)
    gd.ellipse((6, 10, 25, 30), fill=(255, 190, 90, 40))
    glow.alpha_composite(img)
    return glow, (8, H - 12, 16, 8), (0, 0, W, H - 12)


def make_post_lantern():
    W, H = 32, 84
    img = new(W, H)
    alpha_over(img, shadow_blob(W, H, 12, H - 4, 8, 3, 80))
    d = ImageDraw.Draw(img)
    d.rectangle((9, 6, 12, H - 4), fill=P["wood1"])
    d.line((9, 6, 9, H - 4), fill=P["wood3"])
    d.rectangle((7, H - 8, 14, H - 3), fill=P["cob2"])
    d.rectangle((9, 8, 26, 10), fill=P["wood1"])
    d.line((9, 8, 26, 8), fill=P["wood3"])
    glow = new(W, H)
    gd = ImageDraw.Draw(glow)
    gd.ellipse((12, 10, 31, 36), fill=(255, 120, 60, 45))
    img.alpha_composite(glow)
    hanging_lantern(img, 23, 10)
    img = outline(img, 0.42)
    return img, (6, H - 10, 10, 8), (0, 0, W, H - 12)


def make_censer():
    W, H = 56, 56
    img = new(W, H)
    alpha_over(img, shadow_blob(W, H, W / 2, H - 5, 22, 5, 80))
    d = ImageDraw.Draw(img)
    bronze = [P["gold0"], P["gold1"], mix(P["gold1"], P["groof2"], 0.4), P["gold2"], P["gold3"]]
    for x in (14, 26, 38):
        d.rectangle((x, H - 16, x + 4, H - 5), fill=bronze[1])
    body = blob_render(W, H, [(W / 2, 30, 20, 13)], bronze)
    img.alpha_composite(body)
    d.rectangle((10, 16, W - 11, 20), fill=bronze[3])
    d.line((10, 16, W - 11, 16), fill=bronze[4])
    for x in (14, W - 19):
        d.rectangle((x, 8, x + 4, 16), outline=bronze[1])
    for x in range(16, W - 16, 6):
        d.point((x, 30), fill=P["groof3"])
        d.point((x + 2, 34), fill=P["groof3"])
    d.ellipse((W / 2 - 9, 14, W / 2 + 9, 20), fill=P["ink2"])
    img = outline(img, 0.45)
    return img, (8, H - 22, W - 16, 16), (0, 0, W, H - 22)


def make_rock(kind):
    rr = [P["rock0"], P["rock1"], P["rock2"], P["rock3"], P["rock4"]]
    if kind == "large":
        W, H = 72, 56
        blobs = [(24, 34, 18, 14), (46, 32, 20, 17), (34, 40, 22, 12), (56, 42, 12, 9)]
        coll, trig = (8, 34, 56, 16), (0, 0, W, 34)
    elif kind == "small":
        W, H = 36, 28
        blobs = [(15, 17, 11, 8), (23, 18, 9, 7)]
        coll, trig = (4, 14, 28, 10), None
    else:   # tall scholar's rock with holes
        W, H = 44, 72
        blobs = [(22, 56, 15, 11), (20, 40, 11, 14), (25, 24, 10, 12), (19, 12, 7, 8), (28, 48, 9, 9)]
        coll, trig = (6, 54, 32, 12), (0, 0, W, 52)
    img = new(W, H)
    alpha_over(img, shadow_blob(W, H, W / 2, H - 5, W / 2 - 3, 4, 80))
    img.alpha_composite(blob_render(W, H, blobs, rr))
    if kind == "tall":
        d = ImageDraw.Draw(img)
        d.ellipse((17, 26, 23, 33), fill=P["rock0"])
        d.ellipse((24, 42, 28, 47), fill=P["rock0"])
        d.ellipse((15, 10, 19, 14), fill=P["rock0"])
    if kind == "large":
        d = ImageDraw.Draw(img)
        d.line((40, 24, 44, 34), fill=P["rock1"])
        for x, y in ((20, 44), (24, 46), (50, 46), (30, 48)):
            d.point((x, y), fill=P["moss"])
    img = outline(img, 0.45)
    return img, coll, trig


def make_bridge():
    """Wooden bridge crossing a river that runs north-south; one tile and a
    half of deck between the railings."""
    W, H = 160, 92
    img = new(W, H)
    d = ImageDraw.Draw(img)
    deck0, deck1 = 14, H - 18
    for x in range(8, W - 8):
        k = (x // 6) % 2
        col = P["wood3"] if k else P["wood2"]
        if x % 6 == 0:
            col = P["wood0"]
        d.line((x, deck0, x, deck1), fill=col)
    for x in range(8, W - 8, 6):
        if hash01(x, 1, 3) < 0.5:
            d.point((x + 2, deck0 + 12 + int(hash01(x, 2, 3) * 30)), fill=P["wood1"])
    d.line((8, deck1, W - 9, deck1), fill=P["wood0"])
    d.rectangle((8, deck1 + 1, W - 9, deck1 + 5), fill=P["wood1"])
    # railings, back and front
    for y0 in (2, H - 26):
        d.rectangle((4, y0 + 6, W - 5, y0 + 9), fill=P["lac2"])
        d.line((4, y0 + 6, W - 5, y0 + 6), fill=P["lac4"])
        for x in range(4, W - 4, 24):
            d.rectangle((x, y0, x + 4, y0 + 14), fill=P["lac2"])
            d.line((x, y0, x, y0 + 14), fill=P["lac4"])
            d.rectangle((x, y0, x + 4, y0 + 2), fill=P["gold2"])
    img = outline(img, 0.45)
    # railings are solid, the deck between them is walkable
    return img, [(0, 0, W, 14), (0, H - 20, W, 14)], None


def make_stall():
    W, H = 96, 84
    img = new(W, H)
    alpha_over(img, shadow_blob(W, H, W / 2, H - 6, W / 2 - 4, 6, 70))
    d = ImageDraw.Draw(img)
    for x in (10, W - 14):
        d.rectangle((x, 18, x + 3, H - 8), fill=P["wood1"])
    d.rectangle((6, 46, W - 7, 62), fill=P["wood2"])
    d.line((6, 46, W - 7, 46), fill=P["wood4"])
    d.rectangle((6, 62, W - 7, H - 10), fill=P["wood1"])
    for i, c in enumerate((P["lac3"], P["gold3"], P["leaf3"], P["blos2"], P["azure3"], P["sand2"])):
        x = 12 + i * 12
        d.ellipse((x, 38, x + 9, 47), fill=c)
        d.point((x + 2, 40), fill=P["white3"])
    # striped awning
    for x in range(0, W):
        for y in range(8, 26):
            stripe = ((x + (y - 8) // 3) // 8) % 2
            img.putpixel((x, y), P["lac3"] if stripe else P["plaster3"])
    for x in range(0, W, 8):
        d.polygon([(x, 26), (x + 8, 26), (x + 4, 30)], fill=P["lac3"] if (x // 8) % 2 else P["plaster3"])
    d.line((0, 8, W - 1, 8), fill=P["lac1"])
    img = outline(img, 0.45)
    return img, (4, 46, W - 8, 30), (0, 0, W, 40)


def make_crates():
    W, H = 48, 44
    img = new(W, H)
    alpha_over(img, shadow_blob(W, H, W / 2, H - 4, 20, 4, 70))
    d = ImageDraw.Draw(img)

    def crate(x, y, s):
        d.rectangle((x, y, x + s, y + s), fill=P["wood3"])
        d.rectangle((x, y, x + s, y + 3), fill=P["wood4"])
        d.rectangle((x, y, x + s, y + s), outline=P["wood1"])
        d.line((x, y + s, x + s, y + 4), fill=P["wood1"])
    crate(4, 18, 22)
    crate(24, 22, 18)
    crate(12, 2, 16)
    img = outline(img, 0.45)
    return img, (2, 28, 44, 14), None


def make_barrel():
    W, H = 28, 36
    img = new(W, H)
    alpha_over(img, shadow_blob(W, H, W / 2, H - 3, 11, 3, 70))
    wood = [P["wood0"], P["wood1"], P["wood2"], P["wood3"], P["wood4"]]
    img.alpha_composite(blob_render(W, H, [(14, 19, 11, 14)], wood))
    d = ImageDraw.Draw(img)
    for y in (10, 26):
        d.line((4, y, 24, y), fill=P["cob1"])
    d.ellipse((4, 4, 24, 11), fill=P["wood3"])
    d.ellipse((7, 5, 21, 10), outline=P["wood1"])
    img = outline(img, 0.45)
    return img, (3, 22, 22, 10), None


def make_pillar():
    W, H = 36, 96
    img = new(W, H)
    alpha_over(img, shadow_blob(W, H, W / 2, H - 5, 16, 4, 90))
    d = ImageDraw.Draw(img)
    st = [P["dun1"], P["dun2"], P["dun3"], P["dun4"], P["dun5"]]
    d.rectangle((3, H - 14, W - 4, H - 4), fill=st[2])
    d.line((3, H - 14, W - 4, H - 14), fill=st[4])
    for x in range(8, W - 8):
        t = (x - 8) / float(W - 16)
        lv = 4 if t < 0.2 else 3 if t < 0.45 else 2 if t < 0.8 else 1
        d.line((x, 12, x, H - 14), fill=st[lv])
    for y in range(20, H - 14, 18):
        d.line((8, y, W - 9, y), fill=st[1])
    d.rectangle((3, 4, W - 4, 12), fill=st[2])
    d.line((3, 4, W - 4, 4), fill=st[4])
    d.line((10, 30, 13, 38), fill=st[0])
    img = outline(img, 0.5)
    return img, (4, H - 16, W - 8, 12), (0, 0, W, H - 18)


def make_brazier():
    W, H = 48, 64
    img = new(W, H)
    glow = new(W, H)
    gd = ImageDraw.Draw(glow)
    for r, a in ((23, 30), (16, 55), (10, 80)):
        gd.ellipse((24 - r, 20 - r, 24 + r, 20 + r), fill=(255, 150, 60, a))
    img.alpha_composite(glow)
    alpha_over(img, shadow_blob(W, H, W / 2, H - 5, 16, 4, 90))
    d = ImageDraw.Draw(img)
    for x0, x1 in ((12, 20), (28, 36)):
        d.line((x0, H - 6, x1, 34), fill=P["cob0"], width=3)
    d.line((24, H - 6, 24, 34), fill=P["cob0"], width=3)
    d.polygon([(8, 28), (40, 28), (34, 38), (14, 38)], fill=P["cob1"])
    d.line((8, 28, 40, 28), fill=P["cob3"])
    fl = [(12, 28), (16, 14), (20, 20), (24, 6), (28, 18), (32, 12), (36, 28)]
    d.polygon(fl, fill=P["fire"])
    d.polygon([(17, 28), (21, 18), (24, 12), (28, 20), (31, 28)], fill=P["fire2"])
    out = outline(img, 0.45)
    return out, (10, H - 16, 28, 12), (0, 0, W, H - 18)


def make_portal():
    """Stone arch with a swirling mist: the way out of the dungeon."""
    W, H = 96, 104
    img = new(W, H)
    d = ImageDraw.Draw(img)
    glow = new(W, H)
    gd = ImageDraw.Draw(glow)
    for i in range(10):
        r = 32 - i * 3
        gd.ellipse((48 - r, 58 - r * 1.2, 48 + r, 58 + r * 1.2), fill=(90 + i * 12, 170 + i * 6, 200 + i * 4, 60 + i * 12))
    img.alpha_composite(glow)
    for i in range(5):
        a0 = i * 72
        d.arc((22 + i * 3, 30 + i * 3, 74 - i * 3, 92 - i * 3), a0, a0 + 150, fill=(220, 250, 255, 200))
    st = [P["dun1"], P["dun2"], P["dun3"], P["dun4"], P["dun5"]]
    for x in (6, W - 20):
        d.rectangle((x, 24, x + 14, H - 6), fill=st[3])
        d.line((x, 24, x, H - 6), fill=st[4])
        d.line((x + 14, 24, x + 14, H - 6), fill=st[1])
        for y in range(30, H - 6, 14):
            d.line((x, y, x + 14, y), fill=st[1])
    d.rectangle((2, 10, W - 3, 26), fill=st[2])
    d.line((2, 10, W - 3, 10), fill=st[4])
    d.rectangle((W / 2 - 10, 12, W / 2 + 10, 24), outline=(140, 210, 225, 255))
    d.point((W / 2, 18), fill=(200, 250, 255, 255))
    img = outline(img, 0.5)
    return img, [(4, H - 16, 18, 12), (W - 22, H - 16, 18, 12)], (0, 0, W, H - 30)


def make_chest():
    W, H = 32, 32
    img = new(W, H)
    alpha_over(img, shadow_blob(W, H, 16, 28, 12, 3, 80))
    d = ImageDraw.Draw(img)
    d.rectangle((5, 14, 26, 27), fill=P["lac2"])
    d.rectangle((5, 8, 26, 14), fill=P["lac3"])
    d.line((5, 8, 26, 8), fill=P["lac4"])
    for x in (5, 15, 25):
        d.rectangle((x, 8, x + 1, 27), fill=P["gold2"])
    d.rectangle((14, 13, 17, 17), fill=P["gold3"])
    d.point((15, 15), fill=P["ink"])
    img = outline(img, 0.45)
    return img, (5, 16, 22, 12), None


# ==========================================================================
# TREES
# ==========================================================================
def trunk(img, x, y_base, y_top, w_base, w_top, bark, lean=0.0, seed=0):
    for y in range(int(y_top), int(y_base) + 1):
        t = (y_base - y) / float(y_base - y_top)
        cx = x + lean * t * t * 10 + math.sin(t * 4 + seed) * 1.5
        hw = (w_base + (w_top - w_base) * t) / 2.0
        if y > y_base - 4:
            hw += (y - (y_base - 4)) * 0.8
        for xx in range(int(cx - hw), int(cx + hw) + 1):
            rel = (xx - (cx - hw)) / max(1.0, 2 * hw)
            lv = 3 if rel < 0.25 else 2 if rel < 0.6 else 1 if rel < 0.85 else 0
            if hash01(xx, y // 3, seed) < 0.18:
                lv = max(0, lv - 1)
            img.putpixel((xx, y), bark[lv])
    return img


def branch(img, pts, bark, width=3):
    d = ImageDraw.Draw(img)
    d.line(pts, fill=bark[1], width=width)
    d.line([(x, y - 1) for x, y in pts], fill=bark[2], width=1)


BARK = [P["bark0"], P["bark1"], P["bark2"], P["bark3"]]
PINE_BARK = [P["bark0"], mix(P["bark1"], P["lac0"], 0.3), mix(P["bark2"], P["lac1"], 0.3), mix(P["bark3"], P["lac2"], 0.25)]


def make_pine(seed, W=104, H=136):
    rnd = random.Random(seed)
    img = new(W, H)
    alpha_over(img, shadow_blob(W, H, W / 2, H - 8, 26, 6, 90))
    cx = W / 2
    base = H - 8
    trunk(img, cx, base, 40, 12, 5, PINE_BARK, lean=rnd.uniform(-0.6, 0.6), seed=seed)
    pads = []
    tiers = [(58, 40, 8), (78, 34, 7), (98, 26, 6), (40, 26, 6), (24, 16, 5)]
    if seed % 2:
        tiers = [(62, 42, 8), (86, 30, 7), (44, 30, 6), (26, 18, 5)]
    for ty, spread, ry in tiers:
        side = rnd.choice((-1, 1))
        px = cx + side * rnd.uniform(4, 14) if ty > 50 else cx + rnd.uniform(-6, 6)
        branch(img, [(cx, ty + 10), (px, ty + 3)], PINE_BARK, 3)
        for k in range(rnd.randint(4, 6)):
            bx = px + rnd.uniform(-spread * 0.6, spread * 0.6)
            by = ty + rnd.uniform(-3, 3)
            pads.append((bx, by, rnd.uniform(8, 13) * (spread / 36.0) + 4, ry + rnd.uniform(-1, 1.5)))
    pads.sort(key=lambda b: b[1])
    pr = ramp("pine")
    foliage = blob_render(W, H, pads, pr)
    img.alpha_composite(foliage)
    img = outline(img, 0.45)
    return img, (cx - 8, base - 8, 16, 10), (4, 0, W - 8, base - 10)


def make_willow(seed, W=120, H=136):
    rnd = random.Random(seed)
    img = new(W, H)
    alpha_over(img, shadow_blob(W, H, W / 2, H - 8, 30, 6, 80))
    cx = W / 2
    base = H - 8
    trunk(img, cx, base, 44, 14, 7, BARK, lean=0.3, seed=seed)
    branch(img, [(cx, 60), (cx - 22, 40)], BARK, 4)
    branch(img, [(cx, 56), (cx + 26, 42)], BARK, 4)
    lr = [P["leaf1"], P["leaf2"], P["leaf3"], P["leaf4"], mix(P["leaf4"], P["sand3"], 0.4)]
    blobs = []
    for _ in range(14):
        blobs.append((cx + rnd.uniform(-38, 38), rnd.uniform(22, 44), rnd.uniform(10, 15), rnd.uniform(8, 11)))
    blobs.sort(key=lambda b: b[1])
    canopy = blob_render(W, H, blobs, lr)
    img.alpha_composite(canopy)
    d = ImageDraw.Draw(img)
    # hanging strands
    for i in range(46):
        x0 = cx + rnd.uniform(-46, 46)
        y0 = rnd.uniform(30, 46)
        length = rnd.uniform(30, 70) * (1 - abs(x0 - cx) / 80.0)
        col = rnd.choice(lr[1:4])
        pts = []
        for t in range(int(length)):
            pts.append((x0 + math.sin(t * 0.12 + i) * 1.2 + t * 0.04, y0 + t))
        if len(pts) > 1:
            d.line(pts, fill=col, width=1)
            for j in range(2, len(pts), 4):
                x, y = pts[j]
                d.point((x + 1, y), fill=lr[3] if j % 8 else lr[4])
    img = outline(img, 0.5)
    return img, (cx - 9, base - 8, 18, 10), (4, 0, W - 8, base - 10)


def make_bamboo(seed, W=88, H=144):
    rnd = random.Random(seed)
    img = new(W, H)
    alpha_over(img, shadow_blob(W, H, W / 2, H - 8, 28, 6, 80))
    d = ImageDraw.Draw(img)
    br = ramp("bam")
    stalks = []
    for i in range(8):
        x = W / 2 + rnd.uniform(-20, 20)
        top = rnd.uniform(6, 40)
        lean = rnd.uniform(-0.12, 0.12)
        stalks.append((x, top, lean, rnd.choice((3, 4))))
    stalks.sort(key=lambda s: s[1])
    leaves = []
    for x, top, lean, wdt in stalks:
        base = H - 8 - rnd.uniform(0, 5)
        y = base
        seg = rnd.uniform(12, 17)
        while y > top:
            xx = x + (base - y) * lean
            for k in range(wdt):
                col = br[3] if k == 0 else br[2] if k < wdt - 1 else br[1]
                img.putpixel((int(xx) + k, int(y)), col)
            if int(base - y) % int(seg) == 0:
                for k in range(-1, wdt + 1):
                    img.putpixel((int(xx) + k, int(y)), br[4] if k < wdt // 2 else br[0])
                if y < base - 30:
                    leaves.append((xx, y))
            y -= 1
        leaves.append((x + (base - top) * lean, top))
    lr = [P["bam1"], P["bam2"], P["bam3"], P["leaf2"]]
    for lx, ly in leaves:
        for _ in range(rnd.randint(3, 6)):
            ang = rnd.uniform(-2.6, -0.5) if rnd.random() < 0.5 else rnd.uniform(0.5 - math.pi, -math.pi + 2.6)
            ang = rnd.uniform(0.25, 1.0) * rnd.choice((-1, 1))
            length = rnd.uniform(7, 12)
            x1 = lx + math.cos(ang) * length * (1 if ang > 0 else -1)
            y1 = ly + abs(math.sin(ang)) * length * 0.6 + rnd.uniform(-3, 4)
            col = rnd.choice(lr)
            d.line((lx, ly, x1, y1), fill=col, width=2)
            d.line((lx, ly - 1, (lx + x1) / 2, (ly + y1) / 2 - 1), fill=br[4], width=1)
    img = outline(img, 0.5)
    return img, (W / 2 - 20, H - 20, 40, 12), (2, 0, W - 4, H - 22)


def make_blossom(seed, W=104, H=120):
    rnd = random.Random(seed)
    img = new(W, H)
    alpha_over(img, shadow_blob(W, H, W / 2, H - 8, 24, 5, 80))
    cx = W / 2
    base = H - 8
    trunk(img, cx, base, 52, 11, 5, BARK, lean=-0.4, seed=seed)
    for pts in ([(cx, 62), (cx - 20, 44), (cx - 34, 38)], [(cx + 1, 58), (cx + 18, 40), (cx + 30, 34)],
                [(cx - 1, 56), (cx - 4, 30)]):
        branch(img, pts, BARK, 3)
    blobs = []
    for _ in range(16):
        blobs.append((cx + rnd.uniform(-36, 36), rnd.uniform(18, 58), rnd.uniform(7, 12), rnd.uniform(6, 10)))
    blobs.sort(key=lambda b: b[1])
    pr = [P["blos0"], P["blos1"], P["blos2"], P["blos3"], P["blos4"]]
    fl = blob_render(W, H, blobs, pr)
    img.alpha_composite(fl)
    d = ImageDraw.Draw(img)
    for _ in range(26):
        x, y = rnd.uniform(10, W - 10), rnd.uniform(14, 62)
        if img.getpixel((int(x), int(y)))[3] > 0:
            d.point((x, y), fill=P["white3"])
    img = outline(img, 0.5)
    for _ in range(10):
        x, y = rnd.uniform(14, W - 14), rnd.uniform(70, H - 6)
        img.putpixel((int(x), int(y)), P["blos3"])
    return img, (cx - 7, base - 8, 14, 10), (4, 0, W - 8, base - 10)


def make_round_tree(seed, W=104, H=124):
    rnd = random.Random(seed)
    img = new(W, H)
    alpha_over(img, shadow_blob(W, H, W / 2, H - 8, 28, 6, 90))
    cx = W / 2
    base = H - 8
    trunk(img, cx, base, 60, 12, 7, BARK, seed=seed)
    blobs = []
    for i in range(18):
        a = rnd.uniform(0, 2 * math.pi)
        r = rnd.uniform(0, 26)
        blobs.append((cx + math.cos(a) * r * 1.2, 44 + math.sin(a) * r * 0.8, rnd.uniform(12, 17), rnd.uniform(11, 15)))
    blobs.sort(key=lambda b: b[1])
    img.alpha_composite(blob_render(W, H, blobs, ramp("leaf")))
    img = outline(img, 0.45)
    return img, (cx - 8, base - 8, 16, 10), (4, 0, W - 8, base - 10)


def make_bush(seed):
    rnd = random.Random(seed)
    W, H = 52, 40
    img = new(W, H)
    alpha_over(img, shadow_blob(W, H, W / 2, H - 5, 22, 4, 80))
    blobs = [(14 + rnd.uniform(-2, 2), 24, 11, 9), (36, 24, 12, 9), (25, 18, 12, 10), (26, 27, 14, 8)]
    img.alpha_composite(blob_render(W, H, blobs, ramp("leaf")))
    if seed % 2:
        d = ImageDraw.Draw(img)
        for _ in range(6):
            d.point((rnd.uniform(12, 40), rnd.uniform(12, 30)), fill=P["lac4"])
    img = outline(img, 0.45)
    return img, (6, 22, W - 12, 12), None


def make_objects():
    houses = {
        "houses/house_small.png": make_house("small", 96, 100, 3, ROOF_GREY, wall_top=54, y_ridge=12),
        "houses/house_small_green.png": make_house("small_g", 96, 100, 3, ROOF_GREEN, wall_top=54, y_ridge=12),
        "houses/house_medium.png": make_house("medium", 160, 128, 5, ROOF_GREY, wall_top=66, y_ridge=12, lanterns=True),
        "houses/house_long.png": make_house("long", 224, 124, 7, ROOF_GREY, wall_top=64, y_ridge=14, ridge_frac=0.4),
        "houses/hall.png": make_hall(),
        "houses/shop.png": make_shop(),
        "houses/hut.png": make_hut(),
        "houses/pavilion.png": make_pavilion(),
        "houses/gate.png": make_gate(),
    }
    for rel, (img, coll, trig) in houses.items():
        register(rel, img, "house", coll if not isinstance(coll, list) else None, trig,
                 **({"collisions": [list(map(int, c)) for c in coll]} if isinstance(coll, list) else {}))
    props = {
        "props/wall.png": (make_wall_h(), "house"),
        "props/fence_h.png": (make_fence(False), "house"),
        "props/fence_v.png": (make_fence(True), "house"),
        "props/well.png": (make_well(), "house"),
        "props/stone_lantern.png": (make_stone_lantern(), "house"),
        "props/post_lantern.png": (make_post_lantern(), "house"),
        "props/censer.png": (make_censer(), "house"),
        "props/rock_large.png": (make_rock("large"), "house"),
        "props/rock_small.png": (make_rock("small"), "decor"),
        "props/rock_tall.png": (make_rock("tall"), "house"),
        "props/bridge.png": (make_bridge(), "decor"),
        "props/stall.png": (make_stall(), "house"),
        "props/crates.png": (make_crates(), "decor"),
        "props/barrel.png": (make_barrel(), "decor"),
        "props/pillar.png": (make_pillar(), "house"),
        "props/brazier.png": (make_brazier(), "house"),
        "props/portal.png": (make_portal(), "house"),
        "props/chest.png": (make_chest(), "decor"),
        "props/bush.png": (make_bush(1), "decor"),
        "props/bush_flower.png": (make_bush(2), "decor"),
    }
    for rel, ((img, coll, trig), kind) in props.items():
        extra = {}
        if isinstance(coll, list):
            extra["collisions"] = [list(map(int, c)) for c in coll]
            coll = None
        register(rel, img, kind, coll, trig if kind != "decor" else None, **extra)
    trees = {
        "trees/pine.png": make_pine(3),
        "trees/pine_b.png": make_pine(8),
        "trees/willow.png": make_willow(4),
        "trees/bamboo.png": make_bamboo(5),
        "trees/bamboo_b.png": make_bamboo(12),
        "trees/blossom.png": make_blossom(6),
        "trees/round.png": make_round_tree(7),
        "trees/round_b.png": make_round_tree(17),
    }
    for rel, (img, coll, trig) in trees.items():
        register(rel, img, "tree", coll, trig)


# ==========================================================================
# FIGURES
# ==========================================================================
FRAME_W, FRAME_H = 32, 48
DIRS = ("down", "left", "right", "up")       # sheet rows, top to bottom
WALK_PHASES = (1, 2, 3, 4)                   # columns 1..4; column 0 is the idle pose


def R(d, x0, y0, x1, y1, c):
    if x1 >= x0 and y1 >= y0:
        d.rectangle((x0, y0, x1, y1), fill=c)


def style(robe, **kw):
    st = {"robe": robe, "inner": P["white3"], "sash": P["ink2"], "trousers": P["ink2"], "boots": P["hair0"],
          "hair": [P["hair0"], P["hair1"], P["hair2"]], "skin": [P["skin0"], P["skin1"], P["skin2"], P["skin3"]],
          "ribbon": None, "sword": False, "hat": None, "beard": None, "buns": False, "tail": False,
          "mask": None, "staff": False, "saber": False, "fan": None, "headband": None, "wide": 0}
    st.update(kw)
    return st


def robe_fill(img, poly, rp, light_left=True):
    w, h = img.size
    m = poly_mask(w, h, poly)
    mp = m.load()
    p = img.load()
    xs = [x for x, _ in poly]
    x0, x1 = min(xs), max(xs)
    for y in range(h):
        for x in range(w):
            if mp[x, y] < 128:
                continue
            rel = (x - x0) / max(1.0, (x1 - x0))
            if not light_left:
                rel = 1 - rel
            lv = 3 if rel < 0.18 else 2 if rel < 0.62 else 1
            if mp[x, y + 1 if y + 1 < h else y] < 128 if y + 1 < h else True:
                lv = 0
            p[x, y] = rp[lv]


HEAD_DOWN = [
    "......hHHH......",
    ".....HhhHHH.....",
    ".....HHHHHH.....",
    "......RRRR......",
    "....HHHHHHHH....",
    "...HHhhhhHHHH...",
    "..HHhhHHHHHHHH..",
    ".HHhHHHHHHHHHHH.",
    ".HhHHHHHHHHHHHD.",
    ".HHHHSHHHHSHHHD.",
    ".HHSSSSHSSSSSHD.",
    ".HHSSSSSSSSSSHD.",
    ".HHSEeSSSSEeSHD.",
    ".HHSEESSSSEESHD.",
    ".DHSBSSSSSSBSHD.",
    "..DSSSSSMSSSSD..",
    "..DsSSSSSSSSsD..",
    "...ssSSSSSSss...",
    ".....ssssss.....",
]
HEAD_SIDE = [
    "...hHHH.........",
    "..HhhHHH........",
    "..HHHHHH........",
    "...RRRR.........",
    "...HHHHHHHH.....",
    "..HHhhhhHHHHH...",
    ".HHhhHHHHHHHHH..",
    ".HhHHHHHHHHHHHH.",
    ".HHHHHHHHHHHHSH.",
    ".HHHHHHHHHSSSSH.",
    ".HHHHHHHSSSSSSS.",
    ".DHHHHHSSSSSSSS.",
    ".DHHHHDSSSSSESS.",
    ".DHHHHDSSSSSESSS",
    ".DHHHHDSSSSSSSSs",
    "..DHHHDSSSSBSSS.",
    "..DHHHDsSSSSSM..",
    "...DDDDssSSSs...",
    "......sssss.....",
]
HEAD_UP = [
    "......hHHH......",
    ".....HhhHHH.....",
    ".....HHHHHH.....",
    "......RRRR......",
    "....HHHHHHHH....",
    "...HHhhhhHHHH...",
    "..HHhhHHHHHHHH..",
    ".HHhHHHHHHHHHHH.",
    ".HhHHHHHHHHHHHD.",
    ".HHHHHHHHHHHHHD.",
    ".HHHHHHHHHHHHHD.",
    ".HHHHHHHHHHHHHD.",
    ".HHHHHHHHHHHHHD.",
    ".DHHHHHHHHHHHDD.",
    ".DHHHHHHHHHHHDD.",
    "..DHHHHHHHHHDD..",
    "..DDHHHHHHHDDD..",
    "...DDDDDDDDDD...",
    ".....ssssss.....",
]


def draw_head(img, view, top, st, mirror=False):
    rows = {"down": HEAD_DOWN, "side": HEAD_SIDE, "up": HEAD_UP}[view]
    hair, sk = st["hair"], st["skin"]
    cmap = {"H": hair[1], "h": hair[2], "D": hair[0], "S": sk[2], "s": sk[1], "E": P["ink"],
            "e": (96, 84, 104, 255), "B": mix(sk[2], P["lac4"], 0.45), "M": sk[0],
            "R": st["ribbon"] or hair[0]}
    no_bun = st["hat"] == "cap" or st["buns"]
    p = img.load()
    for r, row in enumerate(rows):
        if no_bun and r < 4:
            continue
        for c, ch in enumerate(row):
            if ch == ".":
                continue
            x = 8 + (15 - c if mirror else c)
            y = top + r
            if 0 <= x < img.width and 0 <= y < img.height:
                p[x, y] = cmap[ch]
    d = ImageDraw.Draw(img)
    hb = top + 4          # first row of the head below the knot
    side = view == "side"
    if st["beard"] and view != "up":
        bx = 18 if side else 16
        d.polygon([(bx - 4, hb + 11), (bx + 4, hb + 11), (bx, hb + 20)], fill=st["beard"])
        d.line((bx - 3, hb + 11, bx + 3, hb + 11), fill=shade(st["beard"], 0.85))
    if st["mask"] and view != "up":
        R(d, 14 if side else 9, hb + 10, 23 if side else 22, hb + 13, st["mask"])
        d.line((14 if side else 9, hb + 10, 23 if side else 22, hb + 10), fill=shade(st["mask"], 1.3))
    if st["headband"]:
        R(d, 9, hb + 3, 23 if side else 22, hb + 4, st["headband"])
        if side:
            R(d, 6, hb + 4, 9, hb + 6, st["headband"])
        elif view == "up":
            R(d, 14, hb + 5, 15, hb + 9, st["headband"])
            R(d, 17, hb + 5, 18, hb + 8, st["headband"])
    if st["hat"] == "cap":
        d.pieslice((8, hb - 2, 23, hb + 8), 180, 360, fill=P["ink2"])
        d.line((9, hb + 2, 22, hb + 2), fill=P["hair2"])
        d.line((8, hb + 3, 23, hb + 3), fill=P["lac1"])
        R(d, 15, hb - 4, 16, hb - 2, P["lac3"])
    elif st["buns"]:
        for bx in ((7, 19) if not side else (8, 14)):
            d.ellipse((bx, hb - 4, bx + 5, hb + 1), fill=hair[1])
            d.point((bx + 1, hb - 3), fill=hair[2])
            if st["ribbon"]:
                R(d, bx + 1, hb + 1, bx + 4, hb + 2, st["ribbon"])
    elif st["hat"] == "crown":
        bx = 14 if not side else 11
        R(d, bx - 1, top - 1, bx + 4, top + 2, P["gold2"])
        d.point((bx + 1, top - 2), fill=P["gold4"])
        d.line((bx - 3, top + 2, bx + 6, top + 2), fill=P["gold1"])


def draw_person(dirn, phase, st):
    """One 32x48 frame. dirn: down/left/right/up; phase 0 idle, 1..4 walk."""
    mirror = dirn == "left"
    view = "side" if dirn in ("left", "right") else dirn
    img = new(FRAME_W, FRAME_H)
    alpha_over(img, shadow_blob(FRAME_W, FRAME_H, 16, 45, 8, 2.5, 85))
    d = ImageDraw.Draw(img)
    step = {1: 1, 3: -1}.get(phase, 0)
    b = -1 if phase in (2, 4) else 0
    rp = st["robe"]
    hair = st["hair"]
    sk = st["skin"]
    wd = st["wide"]

    if view in ("down", "up"):
        # feet
        fl = (43, 46) if step == 1 else (41, 43) if step == -1 else (42, 45)
        fr = (43, 46) if step == -1 else (41, 43) if step == 1 else (42, 45)
        if view == "up":
            fl, fr = fr, fl
        R(d, 11, fl[0] - 2, 14, fl[1], st["trousers"])
        R(d, 11, fl[1] - 1, 14, fl[1], st["boots"])
        R(d, 17, fr[0] - 2, 20, fr[1], st["trousers"])
        R(d, 17, fr[1] - 1, 20, fr[1], st["boots"])
        if st["staff"]:
            R(d, 25, 14 + b, 26, 45, P["wood2"])
            d.point((25, 14 + b), fill=P["wood4"])
        hem = 41 + b
        body = [(10 - wd, 26 + b), (21 + wd, 26 + b), (23 + wd, hem), (8 - wd, hem)]
        robe_fill(img, body, rp)
        d = ImageDraw.Draw(img)
        # wide sleeves swing a pixel against the stride
        sl = step if view == "down" else -step
        for left in (True, False):
            off = sl if left else -sl
            if left:
                poly = [(7 - wd, 27 + b), (10 - wd, 27 + b), (10 - wd, 37 + b + off), (5 - wd, 37 + b + off)]
                tones = (rp[2], rp[3])
                ex = 10 - wd
            else:
                poly = [(21 + wd, 27 + b), (24 + wd, 27 + b), (26 + wd, 37 + b + off), (21 + wd, 37 + b + off)]
                tones = (rp[1], rp[2])
                ex = 21 + wd
            d.polygon(poly, fill=tones[0])
            d.line((poly[0][0], poly[0][1], poly[3][0], poly[3][1]), fill=tones[1])
            d.line((ex, 29 + b, ex, 37 + b + off), fill=rp[0])
            d.line((poly[3][0], poly[3][1], poly[2][0], poly[2][1]), fill=rp[0])
            hx = 7 - wd if left else 22 + wd
            R(d, hx, 38 + b + off, hx + 1, 39 + b + off, sk[2])
        if view == "down":
            # crossed collar, right over left
            d.line((12, 26 + b, 16, 31 + b), fill=st["inner"])
            d.line((20, 26 + b, 15, 32 + b), fill=st["inner"])
            d.line((19, 26 + b, 15, 31 + b), fill=rp[0])
            d.line((16, 34 + b, 16, hem - 1), fill=rp[1])
        R(d, 9 - wd, 32 + b, 22 + wd, 33 + b, st["sash"])
        d.line((9 - wd, 32 + b, 22 + wd, 32 + b), fill=shade(st["sash"], 1.35))
        if view == "down":
            R(d, 17, 34 + b, 18, 37 + b, st["sash"])
        if st["sword"] and view == "up":
            d.line((10, 40 + b, 22, 24 + b), fill=P["lac1"], width=2)
            d.line((11, 39 + b, 22, 25 + b), fill=P["lac2"])
            d.point((16, 32 + b), fill=P["gold2"])
            R(d, 22, 21 + b, 24, 24 + b, P["wood1"])
            d.point((23, 21 + b), fill=P["gold3"])
        if st["sword"] and view == "down":
            R(d, 23, 19 + b, 24, 25 + b, P["wood1"])
            d.line((22, 25 + b, 25, 25 + b), fill=P["gold2"])
            d.point((23, 19 + b), fill=P["gold3"])
        draw_head(img, view, 7 + b, st, mirror=False)
        d = ImageDraw.Draw(img)
        if st["tail"] and view == "up":
            R(d, 15, 24 + b, 16, 31 + b, hair[1])
            d.line((15, 24 + b, 15, 30 + b), fill=hair[2])
            R(d, 15, 23 + b, 16, 23 + b, st["ribbon"] or hair[0])
        if st["fan"] and view == "down":
            d.pieslice((1, 30 + b, 11, 40 + b), 200, 340, fill=st["fan"])
            d.line((6, 35 + b, 6, 39 + b), fill=P["wood1"])
        if st["saber"] and view == "down":
            d.line((25, 37 + b, 28, 26 + b), fill=P["white1"], width=2)
            d.line((25, 37 + b, 28, 26 + b), fill=P["white3"])
            R(d, 24, 37 + b, 26, 39 + b, P["wood1"])
    else:
        # side view, facing right; mirrored for left
        if step:
            fx0, bx0 = (19, 9) if step == 1 else (9, 19)
            R(d, fx0, 41, fx0 + 4, 44, st["trousers"])
            R(d, fx0, 44, fx0 + 5, 45, st["boots"])
            R(d, bx0, 41, bx0 + 3, 44, shade(st["trousers"], 0.8))
            R(d, bx0 - 1, 44, bx0 + 3, 45, st["boots"])
        else:
            R(d, 13, 41, 17, 44, st["trousers"])
            R(d, 13, 44, 19, 45, st["boots"])
        if st["staff"]:
            R(d, 22, 14 + b, 23, 45, P["wood2"])
        hem = 41 + b
        spread = 2 if step else 0
        body = [(11, 26 + b), (20, 26 + b), (22 + spread, hem), (9 - spread, hem)]
        robe_fill(img, body, rp)
        d = ImageDraw.Draw(img)
        d.line((18, 26 + b, 20, 31 + b), fill=st["inner"])
        R(d, 10, 32 + b, 21, 33 + b, st["sash"])
        d.line((10, 32 + b, 21, 32 + b), fill=shade(st["sash"], 1.35))
        if st["sword"]:
            d.line((8, 37 + b, 14, 23 + b), fill=P["lac1"], width=2)
            R(d, 13, 20 + b, 15, 23 + b, P["wood1"])
            d.point((14, 20 + b), fill=P["gold3"])
        # arm swings against the leading leg
        ax = 15 - 3 * step
        d.polygon([(13, 27 + b), (18, 27 + b), (ax + 4, 36 + b), (ax - 1, 36 + b)], fill=rp[2])
        d.line((13, 27 + b, ax - 1, 36 + b), fill=rp[3])
        R(d, ax - 1, 36 + b, ax + 4, 37 + b, rp[1])
        d.line((18, 27 + b, ax + 4, 36 + b), fill=rp[0])
        R(d, ax + 1, 38 + b, ax + 2, 39 + b, sk[2])
        if st["saber"]:
            d.line((ax + 2, 39 + b, ax + 9, 31 + b), fill=P["white3"], width=1)
        if st["fan"]:
            d.pieslice((ax - 3, 33 + b, ax + 7, 43 + b), 200, 340, fill=st["fan"])
        if st["tail"]:
            R(d, 8, 17 + b, 10, 29 + b, st["hair"][1])
            d.line((8, 17 + b, 8, 28 + b), fill=st["hair"][2])
        draw_head(img, "side", 7 + b, st)
    img = outline(img, 0.4)
    if mirror:
        img = img.transpose(Image.FLIP_LEFT_RIGHT)
    return img


def person_sheet(st, frames=(0, 1, 2, 3, 4)):
    sheet = new(FRAME_W * len(frames), FRAME_H * len(DIRS))
    for r, dirn in enumerate(DIRS):
        for c, ph in enumerate(frames):
            sheet.alpha_composite(draw_person(dirn, ph, st), (c * FRAME_W, r * FRAME_H))
    return sheet


ROBE_PLAYER = [P["white0"], P["white1"], P["white2"], P["white3"]]
ROBE_REMOTE = [P["crim0"], P["crim1"], P["crim2"], P["crim3"]]

STYLES = {
    "player": style(ROBE_PLAYER, sash=P["azure1"], inner=P["azure3"], ribbon=P["azure2"], sword=True, tail=True,
                    trousers=P["azure0"]),
    "remote": style(ROBE_REMOTE, sash=P["ink2"], inner=P["gold3"], ribbon=P["gold2"], sword=True, tail=True,
                    trousers=P["crim0"]),
    "shop_keeper": style([P["dirt0"], P["dirt1"], P["dirt2"], P["dirt3"]], sash=P["lac1"], inner=P["sand2"],
                         hat="cap", wide=1, beard=None),
    "dungeon_keeper": style([P["roof1"], P["roof2"], P["roof3"], P["roof4"]], sash=P["gold1"], inner=P["white2"],
                            hat="crown", beard=P["white2"], staff=True,
                            hair=[P["white0"], P["white1"], P["white2"]]),
    "activity_keeper": style([P["blos0"], P["blos1"], P["blos2"], P["blos3"]], sash=P["groof2"], inner=P["white3"],
                             buns=True, ribbon=P["groof3"], fan=P["white2"]),
    "bandit": style([P["ink"], P["hair1"], P["roof1"], P["roof2"]], sash=P["lac2"], inner=P["cob1"],
                    mask=P["ink2"], headband=P["lac3"], saber=True, trousers=P["hair0"]),
}


# ---- beasts (48 x 48 frames, feet near the bottom) -----------------------
BEAST_W, BEAST_H = 48, 48


def draw_beast(kind, dirn, phase):
    img = new(BEAST_W, BEAST_H)
    alpha_over(img, shadow_blob(BEAST_W, BEAST_H, 24, 43, 15 if dirn in ("left", "right") else 10, 3, 85))
    d = ImageDraw.Draw(img)
    if kind == "wolf":
        fur = [P["rock0"], P["rock1"], P["rock2"], P["rock3"], P["rock4"]]
        belly = P["white1"]
    else:
        fur = [P["bark0"], P["bark1"], P["bark2"], P["bark3"], P["dirt2"]]
        belly = P["dirt1"]
    mirror = dirn == "left"
    bob = -1 if phase == 1 else 0
    if dirn in ("left", "right"):
        # legs: phase 0 stand, 1 and 2 stride
        sw = {0: 0, 1: 3, 2: -3}[phase]
        legs = [(12 - sw, 0.8), (16 + sw, 1.0), (31 + sw, 0.8), (35 - sw, 1.0)]
        for lx, tone in legs:
            top = 30
            R(d, lx, top + bob, lx + 2 + (kind == "boar"), 41, shade(fur[2], tone))
            R(d, lx, 41, lx + 3, 42, fur[0])
        if kind == "wolf":
            blobs = [(21, 26 + bob, 13, 7), (31, 24 + bob, 8, 8)]
            img.alpha_composite(blob_render(BEAST_W, BEAST_H, blobs, fur, dither=False))
            d = ImageDraw.Draw(img)
            # tail
            d.polygon([(10, 22 + bob), (2, 16 + bob + phase), (4, 26 + bob), (10, 27 + bob)], fill=fur[2])
            d.line((3, 18 + bob + phase, 9, 23 + bob), fill=fur[3])
            # head and snout
            img.alpha_composite(blob_render(BEAST_W, BEAST_H, [(38, 18 + bob, 7, 6)], fur, dither=False))
            d = ImageDraw.Draw(img)
            d.polygon([(41, 15 + bob), (47, 19 + bob), (46, 22 + bob), (40, 22 + bob)], fill=fur[3])
            d.point((46, 19 + bob), fill=P["ink"])
            d.polygon([(34, 12 + bob), (36, 5 + bob), (39, 12 + bob)], fill=fur[2])
            d.polygon([(38, 12 + bob), (41, 6 + bob), (42, 13 + bob)], fill=fur[1])
            d.point((40, 16 + bob), fill=P["fire"])
            d.line((30, 28 + bob, 34, 30 + bob), fill=belly)
            d.line((29, 27 + bob, 33, 29 + bob), fill=fur[4])
        else:
            blobs = [(22, 27 + bob, 15, 9), (33, 24 + bob, 9, 9)]
            img.alpha_composite(blob_render(BEAST_W, BEAST_H, blobs, fur, dither=False))
            d = ImageDraw.Draw(img)
            for x in range(12, 36, 2):
                d.line((x, 18 + bob + (x % 4 == 0), x - 1, 15 + bob), fill=fur[0])
            img.alpha_composite(blob_render(BEAST_W, BEAST_H, [(40, 26 + bob, 7, 7)], fur, dither=False))
            d = ImageDraw.Draw(img)
            R(d, 44, 25 + bob, 47, 31 + bob, mix(fur[3], P["blos1"], 0.3))
            d.point((46, 27 + bob), fill=P["ink"])
            d.polygon([(42, 30 + bob), (46, 26 + bob), (44, 31 + bob)], fill=P["white3"])
            d.polygon([(36, 20 + bob), (38, 15 + bob), (40, 21 + bob)], fill=fur[1])
            d.point((41, 23 + bob), fill=P["lac4"])
            d.line((7, 24 + bob, 4, 28 + bob + phase), fill=fur[1])
    else:
        front = dirn == "down"
        st = {0: 0, 1: 1, 2: -1}[phase]
        if kind == "wolf":
            body = [(24, 23 + bob, 11, 9)]
        else:
            body = [(24, 24 + bob, 12, 12)]
        for lx, sgn in ((16, 1), (29, -1)):
            R(d, lx, 32 + bob, lx + 3, 41 - (st * sgn if front else -st * sgn), fur[2])
            R(d, lx, 41 - (st * sgn if front else -st * sgn), lx + 3, 42 - (st * sgn if front else -st * sgn), fur[0])
        img.alpha_composite(blob_render(BEAST_W, BEAST_H, body, fur, dither=False))
        d = ImageDraw.Draw(img)
        if front:
            if kind == "wolf":
                img.alpha_composite(blob_render(BEAST_W, BEAST_H, [(24, 30 + bob, 7, 6)], [fur[1], fur[2], fur[3], fur[4], P["white2"]], dither=False))
                img.alpha_composite(blob_render(BEAST_W, BEAST_H, [(24, 24 + bob, 9, 8)], fur, dither=False))
                d = ImageDraw.Draw(img)
                d.polygon([(16, 20 + bob), (17, 10 + bob), (22, 17 + bob)], fill=fur[2])
                d.polygon([(32, 20 + bob), (31, 10 + bob), (26, 17 + bob)], fill=fur[1])
                d.polygon([(21, 26 + bob), (27, 26 + bob), (24, 32 + bob)], fill=fur[3])
                R(d, 23, 30 + bob, 25, 31 + bob, P["ink"])
                R(d, 20, 22 + bob, 21, 23 + bob, P["fire"])
                R(d, 27, 22 + bob, 28, 23 + bob, P["fire"])
            else:
                img.alpha_composite(blob_render(BEAST_W, BEAST_H, [(24, 29 + bob, 9, 8)], fur, dither=False))
                d = ImageDraw.Draw(img)
                R(d, 20, 31 + bob, 28, 37 + bob, mix(fur[3], P["blos1"], 0.3))
                d.point((22, 34 + bob), fill=P["ink"])
                d.point((26, 34 + bob), fill=P["ink"])
                d.polygon([(18, 33 + bob), (16, 27 + bob), (19, 31 + bob)], fill=P["white3"])
                d.polygon([(30, 33 + bob), (32, 27 + bob), (29, 31 + bob)], fill=P["white3"])
                R(d, 19, 25 + bob, 20, 26 + bob, P["lac4"])
                R(d, 28, 25 + bob, 29, 26 + bob, P["lac4"])
                d.polygon([(15, 22 + bob), (17, 17 + bob), (20, 22 + bob)], fill=fur[1])
                d.polygon([(33, 22 + bob), (31, 17 + bob), (28, 22 + bob)], fill=fur[1])
        else:
            if kind == "wolf":
                d.polygon([(17, 14 + bob), (18, 6 + bob), (22, 12 + bob)], fill=fur[2])
                d.polygon([(31, 14 + bob), (30, 6 + bob), (26, 12 + bob)], fill=fur[1])
                d.polygon([(22, 30 + bob), (26, 30 + bob), (25 + st, 40 + bob), (23 + st, 40 + bob)], fill=fur[3])
            else:
                for x in range(18, 31, 2):
                    d.line((x, 13 + bob, x, 20 + bob), fill=fur[0])
                d.line((24, 34 + bob, 25 + st, 38 + bob), fill=fur[1])
    img = outline(img, 0.4)
    if mirror:
        img = img.transpose(Image.FLIP_LEFT_RIGHT)
    return img


def beast_sheet(kind):
    sheet = new(BEAST_W * 3, BEAST_H * len(DIRS))
    for r, dirn in enumerate(DIRS):
        for c in range(3):
            sheet.alpha_composite(draw_beast(kind, dirn, c), (c * BEAST_W, r * BEAST_H))
    return sheet


def make_figures():
    for key in ("player", "remote"):
        sheet = person_sheet(STYLES[key])
        register("characters/%s.png" % key, sheet, "figure", frame=[FRAME_W, FRAME_H], rows=list(DIRS),
                 columns=["idle", "walk1", "walk2", "walk3", "walk4"], anchor=[16, 45])
    for key in ("shop_keeper", "dungeon_keeper", "activity_keeper"):
        sheet = new(FRAME_W * 2, FRAME_H * len(DIRS))
        for r, dirn in enumerate(DIRS):
            sheet.alpha_composite(draw_person(dirn, 0, STYLES[key]), (0, r * FRAME_H))
            sheet.alpha_composite(draw_person(dirn, 2, STYLES[key]), (FRAME_W, r * FRAME_H))
        register("npcs/%s.png" % key, sheet, "figure", frame=[FRAME_W, FRAME_H], rows=list(DIRS),
                 columns=["idle", "idle_breath"], anchor=[16, 45])
    sheet = new(FRAME_W * 3, FRAME_H * len(DIRS))
    for r, dirn in enumerate(DIRS):
        for c, ph in enumerate((1, 2, 3)):
            sheet.alpha_composite(draw_person(dirn, ph, STYLES["bandit"]), (c * FRAME_W, r * FRAME_H))
    register("monsters/bandit.png", sheet, "figure", frame=[FRAME_W, FRAME_H], rows=list(DIRS),
             columns=["walk1", "walk2", "walk3"], anchor=[16, 45])
    for kind in ("wolf", "boar"):
        register("monsters/%s.png" % kind, beast_sheet(kind), "figure", frame=[BEAST_W, BEAST_H], rows=list(DIRS),
                 columns=["stand", "walk1", "walk2"], anchor=[24, 43])


# ==========================================================================
# UI (smooth, drawn at four times the size and scaled down)
# ==========================================================================
SS = 4


def vgrad(w, h, stops):
    """Vertical gradient; stops = [(t, colour), ...] with t in 0..1."""
    img = Image.new("RGBA", (w, h))
    d = ImageDraw.Draw(img)
    for y in range(h):
        t = y / max(1.0, h - 1)
        for i in range(len(stops) - 1):
            t0, c0 = stops[i]
            t1, c1 = stops[i + 1]
            if t0 <= t <= t1:
                c = mix(c0, c1, (t - t0) / max(1e-6, t1 - t0))
                break
        else:
            c = stops[-1][1]
        d.line((0, y, w, y), fill=c)
    return img


def rr_mask(w, h, box, r):
    m = Image.new("L", (w, h), 0)
    ImageDraw.Draw(m).rounded_rectangle(box, radius=r, fill=255)
    return m


def down(img, w, h):
    return img.resize((w, h), Image.LANCZOS)


def layer_fill(base, mask, fill):
    """Paints fill (colour or image) through mask onto base."""
    src = Image.new("RGBA", base.size, fill) if isinstance(fill, tuple) else fill
    base.alpha_composite(Image.composite(src, Image.new("RGBA", base.size, (0, 0, 0, 0)), mask))


GOLD_GRAD = [(0, P["gold4"]), (0.45, P["gold3"]), (0.55, P["gold2"]), (1, P["gold1"])]


def ruyi(d, cx, cy, r, col, sx=1, sy=1, width=3):
    """A small cloud-scroll curl used on corners."""
    pts = []
    for i in range(40):
        a = i / 39.0 * math.pi * 1.6
        rr = r * (1 - i / 55.0)
        pts.append((cx + sx * math.cos(a + math.pi) * rr, cy + sy * math.sin(a + math.pi) * rr))
    d.line(pts, fill=col, width=width, joint="curve")
    d.ellipse((cx - width, cy - width, cx + width, cy + width), fill=col)


def panel_lacquer(w=128, h=128, slice_=40):
    W, H = w * SS, h * SS
    img = new(W, H)
    outer = rr_mask(W, H, (2 * SS, 2 * SS, W - 2 * SS, H - 2 * SS), 14 * SS)
    layer_fill(img, outer, vgrad(W, H, GOLD_GRAD))
    inner = rr_mask(W, H, (6 * SS, 6 * SS, W - 6 * SS, H - 6 * SS), 11 * SS)
    layer_fill(img, inner, vgrad(W, H, [(0, hexc("3e2421")), (0.5, hexc("2c1a19")), (1, hexc("1e1313"))]))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((12 * SS, 12 * SS, W - 12 * SS, H - 12 * SS), radius=7 * SS,
                        outline=with_alpha(P["gold2"], 170), width=int(1.5 * SS))
    for sx, sy, cx, cy in ((1, 1, 20, 20), (-1, 1, w - 20, 20), (1, -1, 20, h - 20), (-1, -1, w - 20, h - 20)):
        ruyi(d, cx * SS, cy * SS, 7 * SS, with_alpha(P["gold3"], 220), sx, sy, width=int(1.6 * SS))
    # soft sheen on the upper edge
    sheen = vgrad(W, H, [(0, (255, 235, 200, 40)), (0.25, (255, 235, 200, 0)), (1, (0, 0, 0, 0))])
    img.alpha_composite(Image.composite(sheen, Image.new("RGBA", (W, H), (0, 0, 0, 0)), inner))
    return down(img, w, h), [slice_] * 4


def panel_paper(w=128, h=128, slice_=36):
    W, H = w * SS, h * SS
    img = new(W, H)
    m = rr_mask(W, H, (2 * SS, 2 * SS, W - 2 * SS, H - 2 * SS), 6 * SS)
    paper = vgrad(W, H, [(0, hexc("f3e7c8")), (1, hexc("e6d3a8"))])
    n = Fbm(77, (4, 8, 16), size=W)
    pp = paper.load()
    for y in range(0, H):
        for x in range(0, W):
            if (x < 40 * SS or x > W - 40 * SS or y < 40 * SS or y > H - 40 * SS):
                v = n(x, y)
                c = pp[x, y]
                pp[x, y] = shade(c, 1 + v * 0.04) if v > 0 else shade(c, 1 + v * 0.05)
    layer_fill(img, m, paper)
    d = ImageDraw.Draw(img)
    ink = hexc("7a5232")
    d.rounded_rectangle((2 * SS, 2 * SS, W - 2 * SS, H - 2 * SS), radius=6 * SS, outline=hexc("8c6a44"),
                        width=int(2 * SS))
    d.rectangle((10 * SS, 10 * SS, W - 10 * SS, H - 10 * SS), outline=with_alpha(ink, 200), width=int(1.5 * SS))
    d.rectangle((14 * SS, 14 * SS, W - 14 * SS, H - 14 * SS), outline=with_alpha(ink, 120), width=int(1 * SS))
    # key-fret corners
    for cx, cy, sx, sy in ((10, 10, 1, 1), (w - 10, 10, -1, 1), (10, h - 10, 1, -1), (w - 10, h - 10, -1, -1)):
        pts = [(0, 0), (14, 0), (14, 8), (6, 8), (6, 4), (10, 4)]
        d.line([((cx + sx * px) * SS, (cy + sy * py) * SS) for px, py in pts], fill=with_alpha(ink, 220),
               width=int(1.5 * SS))
        pts = [(0, 0), (0, 14), (8, 14), (8, 6), (4, 6), (4, 10)]
        d.line([((cx + sx * px) * SS, (cy + sy * py) * SS) for px, py in pts], fill=with_alpha(ink, 220),
               width=int(1.5 * SS))
    return down(img, w, h), [slice_] * 4


def scroll_rod(h=256):
    w = 40
    W, H = w * SS, h * SS
    img = new(W, H)
    d = ImageDraw.Draw(img)
    rod = vgrad(H, W, [(0, P["wood4"]), (0.4, P["wood3"]), (1, P["wood0"])]).rotate(90, expand=True)
    rod = rod.transpose(Image.FLIP_LEFT_RIGHT)
    m = rr_mask(W, H, (8 * SS, 10 * SS, W - 8 * SS, H - 10 * SS), 6 * SS)
    layer_fill(img, m, rod.resize((W, H)))
    for y0 in (0, h - 18):
        cap = rr_mask(W, H, (2 * SS, y0 * SS, W - 2 * SS, (y0 + 18) * SS), 6 * SS)
        layer_fill(img, cap, vgrad(W, H, GOLD_GRAD))
        d.line((4 * SS, (y0 + 9) * SS, W - 4 * SS, (y0 + 9) * SS), fill=P["gold1"], width=SS)
    return down(img, w, h)


def button(w, h, kind, pressed=False):
    W, H = w * SS, h * SS
    img = new(W, H)
    off = 2 * SS if pressed else 0
    # drop shadow
    sh = rr_mask(W, H, (3 * SS, 5 * SS, W - 3 * SS, H - 1 * SS), 12 * SS).filter(ImageFilter.GaussianBlur(3 * SS))
    layer_fill(img, sh, (0, 0, 0, 110 if not pressed else 60))
    rim = rr_mask(W, H, (3 * SS, 2 * SS + off, W - 3 * SS, H - 5 * SS + off), 12 * SS)
    grad = GOLD_GRAD if kind != "disabled" else [(0, hexc("9a9488")), (1, hexc("5e5a52"))]
    layer_fill(img, rim, vgrad(W, H, grad))
    body = rr_mask(W, H, (6 * SS, 5 * SS + off, W - 6 * SS, H - 8 * SS + off), 9 * SS)
    if kind == "red":
        stops = [(0, P["lac4"]), (0.48, P["lac3"]), (0.52, P["lac2"]), (1, P["lac0"])]
        if pressed:
            stops = [(0, P["lac1"]), (0.5, P["lac2"]), (1, P["lac0"])]
    elif kind == "dark":
        stops = [(0, hexc("4a4a58")), (0.48, hexc("34323f")), (0.52, hexc("2a2833")), (1, hexc("17161c"))]
        if pressed:
            stops = [(0, hexc("1e1d24")), (1, hexc("2e2c36"))]
    elif kind == "jade":
        stops = [(0, P["groof4"]), (0.48, P["groof3"]), (0.52, P["groof2"]), (1, P["groof0"])]
        if pressed:
            stops = [(0, P["groof1"]), (1, P["groof2"])]
    else:
        stops = [(0, hexc("8a857b")), (1, hexc("55514a"))]
    layer_fill(img, body, vgrad(W, H, stops))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((10 * SS, 8 * SS + off, W - 10 * SS, H - 11 * SS + off), radius=6 * SS,
                        outline=with_alpha(P["gold3"] if kind != "disabled" else P["white1"], 110), width=SS)
    return down(img, w, h)


def input_frame(w=240, h=64):
    W, H = w * SS, h * SS
    img = new(W, H)
    m = rr_mask(W, H, (2 * SS, 2 * SS, W - 2 * SS, H - 2 * SS), 8 * SS)
    layer_fill(img, m, vgrad(W, H, [(0, P["gold2"]), (1, P["gold0"])]))
    m2 = rr_mask(W, H, (4 * SS, 4 * SS, W - 4 * SS, H - 4 * SS), 6 * SS)
    layer_fill(img, m2, vgrad(W, H, [(0, hexc("0e0b0d", 235)), (0.25, hexc("1d1719", 230)), (1, hexc("2a2224", 225))]))
    return down(img, w, h), [16, 16, 16, 16]


def slider_parts():
    w, h = 256, 24
    W, H = w * SS, h * SS
    track = new(W, H)
    m = rr_mask(W, H, (1 * SS, 2 * SS, W - 1 * SS, H - 2 * SS), 10 * SS)
    layer_fill(track, m, vgrad(W, H, [(0, P["gold2"]), (1, P["gold0"])]))
    m2 = rr_mask(W, H, (3 * SS, 4 * SS, W - 3 * SS, H - 4 * SS), 8 * SS)
    layer_fill(track, m2, vgrad(W, H, [(0, hexc("0c0a0c")), (1, hexc("2a2123"))]))
    fill = new(W, H)
    m3 = rr_mask(W, H, (3 * SS, 4 * SS, W - 3 * SS, H - 4 * SS), 8 * SS)
    layer_fill(fill, m3, vgrad(W, H, [(0, P["gold4"]), (0.5, P["gold3"]), (1, P["gold1"])]))
    knob_w = 44
    K = knob_w * SS
    knob = new(K, K)
    layer_fill(knob, ellipse_mask(K, K, (2 * SS, 2 * SS, K - 2 * SS, K - 2 * SS)), vgrad(K, K, GOLD_GRAD))
    layer_fill(knob, ellipse_mask(K, K, (7 * SS, 7 * SS, K - 7 * SS, K - 7 * SS)),
               vgrad(K, K, [(0, P["groof4"]), (0.5, P["groof2"]), (1, P["groof0"])]))
    ImageDraw.Draw(knob).ellipse((12 * SS, 10 * SS, 22 * SS, 17 * SS), fill=(255, 255, 255, 90))
    return (down(track, w, h), [12, 12, 12, 12]), (down(fill, w, h), [12, 12, 12, 12]), down(knob, knob_w, knob_w)


def bar_parts():
    w, h = 480, 36
    W, H = w * SS, h * SS
    frame = new(W, H)
    m = rr_mask(W, H, (1 * SS, 1 * SS, W - 1 * SS, H - 1 * SS), 16 * SS)
    layer_fill(frame, m, vgrad(W, H, GOLD_GRAD))
    m2 = rr_mask(W, H, (4 * SS, 4 * SS, W - 4 * SS, H - 4 * SS), 13 * SS)
    layer_fill(frame, m2, vgrad(W, H, [(0, hexc("0b090b", 245)), (1, hexc("261e20", 245))]))
    d = ImageDraw.Draw(frame)
    for cx in (14, w - 14):
        d.ellipse(((cx - 5) * SS, 13 * SS, (cx + 5) * SS, 23 * SS), outline=P["gold3"], width=int(1.5 * SS))
    fills = {}
    for key, stops in (("exp", [(0, hexc("fff2a8")), (0.45, hexc("e9c75a")), (0.55, hexc("c99a34")), (1, hexc("8d6420"))]),
                       ("hp", [(0, hexc("ff9a88")), (0.45, hexc("dc4a3a")), (0.55, hexc("b8302a")), (1, hexc("6e1616"))]),
                       ("mp", [(0, hexc("a8dcff")), (0.45, hexc("4f9ad8")), (0.55, hexc("2f74b8")), (1, hexc("183e70"))])):
        fw, fh = 464, 22
        FW, FH = fw * SS, fh * SS
        f = new(FW, FH)
        layer_fill(f, rr_mask(FW, FH, (0, 0, FW, FH), 11 * SS), vgrad(FW, FH, stops))
        fills[key] = down(f, fw, fh)
    return (down(frame, w, h), [20, 18, 20, 18]), fills


def round_frame(size=176, hole=132):
    S_ = size * SS
    img = new(S_, S_)
    layer_fill(img, ellipse_mask(S_, S_, (2 * SS, 2 * SS, S_ - 2 * SS, S_ - 2 * SS)), vgrad(S_, S_, GOLD_GRAD))
    layer_fill(img, ellipse_mask(S_, S_, (9 * SS, 9 * SS, S_ - 9 * SS, S_ - 9 * SS)),
               vgrad(S_, S_, [(0, P["lac3"]), (1, P["lac0"])]))
    r0 = (S_ - hole * SS) // 2
    layer_fill(img, ellipse_mask(S_, S_, (r0 - 3 * SS, r0 - 3 * SS, S_ - r0 + 3 * SS, S_ - r0 + 3 * SS)),
               vgrad(S_, S_, [(0, P["gold1"]), (1, P["gold3"])]))
    d = ImageDraw.Draw(img)
    c = S_ / 2
    for i in range(16):
        a = i / 16.0 * 2 * math.pi
        rr = (S_ / 2 - 14 * SS + r0) / 2 + 6 * SS
        x, y = c + math.cos(a) * rr, c + math.sin(a) * rr
        d.ellipse((x - 2.2 * SS, y - 2.2 * SS, x + 2.2 * SS, y + 2.2 * SS), fill=P["gold3"])
    hole_m = ellipse_mask(S_, S_, (r0, r0, S_ - r0, S_ - r0))
    img.putalpha(ImageChops.subtract(img.getchannel("A"), hole_m))
    return down(img, size, size)


def level_badge(size=64):
    S_ = size * SS
    img = new(S_, S_)
    pts = []
    for i in range(8):
        a = i / 8.0 * 2 * math.pi + math.pi / 8
        pts.append((S_ / 2 + math.cos(a) * (S_ / 2 - 2 * SS), S_ / 2 + math.sin(a) * (S_ / 2 - 2 * SS)))
    layer_fill(img, poly_mask(S_, S_, pts), vgrad(S_, S_, GOLD_GRAD))
    pts2 = [(S_ / 2 + (x - S_ / 2) * 0.82, S_ / 2 + (y - S_ / 2) * 0.82) for x, y in pts]
    layer_fill(img, poly_mask(S_, S_, pts2), vgrad(S_, S_, [(0, hexc("3e2421")), (1, hexc("160e0e"))]))
    return down(img, size, size)


def joystick(base=256, knob=112):
    S_ = base * SS
    img = new(S_, S_)
    layer_fill(img, ellipse_mask(S_, S_, (4 * SS, 4 * SS, S_ - 4 * SS, S_ - 4 * SS)), (16, 12, 14, 110))
    d = ImageDraw.Draw(img)
    d.ellipse((6 * SS, 6 * SS, S_ - 6 * SS, S_ - 6 * SS), outline=with_alpha(P["gold3"], 200), width=3 * SS)
    d.ellipse((22 * SS, 22 * SS, S_ - 22 * SS, S_ - 22 * SS), outline=with_alpha(P["gold2"], 110), width=SS * 2)
    c = S_ / 2
    for i in range(8):
        a = i / 8.0 * 2 * math.pi
        for k in range(3):
            if (i + k) % 2 == 0 or k == 1:
                r0 = S_ / 2 - 14 * SS
                off = (k - 1) * 0.05
                x0, y0 = c + math.cos(a + off) * (r0 - 4 * SS), c + math.sin(a + off) * (r0 - 4 * SS)
                x1, y1 = c + math.cos(a + off) * r0, c + math.sin(a + off) * r0
                d.line((x0, y0, x1, y1), fill=with_alpha(P["gold3"], 170), width=2 * SS)
    base_img = down(img, base, base)
    K = knob * SS
    k = new(K, K)
    sh = ellipse_mask(K, K, (6 * SS, 10 * SS, K - 2 * SS, K - 2 * SS)).filter(ImageFilter.GaussianBlur(4 * SS))
    layer_fill(k, sh, (0, 0, 0, 90))
    layer_fill(k, ellipse_mask(K, K, (4 * SS, 4 * SS, K - 8 * SS, K - 8 * SS)), vgrad(K, K, GOLD_GRAD))
    layer_fill(k, ellipse_mask(K, K, (10 * SS, 10 * SS, K - 14 * SS, K - 14 * SS)),
               vgrad(K, K, [(0, P["groof4"]), (0.5, P["groof2"]), (1, P["groof0"])]))
    ImageDraw.Draw(k).ellipse((24 * SS, 18 * SS, 52 * SS, 36 * SS), fill=(255, 255, 255, 70))
    return base_img, down(k, knob, knob)


def arrow_button(direction, size=128):
    S_ = size * SS
    img = new(S_, S_)
    layer_fill(img, ellipse_mask(S_, S_, (4 * SS, 4 * SS, S_ - 4 * SS, S_ - 4 * SS)), vgrad(S_, S_, GOLD_GRAD))
    layer_fill(img, ellipse_mask(S_, S_, (10 * SS, 10 * SS, S_ - 10 * SS, S_ - 10 * SS)),
               vgrad(S_, S_, [(0, hexc("3e3a44")), (1, hexc("15131a"))]))
    c = S_ / 2
    r = 30 * SS
    tri = [(c, c - r), (c + r * 0.95, c + r * 0.55), (c - r * 0.95, c + r * 0.55)]
    ang = {"up": 0, "right": 90, "down": 180, "left": 270}[direction]
    arrow = new(S_, S_)
    ad = ImageDraw.Draw(arrow)
    ad.polygon(tri, fill=P["white3"])
    ad.polygon([(c, c - r + 12 * SS), (c + r * 0.55, c + r * 0.3), (c - r * 0.55, c + r * 0.3)], fill=P["gold3"])
    arrow = arrow.rotate(-ang, resample=Image.BICUBIC, center=(c, c))
    img.alpha_composite(arrow)
    return down(img, size, size)


def icon(name, size=96):
    S_ = size * SS
    img = new(S_, S_)
    d = ImageDraw.Draw(img)
    u = SS * size / 96.0
    ink = P["ink"]

    def U(*v):
        return [x * u for x in v]
    if name == "bag":
        layer_fill(img, ellipse_mask(S_, S_, U(16, 30, 80, 88)), vgrad(S_, S_, [(0, P["dirt3"]), (1, P["dirt0"])]))
        d.polygon(U(34, 34, 62, 34, 70, 14, 26, 14), fill=P["dirt2"])
        d.rectangle(U(30, 30, 66, 38), fill=P["lac2"])
        d.ellipse(U(44, 26, 52, 40), fill=P["gold3"])
        d.arc(U(20, 40, 76, 84), 100, 170, fill=P["dirt3"], width=int(3 * u))
    elif name == "equipment":
        d.polygon(U(48, 10, 78, 22, 74, 56, 48, 86, 22, 56, 18, 22), fill=P["gold2"])
        d.polygon(U(48, 18, 70, 27, 67, 54, 48, 76, 29, 54, 26, 27), fill=P["lac2"])
        d.polygon(U(48, 18, 70, 27, 67, 54, 48, 76), fill=P["lac1"])
        d.line(U(48, 24, 48, 70), fill=P["gold3"], width=int(3 * u))
        d.line(U(34, 42, 62, 42), fill=P["gold3"], width=int(3 * u))
    elif name == "menu":
        for y in (24, 44, 64):
            d.rounded_rectangle(U(18, y, 78, y + 10), radius=4 * u, fill=P["gold3"])
            d.ellipse(U(12, y - 2, 24, y + 12), fill=P["lac2"])
    elif name == "chat":
        d.rounded_rectangle(U(10, 16, 86, 66), radius=18 * u, fill=P["plaster3"])
        d.polygon(U(26, 60, 44, 64, 20, 84), fill=P["plaster3"])
        for x in (30, 48, 66):
            d.ellipse(U(x - 5, 36, x + 5, 46), fill=P["lac2"])
    elif name == "map":
        d.polygon(U(12, 24, 36, 16, 60, 24, 84, 16, 84, 72, 60, 80, 36, 72, 12, 80), fill=P["sand2"])
        d.polygon(U(36, 16, 60, 24, 60, 80, 36, 72), fill=P["sand1"])
        d.line(U(20, 60, 34, 46, 50, 54, 64, 38, 76, 42), fill=P["lac2"], width=int(3 * u))
        d.line(U(66, 30, 74, 38), fill=P["lac3"], width=int(4 * u))
        d.line(U(74, 30, 66, 38), fill=P["lac3"], width=int(4 * u))
    elif name == "save":
        d.rounded_rectangle(U(20, 14, 76, 82), radius=6 * u, fill=P["sand2"])
        d.rectangle(U(20, 14, 30, 82), fill=P["azure1"])
        for y in (30, 42, 54):
            d.line(U(38, y, 66, y), fill=P["dirt1"], width=int(3 * u))
        d.rounded_rectangle(U(50, 58, 72, 80), radius=4 * u, fill=P["lac2"])
        d.rectangle(U(55, 63, 67, 75), outline=P["lac4"], width=int(2 * u))
    elif name == "close":
        layer_fill(img, ellipse_mask(S_, S_, U(6, 6, 90, 90)), vgrad(S_, S_, GOLD_GRAD))
        layer_fill(img, ellipse_mask(S_, S_, U(12, 12, 84, 84)), vgrad(S_, S_, [(0, P["lac3"]), (1, P["lac0"])]))
        d.line(U(32, 32, 64, 64), fill=P["white3"], width=int(9 * u))
        d.line(U(64, 32, 32, 64), fill=P["white3"], width=int(9 * u))
    elif name == "talk":
        d.rounded_rectangle(U(8, 14, 70, 56), radius=14 * u, fill=P["plaster3"])
        d.polygon(U(20, 52, 34, 54, 14, 72), fill=P["plaster3"])
        d.rounded_rectangle(U(38, 40, 90, 76), radius=12 * u, fill=P["gold3"])
        d.polygon(U(74, 72, 62, 74, 82, 90), fill=P["gold3"])
    elif name == "attack":
        d.line(U(20, 78, 72, 22), fill=P["white2"], width=int(10 * u))
        d.line(U(22, 74, 70, 22), fill=P["white3"], width=int(4 * u))
        d.polygon(U(72, 22, 80, 14, 76, 26), fill=P["white3"])
        d.line(U(14, 64, 34, 84), fill=P["gold2"], width=int(8 * u))
        d.line(U(16, 82, 8, 90), fill=P["wood1"], width=int(8 * u))
    elif name == "heal":
        d.ellipse(U(30, 14, 58, 40), fill=P["gold2"])
        d.ellipse(U(18, 34, 70, 86), fill=P["gold3"])
        d.rectangle(U(38, 6, 50, 18), fill=P["wood2"])
        d.line(U(30, 30, 58, 30), fill=P["lac2"], width=int(5 * u))
        d.ellipse(U(28, 46, 42, 58), fill=(255, 255, 255, 110))
    elif name == "shop":
        layer_fill(img, ellipse_mask(S_, S_, U(12, 12, 84, 84)), vgrad(S_, S_, GOLD_GRAD))
        d.rectangle(U(38, 38, 58, 58), fill=with_alpha(P["gold0"], 255))
        d.ellipse(U(12, 12, 84, 84), outline=P["gold1"], width=int(3 * u))
    elif name == "trade":
        # two arrows passing each other: goods going both ways
        d.line(U(18, 34, 70, 34), fill=P["gold3"], width=int(10 * u))
        d.polygon(U(66, 18, 88, 34, 66, 50), fill=P["gold3"])
        d.line(U(26, 64, 78, 64), fill=P["plaster3"], width=int(10 * u))
        d.polygon(U(30, 48, 8, 64, 30, 80), fill=P["plaster3"])
    elif name == "lock":
        d.arc(U(28, 8, 68, 56), 180, 360, fill=P["gold2"], width=int(9 * u))
        d.line(U(32, 32, 32, 46), fill=P["gold2"], width=int(9 * u))
        d.line(U(64, 32, 64, 46), fill=P["gold2"], width=int(9 * u))
        layer_fill(img, rr_mask(S_, S_, U(16, 40, 80, 88), 10 * u), vgrad(S_, S_, GOLD_GRAD))
        d.rounded_rectangle(U(21, 45, 75, 83), radius=7 * u, fill=P["lac2"])
        d.ellipse(U(41, 52, 55, 66), fill=P["gold3"])
        d.polygon(U(44, 62, 52, 62, 54, 76, 42, 76), fill=P["gold3"])
    elif name == "settings":
        c = 48
        for i in range(8):
            a = i / 8.0 * 2 * math.pi
            d.line(U(c, c, c + math.cos(a) * 38, c + math.sin(a) * 38), fill=P["gold2"], width=int(14 * u))
        d.ellipse(U(18, 18, 78, 78), fill=P["gold3"])
        d.ellipse(U(36, 36, 60, 60), fill=P["ink2"])
    out = img
    # dark rim so icons read on any background
    a = out.getchannel("A").filter(ImageFilter.MaxFilter(int(3 * u) | 1))
    rim = Image.new("RGBA", out.size, with_alpha(ink, 230))
    rim.putalpha(a)
    rim.alpha_composite(out)
    return down(rim, size, size)


def icon_button_bg(size=112):
    S_ = size * SS
    img = new(S_, S_)
    sh = ellipse_mask(S_, S_, (6 * SS, 10 * SS, S_ - 4 * SS, S_ - 2 * SS)).filter(ImageFilter.GaussianBlur(4 * SS))
    layer_fill(img, sh, (0, 0, 0, 110))
    layer_fill(img, ellipse_mask(S_, S_, (4 * SS, 4 * SS, S_ - 8 * SS, S_ - 8 * SS)), vgrad(S_, S_, GOLD_GRAD))
    layer_fill(img, ellipse_mask(S_, S_, (9 * SS, 9 * SS, S_ - 13 * SS, S_ - 13 * SS)),
               vgrad(S_, S_, [(0, hexc("4a2a26")), (1, hexc("1a1010"))]))
    return down(img, size, size)


# ---- item icons (96 x 96): equipment by part and tier, stones, chests --------
# Tier 1 is undyed cloth and plain iron, tier 2 green-glazed leather and bright steel with jade,
# tier 3 azure silk and blued iron with gold.
ITEM_TIERS = {
    1: {"main": (P["sand0"], P["sand1"], P["sand2"]), "metal": (P["cob1"], P["cob2"], P["cob4"]),
        "trim": P["wood2"], "gem": P["wood4"]},
    2: {"main": (P["groof1"], P["groof2"], P["groof3"]), "metal": (P["white0"], P["white1"], P["white3"]),
        "trim": P["dirt1"], "gem": P["groof4"]},
    3: {"main": (P["azure0"], P["azure1"], P["azure2"]), "metal": (P["roof1"], P["roof3"], P["roof4"]),
        "trim": P["gold3"], "gem": P["lac3"]},
}
ITEM_PARTS = ("helmet", "trousers", "clothes", "boots", "cloak", "jewel", "belt", "weapon")
STONE_COLOURS = {
    1: (P["azure1"], P["azure3"], P["water4"]),
    2: (P["groof1"], P["groof3"], P["groof4"]),
    3: (mix(P["azure1"], P["crim1"], 0.55), mix(P["azure2"], P["blos1"], 0.6), P["blos3"]),
    4: (P["gold1"], P["fire"], P["fire2"]),
}


def rimmed(img, size, u):
    """The dark rim the HUD icons have, so items read on any slot."""
    a = img.getchannel("A").filter(ImageFilter.MaxFilter(int(3 * u) | 1))
    rim = Image.new("RGBA", img.size, with_alpha(P["ink"], 230))
    rim.putalpha(a)
    rim.alpha_composite(img)
    return down(rim, size, size)


def two_tone(img, pts, light, dark, split_x, u):
    """A polygon lit from the left: its right part past split_x in the darker tone."""
    S_ = img.size[0]
    layer_fill(img, poly_mask(S_, S_, [p * u for p in pts]), light)
    right = Image.new("L", (S_, S_), 0)
    ImageDraw.Draw(right).rectangle((split_x * u, 0, S_, S_), fill=255)
    layer_fill(img, ImageChops.multiply(poly_mask(S_, S_, [p * u for p in pts]), right), dark)


def item_icon(part, tier, size=96):
    S_ = size * SS
    img = new(S_, S_)
    d = ImageDraw.Draw(img)
    u = SS * size / 96.0
    t = ITEM_TIERS[tier]
    m0, m1, m2 = t["main"]
    k0, k1, k2 = t["metal"]
    trim, gem = t["trim"], t["gem"]

    def U(*v):
        return [x * u for x in v]

    def W(w):
        return max(1, int(w * u))

    if part == "helmet":
        if tier == 1:
            # a cloth head wrap with the knot's tails hanging behind
            d.polygon(U(60, 48, 84, 74, 74, 80, 54, 56), fill=m0)
            d.polygon(U(56, 50, 70, 84, 62, 86, 50, 54), fill=m1)
            d.chord(U(16, 18, 80, 82), 180, 360, fill=m1)
            d.chord(U(16, 18, 80, 82), 270, 360, fill=m0)
            d.rounded_rectangle(U(14, 46, 82, 58), radius=5 * u, fill=m2)
            d.ellipse(U(54, 40, 68, 54), fill=m0)
        else:
            d.chord(U(18, 16, 78, 80), 180, 360, fill=k1)
            d.chord(U(18, 16, 78, 80), 280, 360, fill=k0)
            d.polygon(U(12, 50, 84, 50, 78, 62, 18, 62), fill=k2 if tier == 2 else trim)
            d.polygon(U(18, 60, 30, 60, 30, 80, 20, 76), fill=k0)
            d.polygon(U(78, 60, 66, 60, 66, 80, 76, 76), fill=k0)
            d.line(U(48, 20, 48, 50), fill=k2, width=W(4))
            if tier == 3:
                # red tassel on a gold finial, a gold lion brow
                d.polygon(U(48, 4, 38, 22, 58, 22), fill=gem)
                d.ellipse(U(43, 14, 53, 24), fill=trim)
                d.arc(U(34, 30, 62, 52), 200, 340, fill=trim, width=W(3))
            else:
                d.ellipse(U(43, 12, 53, 22), fill=k2)
    elif part == "trousers":
        legs = [(22, 22, 74, 22, 82, 84, 58, 84, 48, 46, 38, 84, 14, 84)]
        two_tone(img, legs[0], m1, m0, 50, u)
        d.rectangle(U(22, 16, 74, 26), fill=trim if tier == 3 else m2)
        d.line(U(48, 26, 48, 44), fill=m0, width=W(2))
        if tier >= 2:
            # shin guards
            for x0, x1 in ((18, 38), (60, 80)):
                d.rounded_rectangle(U(x0, 58, x1, 82), radius=3 * u, fill=k1)
                d.line(U(x0 + 2, 64, x1 - 2, 64), fill=k2, width=W(2))
            if tier == 3:
                d.rectangle(U(18, 78, 38, 82), fill=trim)
                d.rectangle(U(60, 78, 80, 82), fill=trim)
    elif part == "clothes":
        robe = (30, 14, 66, 14, 90, 34, 78, 46, 68, 40, 70, 86, 26, 86, 28, 40, 18, 46, 6, 34)
        two_tone(img, robe, m1 if tier != 3 else k1, m0 if tier != 3 else k0, 52, u)
        if tier == 3:
            # rows of small rings for the chain mail
            for row, y in enumerate(range(44, 84, 7)):
                for x in range(32 + (row % 2) * 4, 66, 8):
                    d.arc(U(x - 3, y - 3, x + 3, y + 3), 0, 360, fill=k2, width=W(1.2))
        elif tier == 2:
            for y in (50, 62, 74):
                d.line(U(30, y, 66, y), fill=trim, width=W(2))
        # the crossed collar, left over right
        d.polygon(U(30, 14, 42, 14, 60, 54, 54, 60), fill=trim if tier == 3 else m2)
        d.polygon(U(66, 14, 56, 14, 46, 36, 50, 42), fill=m0 if tier != 3 else k0)
        d.rectangle(U(26, 54, 70, 60), fill=trim if tier != 1 else m0)
    elif part == "boots":
        for dx, col in ((12, m0), (0, m1)):
            d.polygon(U(22 + dx, 12, 46 + dx, 12, 46 + dx, 62, 76 + dx, 70, 78 + dx, 84, 20 + dx, 84), fill=col)
        d.rectangle(U(20, 78, 78, 86), fill=k0 if tier > 1 else P["wood1"])
        d.rectangle(U(22, 12, 46, 20), fill=trim if tier > 1 else m2)
        if tier == 3:
            # clouds on the shaft
            ruyi(d, 34 * u, 44 * u, 8 * u, trim, 1, 1, width=W(2.5))
            ruyi(d, 58 * u, 74 * u, 6 * u, trim, -1, 1, width=W(2))
        elif tier == 2:
            d.line(U(24, 34, 44, 34), fill=trim, width=W(2))
            d.line(U(24, 46, 44, 46), fill=trim, width=W(2))
    elif part == "cloak":
        if tier == 1:
            # a straw rain cape: layered fringes
            for i, y in enumerate((20, 38, 56)):
                col = (m2, m1, m0)[i]
                d.polygon(U(36 - i * 8, y, 60 + i * 8, y, 70 + i * 10, y + 30, 26 - i * 10, y + 30), fill=col)
                for x in range(28 - i * 10, 70 + i * 10, 6):
                    d.line(U(x, y + 20, x + 1, y + 30), fill=shade(col, 0.7), width=W(1.5))
        else:
            cape = (34, 14, 62, 14, 86, 86, 62, 78, 48, 88, 32, 78, 10, 86)
            two_tone(img, cape, m1, m0, 50, u)
            d.polygon(U(48, 22, 62, 14, 74, 62, 54, 70), fill=shade(m0, 0.8))
            d.line(U(34, 16, 62, 16), fill=trim, width=W(4))
            d.ellipse(U(42, 10, 54, 22), fill=trim if tier == 3 else k2)
            if tier == 3:
                for x in (22, 40, 58, 74):
                    d.line(U(x, 50, x + 4, 74), fill=P["ink2"], width=W(2))
    elif part == "jewel":
        if tier == 1:
            # a peach-wood tablet on a red cord
            d.line(U(48, 6, 48, 20), fill=P["lac2"], width=W(3))
            d.rounded_rectangle(U(32, 18, 64, 70), radius=8 * u, fill=P["wood3"])
            d.rounded_rectangle(U(48, 18, 64, 70), radius=8 * u, fill=P["wood2"])
            for y in (32, 44, 56):
                d.line(U(40, y, 56, y), fill=P["lac2"], width=W(2.5))
            d.line(U(48, 70, 48, 80), fill=P["lac2"], width=W(3))
            d.polygon(U(48, 78, 40, 92, 56, 92), fill=P["lac3"])
        else:
            jade = (P["groof2"], P["groof3"], P["groof4"])
            d.line(U(48, 4, 48, 20), fill=P["lac2"] if tier == 2 else trim, width=W(3))
            d.ellipse(U(20, 16, 76, 72), fill=jade[1])
            d.chord(U(20, 16, 76, 72), 300, 120, fill=jade[0])
            d.ellipse(U(38, 34, 58, 54), fill=(0, 0, 0, 0))
            d.arc(U(24, 20, 72, 68), 150, 240, fill=jade[2], width=W(3))
            if tier == 3:
                # a coiled dragon in gold around the disc
                ruyi(d, 30 * u, 30 * u, 10 * u, trim, 1, 1, width=W(3))
                ruyi(d, 66 * u, 58 * u, 10 * u, trim, -1, -1, width=W(3))
                d.arc(U(18, 14, 78, 74), 20, 160, fill=trim, width=W(2.5))
            d.line(U(48, 72, 48, 82), fill=P["lac2"], width=W(3))
            d.polygon(U(48, 80, 40, 94, 56, 94), fill=P["lac3"])
    elif part == "belt":
        # seen from the front: the band curves round the waist, the tail hangs from the buckle
        band = m1 if tier != 3 else P["lac2"]
        top = [(x, 34 + 14 * (1 - ((x - 48) / 40.0) ** 2)) for x in range(8, 89, 4)]
        pts = top + [(x, y + 16) for x, y in reversed(top)]
        two_tone(img, [c for xy in pts for c in xy], band, shade(band, 0.75), 52, u)
        d.polygon(U(54, 60, 64, 60, 68, 90, 58, 88), fill=shade(band, 0.65))
        if tier >= 2:
            for x in (18, 30, 66, 78):
                y = 34 + 14 * (1 - ((x - 48) / 40.0) ** 2) + 8
                d.ellipse(U(x - 3.5, y - 3.5, x + 3.5, y + 3.5), fill=trim if tier == 3 else k2)
        d.rounded_rectangle(U(36, 40, 60, 66), radius=4 * u, fill=k1 if tier < 3 else trim)
        d.rounded_rectangle(U(41, 45, 55, 61), radius=2 * u, fill=gem if tier > 1 else k0)
    elif part == "weapon":
        if tier < 3:
            # a straight sword, point to the upper right
            d.polygon(U(30, 66, 78, 18, 84, 12, 80, 22, 36, 72), fill=k2)
            d.polygon(U(33, 69, 80, 22, 84, 12, 36, 72), fill=k1)
            d.line(U(22, 56, 44, 78), fill=trim if tier == 1 else P["gold2"], width=W(7))
            d.line(U(30, 68, 14, 84), fill=P["wood1"] if tier == 1 else m0, width=W(7))
            d.ellipse(U(8, 80, 18, 90), fill=trim if tier == 1 else P["gold2"])
            if tier == 2:
                d.line(U(14, 86, 8, 94), fill=P["lac3"], width=W(3))
                d.line(U(40, 60, 74, 26), fill=P["water4"], width=W(1.5))
        else:
            # a broad curved blade
            d.polygon(U(28, 62, 52, 36, 74, 14, 88, 8, 84, 22, 66, 48, 40, 72), fill=k2)
            d.polygon(U(40, 72, 66, 48, 84, 22, 88, 8, 76, 30, 56, 56), fill=k1)
            d.line(U(38, 52, 74, 16), fill=P["water4"], width=W(1.5))
            d.ellipse(U(22, 56, 42, 76), fill=trim)
            d.ellipse(U(27, 61, 37, 71), fill=k0)
            d.line(U(28, 70, 12, 86), fill=P["lac1"], width=W(8))
            for i in range(3):
                d.line(U(24 - i * 5, 70 + i * 5, 28 - i * 5, 74 + i * 5), fill=trim, width=W(2))
    return rimmed(img, size, u)


def stone_icon(level, size=96):
    S_ = size * SS
    img = new(S_, S_)
    u = SS * size / 96.0
    dark, mid, light = STONE_COLOURS[level]
    d = ImageDraw.Draw(img)

    def U(*v):
        return [x * u for x in v]
    # crystals, one more for each level, back to front
    shards = [(48, 8, 62, 30, 58, 82, 38, 82, 34, 30),
              (24, 34, 36, 44, 36, 84, 22, 84, 16, 48),
              (74, 30, 80, 46, 76, 84, 62, 84, 62, 44),
              (56, 52, 66, 58, 64, 86, 52, 86, 50, 60)]
    for i in sorted(range(level), key=lambda k: (1, 2, 0, 3)[k]):
        pts = shards[i]
        d.polygon(U(*pts), fill=mid)
        # the right faces in shadow, a bright edge on the left
        xs = pts[0::2]
        cx = (min(xs) + max(xs)) / 2.0
        d.polygon(U(pts[0], pts[1], *pts[2:6], cx, pts[7]), fill=dark)
        d.line(U(pts[0], pts[1], pts[-2], pts[-1]), fill=light, width=max(1, int(2 * u)))
    for x, y in ((30, 20), (70, 18), (20, 66)):
        d.line(U(x - 4, y, x + 4, y), fill=P["white3"], width=max(1, int(1.5 * u)))
        d.line(U(x, y - 4, x, y + 4), fill=P["white3"], width=max(1, int(1.5 * u)))
    # a soft glow behind the rimmed crystals
    halo = new(S_, S_)
    layer_fill(halo, ellipse_mask(S_, S_, (12 * u, 16 * u, 84 * u, 90 * u)).filter(ImageFilter.GaussianBlur(7 * u)),
               with_alpha(light, 90))
    out = down(halo, size, size)
    out.alpha_composite(rimmed(img, size, u))
    return out


def chest_icon(kind, size=96):
    S_ = size * SS
    img = new(S_, S_)
    d = ImageDraw.Draw(img)
    u = SS * size / 96.0

    def U(*v):
        return [x * u for x in v]
    if kind == "daily":
        body, lid, band, lock = P["lac2"], P["lac3"], P["gold2"], P["gold3"]
    else:
        body, lid, band, lock = P["dun3"], P["dun4"], mix(P["gold1"], P["moss"], 0.6), P["groof3"]
    d.rectangle(U(12, 46, 84, 84), fill=body)
    d.rectangle(U(52, 46, 84, 84), fill=shade(body, 0.8))
    d.chord(U(12, 22, 84, 70), 180, 360, fill=lid)
    d.rectangle(U(12, 40, 84, 48), fill=lid)
    d.line(U(12, 48, 84, 48), fill=shade(body, 0.6), width=max(1, int(2 * u)))
    for x in (20, 46, 72):
        d.rectangle(U(x, 24 if x == 46 else 30, x + 5, 84), fill=band)
    d.rounded_rectangle(U(40, 42, 56, 60), radius=3 * u, fill=lock)
    d.ellipse(U(45, 47, 51, 53), fill=P["ink"])
    d.rectangle(U(47, 52, 49, 57), fill=P["ink"])
    if kind == "daily":
        d.arc(U(16, 26, 80, 66), 200, 250, fill=P["lac4"], width=max(1, int(3 * u)))
    return rimmed(img, size, u)


def make_item_icons():
    for part in ITEM_PARTS:
        for tier in ITEM_TIERS:
            register("items/%s_%d.png" % (part, tier), item_icon(part, tier), "ui")
    for level in STONE_COLOURS:
        register("items/xuanjing_%d.png" % level, stone_icon(level), "ui")
    for kind in ("daily", "secret"):
        register("items/chest_%s.png" % kind, chest_icon(kind), "ui")


def slot_frame(size=96, slice_=18):
    """An item slot: a recessed dark square with a thin gold rim, lit from the upper left."""
    S_ = size * SS
    img = new(S_, S_)
    layer_fill(img, rr_mask(S_, S_, (2 * SS, 2 * SS, S_ - 2 * SS, S_ - 2 * SS), 10 * SS),
               vgrad(S_, S_, [(0, P["gold2"]), (1, P["gold0"])]))
    layer_fill(img, rr_mask(S_, S_, (5 * SS, 5 * SS, S_ - 5 * SS, S_ - 5 * SS), 8 * SS),
               vgrad(S_, S_, [(0, hexc("0c090b", 240)), (0.3, hexc("1a1416", 235)), (1, hexc("2b2123", 230))]))
    d = ImageDraw.Draw(img)
    # the inner edge catches the light on the lower right only: the floor of the slot is sunk
    d.rounded_rectangle((9 * SS, 9 * SS, S_ - 9 * SS, S_ - 9 * SS), radius=6 * SS,
                        outline=with_alpha(P["gold1"], 90), width=SS)
    return down(img, size, size), [slice_] * 4


def coin_icon(metal, size=48):
    """A round coin with a square hole, in gold, silver or copper."""
    tones = {"gold": (P["gold1"], P["gold3"], P["gold4"]),
             "silver": (P["white0"], P["white1"], P["white3"]),
             "copper": (hexc("6e3a1c"), hexc("b0663a"), hexc("e3a071"))}[metal]
    S_ = size * SS
    img = new(S_, S_)
    dark, mid, light = tones
    layer_fill(img, ellipse_mask(S_, S_, (3 * SS, 3 * SS, S_ - 3 * SS, S_ - 3 * SS)), dark)
    layer_fill(img, ellipse_mask(S_, S_, (5 * SS, 5 * SS, S_ - 5 * SS, S_ - 5 * SS)),
               vgrad(S_, S_, [(0, light), (0.55, mid), (1, dark)]))
    d = ImageDraw.Draw(img)
    r = S_ * 0.31
    d.ellipse((S_ / 2 - r, S_ / 2 - r, S_ / 2 + r, S_ / 2 + r), outline=with_alpha(dark, 200), width=int(1.5 * SS))
    h = S_ * 0.11
    d.rectangle((S_ / 2 - h, S_ / 2 - h, S_ / 2 + h, S_ / 2 + h), fill=(0, 0, 0, 0))
    d.rectangle((S_ / 2 - h - SS, S_ / 2 - h - SS, S_ / 2 + h + SS, S_ / 2 + h + SS), outline=dark, width=SS)
    hole = Image.new("L", (S_, S_), 0)
    ImageDraw.Draw(hole).rectangle((S_ / 2 - h, S_ / 2 - h, S_ / 2 + h, S_ / 2 + h), fill=255)
    img.putalpha(ImageChops.subtract(img.getchannel("A"), hole))
    return rimmed(img, size, SS)


def prompt_bar(w=640, h=72):
    W, H = w * SS, h * SS
    img = new(W, H)
    d = ImageDraw.Draw(img)
    for x in range(0, W, SS):
        t = abs(x - W / 2) / (W / 2)
        a = int(200 * max(0.0, 1 - t ** 3))
        d.line((x, 8 * SS, x, H - 8 * SS), fill=(12, 9, 12, a))
        ga = int(230 * max(0.0, 1 - t ** 2))
        d.line((x, 6 * SS, x, 8 * SS), fill=with_alpha(P["gold3"], ga))
        d.line((x, H - 8 * SS, x, H - 6 * SS), fill=with_alpha(P["gold3"], ga))
    return down(img, w, h), [0, 16, 0, 16]


def title_ornament(w=1000, h=260):
    W, H = w * SS, h * SS
    img = new(W, H)
    d = ImageDraw.Draw(img)
    cy = H / 2
    # ink-brush band behind the title
    band = new(W, H)
    bd = ImageDraw.Draw(band)
    for x in range(0, W, SS):
        t = abs(x - W / 2) / (W * 0.42)
        if t > 1:
            continue
        hh = (54 - 10 * t ** 2) * SS
        a = int(235 * (1 - t ** 6))
        bd.line((x, cy - hh, x, cy + hh), fill=(26, 16, 18, a))
    band = band.filter(ImageFilter.GaussianBlur(2 * SS))
    img.alpha_composite(band)
    gold = P["gold3"]
    for sgn in (-1, 1):
        x0 = W / 2 + sgn * W * 0.30
        d.line((W / 2 + sgn * W * 0.08, cy - 62 * SS, x0, cy - 62 * SS), fill=gold, width=int(2.5 * SS))
        d.line((W / 2 + sgn * W * 0.08, cy + 62 * SS, x0, cy + 62 * SS), fill=gold, width=int(2.5 * SS))
        # cloud scrolls at the ends
        cx = W / 2 + sgn * W * 0.36
        ruyi(d, cx, cy - 20 * SS, 26 * SS, gold, -sgn, 1, width=int(4 * SS))
        ruyi(d, cx, cy + 20 * SS, 26 * SS, gold, -sgn, -1, width=int(4 * SS))
        ruyi(d, cx + sgn * 40 * SS, cy, 16 * SS, P["gold2"], sgn, 1, width=int(3 * SS))
        d.line((x0, cy - 62 * SS, cx - sgn * 6 * SS, cy - 46 * SS), fill=gold, width=int(2.5 * SS))
        d.line((x0, cy + 62 * SS, cx - sgn * 6 * SS, cy + 46 * SS), fill=gold, width=int(2.5 * SS))
        # diamond studs
        for k in range(3):
            sx = W / 2 + sgn * (W * 0.10 + k * W * 0.07)
            for yy in (cy - 62 * SS, cy + 62 * SS):
                d.polygon([(sx, yy - 6 * SS), (sx + 6 * SS, yy), (sx, yy + 6 * SS), (sx - 6 * SS, yy)], fill=P["gold4"])
    # red seal at the right end of the band
    sx, sy = W / 2 + W * 0.25, cy + 34 * SS
    d.rounded_rectangle((sx - 18 * SS, sy - 18 * SS, sx + 18 * SS, sy + 18 * SS), radius=4 * SS, fill=P["lac3"])
    d.rectangle((sx - 12 * SS, sy - 12 * SS, sx + 12 * SS, sy + 12 * SS), outline=hexc("f3d3b0"), width=int(2 * SS))
    d.line((sx - 6 * SS, sy - 6 * SS, sx + 6 * SS, sy + 6 * SS), fill=hexc("f3d3b0"), width=int(2 * SS))
    return down(img, w, h)


def make_ui():
    img, sl = panel_lacquer()
    register("ui/panel_lacquer.png", img, "ui", slice=sl)
    img, sl = panel_paper()
    register("ui/panel_paper.png", img, "ui", slice=sl)
    register("ui/scroll_rod.png", scroll_rod(), "ui")
    for kind in ("red", "dark", "jade"):
        for pressed in (False, True):
            rel = "ui/button_%s_%s.png" % (kind, "pressed" if pressed else "normal")
            register(rel, button(240, 80, kind, pressed), "ui", slice=[28, 24, 28, 28])
    register("ui/button_disabled.png", button(240, 80, "disabled"), "ui", slice=[28, 24, 28, 28])
    for w in (160, 360):
        register("ui/button_red_%d.png" % w, button(w, 80, "red"), "ui")
        register("ui/button_red_%d_pressed.png" % w, button(w, 80, "red", True), "ui")
    img, sl = input_frame()
    register("ui/input_frame.png", img, "ui", slice=sl)
    (tr, trs), (fi, fis), knob = slider_parts()
    register("ui/slider_track.png", tr, "ui", slice=trs)
    register("ui/slider_fill.png", fi, "ui", slice=fis)
    register("ui/slider_knob.png", knob, "ui")
    base, kn = joystick()
    register("ui/joystick_base.png", base, "ui")
    register("ui/joystick_knob.png", kn, "ui")
    for dn in ("up", "down", "left", "right"):
        register("ui/arrow_%s.png" % dn, arrow_button(dn), "ui")
    (fr, frs), fills = bar_parts()
    register("hud/bar_frame.png", fr, "ui", slice=frs)
    for k, f in fills.items():
        register("hud/bar_%s_fill.png" % k, f, "ui", slice=[11, 11, 11, 11])
    register("hud/avatar_frame.png", round_frame(), "ui", hole=132)
    register("hud/level_badge.png", level_badge(), "ui")
    for n in ("bag", "equipment", "menu", "chat", "map", "save", "close", "talk", "attack", "heal", "shop",
              "settings", "trade", "lock"):
        register("icons/%s.png" % n, icon(n), "ui")
    register("icons/button_bg.png", icon_button_bg(), "ui")
    make_item_icons()
    img, sl = prompt_bar()
    register("ui/prompt_bar.png", img, "ui", slice=sl)
    img, sl = slot_frame()
    register("ui/slot.png", img, "ui", slice=sl)
    for metal in ("gold", "silver", "copper"):
        register("icons/coin_%s.png" % metal, coin_icon(metal), "ui")
    register("ui/cover.png", Image.new("RGBA", (8, 8), (8, 6, 10, 170)), "ui")
    vg = Image.new("RGBA", (480, 270))
    vp = vg.load()
    for y in range(270):
        for x in range(480):
            dx, dy = (x - 240) / 240.0, (y - 135) / 135.0
            t = min(1.0, math.sqrt(dx * dx + dy * dy) / 1.25)
            vp[x, y] = (8, 6, 10, int(230 * t ** 2.2))
    register("ui/vignette.png", vg, "ui")
    register("ui/title_ornament.png", title_ornament(), "ui")


# ==========================================================================
# SIGN-IN ILLUSTRATION (1920 x 1080): dawn over misty peaks, a pavilion on
# a cliff, an old pine, cranes far away.
# ==========================================================================
def ridge(width, seed, base, rough, detail=9, peaks=()):
    """Mountain skyline heights (pixels from the top) by midpoint displacement."""
    rnd = random.Random(seed)
    n = 2 ** detail + 1
    h = [0.0] * n
    h[0], h[-1] = rnd.uniform(-1, 1), rnd.uniform(-1, 1)
    step, amp = n - 1, 1.0
    while step > 1:
        half = step // 2
        for i in range(half, n, step):
            h[i] = (h[i - half] + h[i + half]) / 2 + rnd.uniform(-amp, amp)
        step, amp = half, amp * 0.56
    out = []
    for x in range(width):
        t = x / (width - 1) * (n - 1)
        i = min(n - 2, int(t))
        v = h[i] + (h[i + 1] - h[i]) * (t - i)
        y = base - v * rough
        for px, py, pw in peaks:
            dd = (x - px) / pw
            y -= py * math.exp(-dd * dd)
        out.append(y)
    return out


def make_background():
    Wd, Ht = 1920, 1080
    img = vgrad(Wd, Ht, [(0, hexc("2c3e57")), (0.30, hexc("5f7790")), (0.52, hexc("c9b79c")), (0.62, hexc("ecd3a6")),
                         (1, hexc("f1dfbd"))])
    # sun and its glow
    glow = new(Wd, Ht)
    gd = ImageDraw.Draw(glow)
    sx, sy = 1370, 470
    for r, a in ((420, 40), (300, 55), (200, 70), (130, 90)):
        gd.ellipse((sx - r, sy - r, sx + r, sy + r), fill=(255, 214, 160, a))
    glow = glow.filter(ImageFilter.GaussianBlur(60))
    img.alpha_composite(glow)
    d = ImageDraw.Draw(img)
    d.ellipse((sx - 78, sy - 78, sx + 78, sy + 78), fill=hexc("f2a27a"))
    sun = new(Wd, Ht)
    ImageDraw.Draw(sun).ellipse((sx - 74, sy - 74, sx + 74, sy + 74), fill=(255, 214, 170, 120))
    img.alpha_composite(sun.filter(ImageFilter.GaussianBlur(6)))
    # thin cloud streaks
    clouds = new(Wd, Ht)
    cd = ImageDraw.Draw(clouds)
    rnd = random.Random(901)
    for _ in range(14):
        cx, cy = rnd.uniform(0, Wd), rnd.uniform(120, 460)
        w, h = rnd.uniform(180, 520), rnd.uniform(8, 22)
        cd.ellipse((cx - w, cy - h, cx + w, cy + h), fill=(255, 240, 225, rnd.randint(40, 90)))
    img.alpha_composite(clouds.filter(ImageFilter.GaussianBlur(14)))

    layers = [
        # seed, base y, roughness, colour, mist colour, blur, peaks
        (11, 560, 120, hexc("9a9cab"), hexc("d9cdb8"), 3, ((420, 140, 160), (1560, 90, 200))),
        (12, 640, 130, hexc("7f889b"), hexc("ddd0b8"), 2, ((250, 120, 140), (980, 160, 180))),
        (13, 720, 120, hexc("6c788c"), hexc("e2d2b6"), 1, ((1220, 150, 150), (1760, 110, 120))),
        (14, 810, 110, hexc("4d5b6e"), hexc("dccdb2"), 0, ((640, 120, 170),)),
        (15, 900, 90, hexc("334153"), hexc("d6c8ae"), 0, ((1500, 90, 160),)),
    ]
    for seed, base, rough, col, mistc, blur, peaks in layers:
        ys = ridge(Wd, seed, base, rough, peaks=peaks)
        # one column of colour by depth below the skyline, pasted under every x
        strip = new(1, Ht)
        sp = strip.load()
        for y in range(Ht):
            t = min(1.0, y / 260.0)
            c = mix(col, mistc, t ** 0.9 * 0.7)
            if y < 10:
                c = shade(c, 0.86 + 0.014 * y)
            sp[0, y] = c
        lay = new(Wd, Ht)
        for x in range(Wd):
            top = int(round(ys[x]))
            if top < Ht:
                lay.paste(strip.crop((0, 0, 1, Ht - max(0, top))), (x, max(0, top)))
        # ink-wash texture: soft light and dark streaks running down the slopes
        tex = Image.new("L", (Wd // 24, Ht // 40))
        tp = tex.load()
        trnd = random.Random(seed * 7)
        for y in range(tex.height):
            for x in range(tex.width):
                tp[x, y] = int(128 + trnd.uniform(-1, 1) * 22)
        tex = tex.resize((Wd, Ht), Image.BICUBIC)
        dark = Image.new("RGBA", (Wd, Ht), (0, 0, 0, 255))
        lite = Image.new("RGBA", (Wd, Ht), (255, 255, 255, 255))
        a = lay.getchannel("A")
        da = ImageChops.multiply(a, tex.point(lambda v: max(0, 128 - v) * 2))
        la = ImageChops.multiply(a, tex.point(lambda v: max(0, v - 128) * 2))
        dark.putalpha(da.point(lambda v: v // 6))
        lite.putalpha(la.point(lambda v: v // 7))
        lay.alpha_composite(dark)
        lay.alpha_composite(lite)
        lay.putalpha(a)
        if blur:
            lay = lay.filter(ImageFilter.GaussianBlur(blur))
        img.alpha_composite(lay)
        # mist lying in the valley below this range
        mist = vgrad(Wd, Ht, [(0, with_alpha(mistc, 0)), (min(0.99, (base + 40) / Ht), with_alpha(mistc, 0)),
                               (min(1.0, (base + 190) / Ht), with_alpha(mistc, 150)), (1, with_alpha(mistc, 170))])
        band = new(Wd, Ht)
        bd = ImageDraw.Draw(band)
        for _ in range(10):
            cx, cy = rnd.uniform(0, Wd), base + rnd.uniform(40, 130)
            bd.ellipse((cx - 380, cy - 34, cx + 380, cy + 34), fill=with_alpha(mistc, 120))
        img.alpha_composite(band.filter(ImageFilter.GaussianBlur(28)))
        img.alpha_composite(mist)

    # distant pagoda on the middle range
    d = ImageDraw.Draw(img)
    px, py = 1010, 560
    pc = hexc("7d8597")
    for i in range(5):
        w = 40 - i * 6
        y = py - i * 26
        d.rectangle((px - w * 0.45, y - 18, px + w * 0.45, y), fill=pc)
        d.polygon([(px - w, y - 16), (px + w, y - 16), (px + w * 0.6, y - 26), (px - w * 0.6, y - 26)], fill=pc)
    d.line((px, py - 150, px, py - 130), fill=pc, width=3)

    # foreground cliff on the right with the pavilion
    fg = new(Wd, Ht)
    fd = ImageDraw.Draw(fg)
    ink = hexc("1b2028")
    ink2 = hexc("262d38")
    cliff = [(1300, Ht), (1360, 930), (1430, 860), (1490, 820), (1600, 800), (1720, 790), (1800, 760),
             (1920, 740), (1920, Ht)]
    fd.polygon(cliff, fill=ink2)
    fd.polygon([(1380, Ht), (1440, 900), (1520, 850), (1640, 840), (1760, 830), (1920, 820), (1920, Ht)], fill=ink)
    # pavilion: platform, columns, two tiers of roof with flying eaves
    cx, base = 1640, 812
    fd.rectangle((cx - 120, base - 14, cx + 120, base), fill=ink)
    for x in (-96, -40, 40, 96):
        fd.rectangle((cx + x - 5, base - 110, cx + x + 5, base - 14), fill=ink)
    fd.rectangle((cx - 104, base - 56, cx + 104, base - 48), fill=ink)
    win = new(Wd, Ht)
    wdr = ImageDraw.Draw(win)
    for x0 in (-90, -34, 46):
        wdr.rectangle((cx + x0, base - 104, cx + x0 + 44, base - 60), fill=(255, 190, 110, 150))
    fg.alpha_composite(win.filter(ImageFilter.GaussianBlur(3)))

    def roof(y, half, hgt, lift):
        pts = [(cx - half * 0.55, y - hgt), (cx + half * 0.55, y - hgt)]
        for i in range(21):
            t = 1 - i / 10.0
            pts.append((cx + t * half, y - lift * abs(t) ** 3))
        fd.polygon(pts, fill=ink)
        for sgn in (-1, 1):
            fd.polygon([(cx + sgn * half, y - lift), (cx + sgn * (half + 22), y - lift - 26),
                        (cx + sgn * (half + 8), y - lift - 4)], fill=ink)
    roof(base - 104, 170, 46, 18)
    fd.rectangle((cx - 70, base - 168, cx + 70, base - 140), fill=ink)
    roof(base - 160, 118, 56, 16)
    fd.rectangle((cx - 4, base - 250, cx + 4, base - 214), fill=ink)
    fd.ellipse((cx - 10, base - 262, cx + 10, base - 242), fill=ink)
    # lanterns
    for x in (-150, 150):
        fd.line((cx + x, base - 96, cx + x, base - 84), fill=ink, width=2)
        fd.ellipse((cx + x - 9, base - 84, cx + x + 9, base - 62), fill=hexc("c8452f"))
    lg = new(Wd, Ht)
    lgd = ImageDraw.Draw(lg)
    for x in (-150, 150):
        lgd.ellipse((cx + x - 40, base - 110, cx + x + 40, base - 36), fill=(255, 150, 80, 80))
    fg.alpha_composite(lg.filter(ImageFilter.GaussianBlur(16)))

    # old pine leaning in from the left
    rnd = random.Random(77)
    fd.polygon([(0, Ht), (0, 760), (90, 800), (200, 880), (260, 960), (300, Ht)], fill=ink)
    trunk_pts = [(130, 960), (150, 860), (140, 760), (175, 660), (250, 590), (360, 540), (470, 520)]
    for i in range(len(trunk_pts) - 1):
        w0 = 34 - i * 4
        fd.line((trunk_pts[i], trunk_pts[i + 1]), fill=ink, width=max(8, w0))
        fd.ellipse((trunk_pts[i + 1][0] - w0 / 2, trunk_pts[i + 1][1] - w0 / 2, trunk_pts[i + 1][0] + w0 / 2,
                    trunk_pts[i + 1][1] + w0 / 2), fill=ink)
    for bx, by, ex, ey in ((175, 660, 90, 600), (250, 590, 300, 470), (360, 540, 420, 430), (470, 520, 600, 500),
                           (150, 800, 40, 720)):
        fd.line((bx, by, ex, ey), fill=ink, width=10)
    pads = [(90, 590, 90, 26), (300, 460, 110, 30), (430, 420, 120, 28), (600, 492, 110, 24), (40, 710, 80, 22),
            (200, 540, 80, 22), (520, 470, 70, 18)]
    for px_, py_, rx, ry in pads:
        for _ in range(9):
            ox, oy = rnd.uniform(-rx * 0.7, rx * 0.7), rnd.uniform(-ry * 0.4, ry * 0.3)
            r2 = rnd.uniform(0.35, 0.6)
            fd.ellipse((px_ + ox - rx * r2, py_ + oy - ry * r2 * 1.3, px_ + ox + rx * r2, py_ + oy + ry * r2),
                       fill=hexc("1e2b29"))
        for _ in range(5):
            ox = rnd.uniform(-rx * 0.6, rx * 0.6)
            fd.ellipse((px_ + ox - 18, py_ - ry * 0.7, px_ + ox + 18, py_ - ry * 0.7 + 8), fill=hexc("34473f"))
    img.alpha_composite(fg)

    # cranes far off
    d = ImageDraw.Draw(img)
    for bx, by, s in ((1080, 300, 1.0), (1130, 330, 0.8), (1010, 340, 0.7), (1180, 286, 0.6), (960, 310, 0.55)):
        d.line((bx - 18 * s, by - 6 * s, bx, by), fill=hexc("3a3f4a"), width=max(2, int(3 * s)))
        d.line((bx, by, bx + 20 * s, by - 8 * s), fill=hexc("3a3f4a"), width=max(2, int(3 * s)))
    # low mist over everything and a soft vignette
    low = vgrad(Wd, Ht, [(0, (240, 228, 205, 0)), (0.78, (240, 228, 205, 0)), (1, (240, 228, 205, 120))])
    img.alpha_composite(low)
    vg = new(Wd, Ht)
    vp = vg.load()
    for y in range(0, Ht, 4):
        for x in range(0, Wd, 4):
            dx, dy = (x - Wd / 2) / (Wd / 2), (y - Ht / 2) / (Ht / 2)
            t = max(0.0, math.sqrt(dx * dx * 0.8 + dy * dy) - 0.55)
            a = int(min(150, 170 * t * t))
            for yy in range(y, min(Ht, y + 4)):
                for xx in range(x, min(Wd, x + 4)):
                    vp[xx, yy] = (12, 10, 18, a)
    img.alpha_composite(vg.filter(ImageFilter.GaussianBlur(8)))
    out = img.convert("RGB")
    path = os.path.join(OUT, "signin", "background.png")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    out.save(path, optimize=True)
    CATALOG["signin/background.png"] = {"kind": "ui", "size": [Wd, Ht]}


# ==========================================================================
# Battle figures (idle, idle, strike; 192 x 192, the map art at four times)
# and dialogue faces (128 x 128).
# ==========================================================================
def slash(img, box, start, end, col=(255, 255, 255, 200)):
    d = ImageDraw.Draw(img)
    d.arc(box, start, end, fill=col, width=2)
    x0, y0, x1, y1 = box
    d.arc((x0 + 2, y0 + 2, x1 - 2, y1 - 2), start + 10, end - 10, fill=with_alpha(col, 120), width=1)


def battle_person(st, facing="right"):
    frames = []
    for ph, lift in ((0, 0), (0, -1), (3, 0)):
        c = new(48, 48)
        fr = draw_person("right", ph, st)
        c.alpha_composite(fr, (8, lift))
        if ph == 3:
            d = ImageDraw.Draw(c)
            d.line((29, 37, 45, 23), fill=P["white2"], width=2)
            d.line((29, 36, 45, 23), fill=P["white3"])
            d.line((27, 35, 31, 39), fill=P["gold2"], width=2)
            slash(c, (18, 8, 50, 44), 300, 40)
        frames.append(c)
    if facing == "left":
        frames = [f.transpose(Image.FLIP_LEFT_RIGHT) for f in frames]
    return [f.resize((192, 192), Image.NEAREST) for f in frames]


def battle_beast(kind):
    frames = []
    for ph, dx, dy in ((0, 0, 0), (0, 0, -1), (2, -4, 0)):
        c = new(48, 48)
        c.alpha_composite(draw_beast(kind, "left", ph), (dx + 2, dy))
        if ph == 2:
            slash(c, (-6, 6, 22, 40), 120, 240, (255, 230, 220, 210))
        frames.append(c)
    return [f.resize((192, 192), Image.NEAREST) for f in frames]


def face(st):
    fr = draw_person("down", 0, st)
    bust = fr.crop((4, 0, 28, 36)).resize((96, 144), Image.NEAREST)
    S_ = 128 * SS
    bg = new(S_, S_)
    layer_fill(bg, ellipse_mask(S_, S_, (2 * SS, 2 * SS, S_ - 2 * SS, S_ - 2 * SS)), vgrad(S_, S_, GOLD_GRAD))
    layer_fill(bg, ellipse_mask(S_, S_, (7 * SS, 7 * SS, S_ - 7 * SS, S_ - 7 * SS)),
               vgrad(S_, S_, [(0, hexc("f3e7c8")), (1, hexc("d9c49a"))]))
    bg = down(bg, 128, 128)
    inner = ellipse_mask(128 * SS, 128 * SS, (7 * SS, 7 * SS, 121 * SS, 121 * SS)).resize((128, 128), Image.LANCZOS)
    layer = new(128, 128)
    layer.alpha_composite(bust, (16, 2))
    layer.putalpha(ImageChops.multiply(layer.getchannel("A"), inner))
    bg.alpha_composite(layer)
    return bg


def make_battle_and_faces():
    for key in ("player", "remote"):
        for i, f in enumerate(battle_person(STYLES[key])):
            register("battle/%s_%d.png" % (key, i + 1), f, "ui")
    for i, f in enumerate(battle_person(STYLES["bandit"], "left")):
        register("battle/bandit_%d.png" % (i + 1), f, "ui")
    for kind in ("wolf", "boar"):
        for i, f in enumerate(battle_beast(kind)):
            register("battle/%s_%d.png" % (kind, i + 1), f, "ui")
    for key in ("player", "remote", "shop_keeper", "dungeon_keeper", "activity_keeper"):
        register("faces/%s.png" % key, face(STYLES[key]), "ui")


def main():
    make_tileset()
    make_objects()
    make_figures()
    make_ui()
    make_battle_and_faces()
    __import__("art_battle").make(globals())  # battle field, monster faces, darker monster kinds
    make_background()
    write_catalog()


def write_catalog():
    import json
    with open(os.path.join(OUT, "catalog.json"), "w", encoding="utf-8") as f:
        json.dump(CATALOG, f, ensure_ascii=False, indent=1, sort_keys=True)
        f.write("\n")


if __name__ == "__main__":
    main()
