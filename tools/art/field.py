"""The battle fields behind the figures (1580 x 560), one for each map with monsters: a dusky
valley in ink-wash layers with a meadow in front and bamboo at the sides (battle/field.png, the
bamboo forest); a cold dawn over grey crags with pines (battle/field_pine_ridge.png); a violet
dream with drifting lights and crystal spires (battle/field_dungeon.png, the dungeon).
"""

import math
import random

from PIL import ImageDraw, ImageFilter

from .background import ridge
from .catalog import register
from .palette import hexc, mix, shade, with_alpha
from .smooth import vgrad
from .sprite import new


LOOKS = {
    "bamboo": dict(
        sky=[(0, "24324a"), (0.32, "52657c"), (0.52, "b6a58c"), (0.6, "d8c29a"), (1, "d8c29a")],
        sun=(1120, 250, (255, 210, 160), "eea07a"),
        ridges=(("8d93a6", "cfc2ab"), ("6f7a8f", "d3c5ab"), ("505d72", "cdbfa4")),
        ground=("6e8a52", "7d9658", "5b7a44", "3d5a33"), grass=("a9bf73", "34512d"),
        pads=(96, 82, 58, 120), sides="bamboo", seed=5150),
    "pine": dict(
        sky=[(0, "1b2433"), (0.3, "3d4a5e"), (0.5, "8e98a4"), (0.6, "c3c7c4"), (1, "c3c7c4")],
        sun=(420, 230, (230, 235, 255), "f2efe4"),
        ridges=(("7d8794", "c9ccca"), ("5d6775", "c6cac6"), ("3f4856", "bfc2bd")),
        ground=("5f6b55", "6f7a5e", "535e48", "333b30"), grass=("9aa67d", "2f3a2b"),
        pads=(88, 84, 74, 130), sides="pine", seed=5151),
    "dream": dict(
        sky=[(0, "140d26"), (0.3, "34265a"), (0.5, "7c5aa6"), (0.6, "b89ad0"), (1, "b89ad0")],
        sun=(800, 200, (220, 200, 255), "efe2ff"),
        ridges=(("6a5a92", "b9a6d6"), ("4f4378", "b3a0d2"), ("372f5c", "a793c9")),
        ground=("4a3f6e", "5a4d80", "40366a", "261f44"), grass=("a99ad6", "2a2250"),
        pads=(70, 58, 110, 130), sides="crystal", seed=5152),
}


def side_bamboo(draw, rnd, W, H):
    for side in (0, 1):
        for k in range(7):
            x = (18 + k * 26 + rnd.uniform(-8, 8)) if side == 0 else (W - 18 - k * 26 + rnd.uniform(-8, 8))
            lean = rnd.uniform(-0.06, 0.06)
            col = mix(hexc("1c2a22"), hexc("33503a"), k / 7.0)
            w = 9 - k * 0.8
            top = rnd.uniform(-20, 120)
            draw.line((x, H, x + lean * H, top), fill=col, width=int(max(3, w)))
            for ny in range(int(top) + 30, H, 46):
                nx = x + lean * (H - ny)
                draw.line((nx - w / 2 - 1, ny, nx + w / 2 + 1, ny), fill=shade(col, 0.7), width=2)
                if rnd.random() < 0.45:
                    dirx = 1 if (side == 0) else -1
                    for j in range(3):
                        ang = rnd.uniform(0.2, 0.9) * dirx
                        lx = nx + dirx * rnd.uniform(20, 44)
                        ly = ny - 10 + j * 8 + rnd.uniform(-4, 4)
                        draw.polygon([(nx, ny), (lx, ly - 4 * ang), (lx + dirx * 6, ly + 3)], fill=col)


def side_pine(draw, rnd, W, H):
    # pines in tiers of dark needles, the nearer ones taller and darker
    for side in (0, 1):
        for k in range(4):
            x = (40 + k * 62 + rnd.uniform(-10, 10)) if side == 0 else (W - 40 - k * 62 + rnd.uniform(-10, 10))
            col = mix(hexc("141c1a"), hexc("2e3f38"), k / 4.0)
            top = rnd.uniform(-30, 90) + k * 24
            draw.line((x, H, x, top + 40), fill=shade(col, 0.8), width=int(10 - k))
            tiers = 6
            for t in range(tiers):
                y = top + t * (H - top - 60) / tiers
                half = 26 + t * (22 - k * 2) + rnd.uniform(-4, 4)
                draw.polygon([(x, y - 10), (x - half, y + 46), (x + half, y + 46)], fill=col)


def side_crystal(draw, rnd, W, H):
    # violet spires with a pale edge, and a few lights drifting in the air
    for side in (0, 1):
        for k in range(5):
            x = (30 + k * 44 + rnd.uniform(-10, 10)) if side == 0 else (W - 30 - k * 44 + rnd.uniform(-10, 10))
            col = mix(hexc("1e1638"), hexc("4a3a7c"), k / 5.0)
            top = rnd.uniform(40, 200) + k * 20
            half = 14 + rnd.uniform(0, 10)
            draw.polygon([(x, top), (x - half, H), (x + half, H)], fill=col)
            draw.line((x, top, x + half * 0.6, H), fill=with_alpha(hexc("cbb8ff"), 120), width=2)
    for _ in range(40):
        cx, cy, r = rnd.uniform(0, W), rnd.uniform(40, 330), rnd.uniform(2, 5)
        draw.ellipse((cx - r, cy - r, cx + r, cy + r), fill=with_alpha(hexc("e8dcff"), int(rnd.uniform(120, 220))))


