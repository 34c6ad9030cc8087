"""Houses, walls, fences and the props placed in the towns and fields."""

from PIL import ImageDraw

from .noise import Fbm, hash01
from .palette import P, mix
from .sprite import alpha_over, blob_render, new, outline, poly_mask, ramp, shadow_blob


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
