"""The sign-in illustration (1920 x 1080): dawn over misty peaks, a pavilion on a cliff,
an old pine, cranes far away.
"""

import math
import random

from PIL import Image, ImageChops, ImageDraw, ImageFilter

from .catalog import register
from .palette import hexc, mix, shade, with_alpha
from .smooth import vgrad
from .sprite import new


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
    register("signin/background.png", img.convert("RGB"), "ui")