SIDES = {"bamboo": side_bamboo, "pine": side_pine, "crystal": side_crystal}


def field(W=1580, H=560, look="bamboo"):
    L = LOOKS[look]
    img = vgrad(W, H, [(t, hexc(c)) for t, c in L["sky"]])
    glow = new(W, H)
    gd = ImageDraw.Draw(glow)
    sx, sy, glowc, sunc = L["sun"]
    for r, a in ((300, 40), (200, 60), (120, 80)):
        gd.ellipse((sx - r, sy - r, sx + r, sy + r), fill=glowc + (a,))
    img.alpha_composite(glow.filter(ImageFilter.GaussianBlur(40)))
    ImageDraw.Draw(img).ellipse((sx - 46, sy - 46, sx + 46, sy + 46), fill=hexc(sunc))
    rnd = random.Random(L["seed"])
    for (seed, base, rough, peaks), (col, mistc) in zip(
            ((21, 250, 70, ((300, 90, 120), (1300, 60, 140))),
             (22, 300, 70, ((800, 100, 130),)),
             (23, 345, 60, ((150, 60, 100), (1450, 70, 120)))), L["ridges"]):
        col, mistc = hexc(col), hexc(mistc)
        ys = ridge(W, seed + (L["seed"] - 5150) * 10, base, rough, detail=8, peaks=peaks)
        lay = new(W, H)
        ld = lay.load()
        for x in range(W):
            top = max(0, int(round(ys[x])))
            for y in range(top, H):
                t = min(1.0, (y - top) / 160.0)
                ld[x, y] = mix(col, mistc, t * 0.75)
        img.alpha_composite(lay.filter(ImageFilter.GaussianBlur(1)))
        band = new(W, H)
        bd = ImageDraw.Draw(band)
        for _ in range(8):
            cx, cy = rnd.uniform(0, W), base + rnd.uniform(30, 90)
            bd.ellipse((cx - 300, cy - 26, cx + 300, cy + 26), fill=with_alpha(mistc, 110))
        img.alpha_composite(band.filter(ImageFilter.GaussianBlur(22)))
    # the ground: a gentle slope from the left, grass strokes thicker toward the front
    ground_top = 360
    g0, g1, g2, g3 = (hexc(c) for c in L["ground"])
    meadow = vgrad(W, H, [(0, with_alpha(g0, 0)), (ground_top / H - 0.02, with_alpha(g0, 0)),
                            (ground_top / H, g1), (0.8, g2), (1, g3)])
    img.alpha_composite(meadow)
    d = ImageDraw.Draw(img)
    light, dark = (hexc(c) for c in L["grass"])
    for i in range(2600):
        x = rnd.uniform(0, W)
        y = rnd.uniform(ground_top + 4, H)
        depth = (y - ground_top) / (H - ground_top)
        h = 3 + depth * 14
        c = mix(light, dark, rnd.random() * 0.8)
        d.line((x, y, x + rnd.uniform(-3, 3) * depth, y - h), fill=with_alpha(c, int(90 + depth * 120)),
               width=1 if depth < 0.5 else 2)
    # the two stations: trodden patches where the fighters stand
    pads = new(W, H)
    pd = ImageDraw.Draw(pads)
    for cx in (W / 2 - 400, W / 2 + 400):
        pd.ellipse((cx - 170, 405, cx + 170, 465), fill=L["pads"])
    img.alpha_composite(pads.filter(ImageFilter.GaussianBlur(10)))
    # the map's own trees (or spires) at both edges, dark against the sky
    sides = new(W, H)
    SIDES[L["sides"]](ImageDraw.Draw(sides), rnd, W, H)
    img.alpha_composite(sides)
    # a soft darkening at the edges, so the HUD and the message line read over it
    vg = new(W, H)
    vp = vg.load()
    for y in range(0, H, 4):
        for x in range(0, W, 4):
            dx, dy = (x - W / 2) / (W / 2), (y - H / 2) / (H / 2)
            t = max(0.0, math.sqrt(dx * dx * 0.7 + dy * dy) - 0.6)
            a = int(min(140, 190 * t * t))
            for yy in range(y, min(H, y + 4)):
                for xx in range(x, min(W, x + 4)):
                    vp[xx, yy] = (10, 8, 14, a)
    img.alpha_composite(vg.filter(ImageFilter.GaussianBlur(6)))
    return img.convert("RGB").convert("RGBA")


def make_field():
    register("battle/field.png", field(), "ui")
    register("battle/field_pine_ridge.png", field(look="pine"), "ui")
    register("battle/field_dungeon.png", field(look="dream"), "ui")
