"""Trees and bushes."""

import math
import random

from PIL import ImageDraw

from .noise import hash01
from .palette import P, mix
from .sprite import alpha_over, blob_render, new, outline, ramp, shadow_blob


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
