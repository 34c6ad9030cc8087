"""People and beasts on the map: walking sheets (32 x 48 people, 48 x 48 beasts)."""

from PIL import Image, ImageDraw

from .catalog import register
from .palette import P, mix, shade
from .sprite import alpha_over, blob_render, new, outline, poly_mask, shadow_blob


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


def register_person_sheet(rel, sheet, columns):
    register(rel, sheet, "figure", frame=[FRAME_W, FRAME_H], rows=list(DIRS), columns=columns, anchor=[16, 45])


def register_beast_sheet(rel, sheet):
    register(rel, sheet, "figure", frame=[BEAST_W, BEAST_H], rows=list(DIRS), columns=["stand", "walk1", "walk2"],
             anchor=[24, 43])


BANDIT_PHASES = (1, 2, 3)  # the bandit only walks: no idle column
BANDIT_COLUMNS = ["walk1", "walk2", "walk3"]


def make_figures():
    for key in ("player", "remote"):
        register_person_sheet("characters/%s.png" % key, person_sheet(STYLES[key]),
                              ["idle", "walk1", "walk2", "walk3", "walk4"])
    for key in ("shop_keeper", "dungeon_keeper", "activity_keeper"):
        register_person_sheet("npcs/%s.png" % key, person_sheet(STYLES[key], (0, 2)), ["idle", "idle_breath"])
    register_person_sheet("monsters/bandit.png", person_sheet(STYLES["bandit"], BANDIT_PHASES), BANDIT_COLUMNS)
    for kind in ("wolf", "boar"):
        register_beast_sheet("monsters/%s.png" % kind, beast_sheet(kind))
