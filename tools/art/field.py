"""The battle field behind the figures (battle/field.png, 1580 x 560): a dusky valley in ink-wash
layers, a meadow in front, bamboo at the sides.
"""

import math
import random

from PIL import ImageDraw, ImageFilter

from .background import ridge
from .catalog import register
from .palette import hexc, mix, shade, with_alpha
from .smooth import vgrad
from .sprite import new


def field(W=1580, H=560):
    img = vgrad(W, H, [(0, hexc("24324a")), (0.32, hexc("52657c")), (0.52, hexc("b6a58c")), (0.6, hexc("d8c29a")),
                       (1, hexc("d8c29a"))])
    glow = new(W, H)
    gd = ImageDraw.Draw(glow)
    sx, sy = 1120, 250
    for r, a in ((300, 40), (200, 60), (120, 80)):
        gd.ellipse((sx - r, sy - r, sx + r, sy + r), fill=(255, 210, 160, a))
    img.alpha_composite(glow.filter(ImageFilter.GaussianBlur(40)))
    ImageDraw.Draw(img).ellipse((sx - 46, sy - 46, sx + 46, sy + 46), fill=hexc("eea07a"))
    rnd = random.Random(5150)
    for seed, base, rough, col, mistc, peaks in (
            (21, 250, 70, hexc("8d93a6"), hexc("cfc2ab"), ((300, 90, 120), (1300, 60, 140))),
            (22, 300, 70, hexc("6f7a8f"), hexc("d3c5ab"), ((800, 100, 130),)),
            (23, 345, 60, hexc("505d72"), hexc("cdbfa4"), ((150, 60, 100), (1450, 70, 120)))):
        ys = ridge(W, seed, base, rough, detail=8, peaks=peaks)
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
    # the meadow: a gentle slope from the left, grass strokes thicker toward the front
    ground_top = 360
    meadow = vgrad(W, H, [(0, with_alpha(hexc("6e8a52"), 0)), (ground_top / H - 0.02, with_alpha(hexc("6e8a52"), 0)),
                          (ground_top / H, hexc("7d9658")), (0.8, hexc("5b7a44")), (1, hexc("3d5a33"))])
    img.alpha_composite(meadow)
    d = ImageDraw.Draw(img)
    for i in range(2600):
        x = rnd.uniform(0, W)
        y = rnd.uniform(ground_top + 4, H)
        depth = (y - ground_top) / (H - ground_top)
        h = 3 + depth * 14
        c = mix(hexc("a9bf73"), hexc("34512d"), rnd.random() * 0.8)
        d.line((x, y, x + rnd.uniform(-3, 3) * depth, y - h), fill=with_alpha(c, int(90 + depth * 120)),
               width=1 if depth < 0.5 else 2)
    # the two stations: trodden patches where the fighters stand
    pads = new(W, H)
    pd = ImageDraw.Draw(pads)
    for cx in (W / 2 - 400, W / 2 + 400):
        pd.ellipse((cx - 170, 405, cx + 170, 465), fill=(96, 82, 58, 120))
    img.alpha_composite(pads.filter(ImageFilter.GaussianBlur(10)))
    # bamboo at both edges, dark against the sky
    bam = new(W, H)
    bdraw = ImageDraw.Draw(bam)
    for side in (0, 1):
        for k in range(7):
            x = (18 + k * 26 + rnd.uniform(-8, 8)) if side == 0 else (W - 18 - k * 26 + rnd.uniform(-8, 8))
            lean = rnd.uniform(-0.06, 0.06)
            col = mix(hexc("1c2a22"), hexc("33503a"), k / 7.0)
            w = 9 - k * 0.8
            top = rnd.uniform(-20, 120)
            bdraw.line((x, H, x + lean * H, top), fill=col, width=int(max(3, w)))
            for ny in range(int(top) + 30, H, 46):
                nx = x + lean * (H - ny)
                bdraw.line((nx - w / 2 - 1, ny, nx + w / 2 + 1, ny), fill=shade(col, 0.7), width=2)
                if rnd.random() < 0.45:
                    dirx = 1 if (side == 0) else -1
                    for j in range(3):
                        ang = rnd.uniform(0.2, 0.9) * dirx
                        lx = nx + dirx * rnd.uniform(20, 44)
                        ly = ny - 10 + j * 8 + rnd.uniform(-4, 4)
                        bdraw.polygon([(nx, ny), (lx, ly - 4 * ang), (lx + dirx * 6, ly + 3)], fill=col)
    img.alpha_composite(bam)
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
