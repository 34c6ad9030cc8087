"""The battle's pictures, drawn with the helpers of make_art.py (which calls make() with its
own namespace): the battle field behind the figures, a face for every monster, and the darker
kinds of monster of the second field and the dungeon, recoloured from the first field's.

    monsters/dark_wolf.png, dream_wolf.png, dream_boar.png, dream_bandit.png   walking sheets
    battle/<kind>_1.png … _3.png                                               battle frames
    faces/<kind>.png for wolf, boar, bandit and the four above                 HUD faces
    battle/field.png, field_pine_ridge.png, field_dungeon.png                  1580 x 560
"""
import math
import random

from PIL import Image, ImageDraw, ImageFilter

A = None  # make_art's namespace


# --------------------------------------------------------------------------
# Recolouring: every pixel keeps its alpha and its brightness, read on a new ramp; eyes (the
# bright warm pixels) take their own colour.
# --------------------------------------------------------------------------
def lum(c):
    return (0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]) / 255.0


def on_ramp(t, stops):
    t = max(0.0, min(1.0, t))
    for i in range(len(stops) - 1):
        t0, c0 = stops[i]
        t1, c1 = stops[i + 1]
        if t0 <= t <= t1:
            return A.mix(c0, c1, (t - t0) / max(1e-6, t1 - t0))
    return stops[-1][1]


def is_eye(c):
    r, g, b = c[0], c[1], c[2]
    return r > 200 and g > 120 and b < 120  # the fire-orange of the eyes


def recolour(img, stops, eye=None, keep=None, gamma=1.0):
    out = img.copy()
    px = out.load()
    for y in range(out.height):
        for x in range(out.width):
            c = px[x, y]
            if c[3] == 0:
                continue
            if eye and is_eye(c):
                px[x, y] = (eye[0], eye[1], eye[2], c[3])
                continue
            if keep and keep(c):
                continue
            n = on_ramp(lum(c) ** gamma, stops)
            px[x, y] = (n[0], n[1], n[2], c[3])
    return out


def is_shadow(c):
    return c[3] < 120  # the soft ground shadow stays as it is


def is_steel(c):
    return abs(c[0] - c[1]) < 14 and abs(c[1] - c[2]) < 18 and lum(c) > 0.62  # blades, slashes


def hx(s, a=255):
    s = s.lstrip("#")
    return (int(s[0:2], 16), int(s[2:4], 16), int(s[4:6], 16), a)


KINDS = {
    # key: (figure, ramp, eye colour, gamma, keep)
    "dark_wolf": ("wolf", [(0, hx("121318")), (0.35, hx("2a2d38")), (0.7, hx("4f5666")), (1, hx("a7afbd"))],
                  (255, 214, 92), 0.95, is_shadow),
    "dream_wolf": ("wolf", [(0, hx("140d22")), (0.3, hx("35245a")), (0.65, hx("6e55a8")), (1, hx("d9ccff"))],
                   (120, 245, 255), 0.9, is_shadow),
    "dream_boar": ("boar", [(0, hx("1c0a12")), (0.3, hx("4a1630")), (0.65, hx("8c3a5e")), (1, hx("f2b8d0"))],
                   (120, 245, 255), 0.85, lambda c: is_shadow(c) or is_steel(c)),
    "dream_bandit": ("bandit", [(0, hx("0c1220")), (0.3, hx("1f2e4a")), (0.62, hx("3f6f8c")), (1, hx("c6f2ee"))],
                     (120, 245, 255), 0.9, lambda c: is_shadow(c) or is_steel(c)),
}


# --------------------------------------------------------------------------
# Faces: the head of the facing-down frame, large, on the parchment disc of the other faces.
# --------------------------------------------------------------------------
def disc_face(bust, at):
    SS = A.SS
    S_ = 128 * SS
    bg = A.new(S_, S_)
    A.layer_fill(bg, A.ellipse_mask(S_, S_, (2 * SS, 2 * SS, S_ - 2 * SS, S_ - 2 * SS)), A.vgrad(S_, S_, A.GOLD_GRAD))
    A.layer_fill(bg, A.ellipse_mask(S_, S_, (7 * SS, 7 * SS, S_ - 7 * SS, S_ - 7 * SS)),
                 A.vgrad(S_, S_, [(0, A.hexc("f3e7c8")), (1, A.hexc("d9c49a"))]))
    bg = A.down(bg, 128, 128)
    inner = A.ellipse_mask(128 * SS, 128 * SS, (7 * SS, 7 * SS, 121 * SS, 121 * SS)).resize((128, 128), Image.LANCZOS)
    layer = A.new(128, 128)
    layer.alpha_composite(bust, at)
    from PIL import ImageChops
    layer.putalpha(ImageChops.multiply(layer.getchannel("A"), inner))
    bg.alpha_composite(layer)
    return bg


def beast_face(frame):
    # the head of a 48 x 48 facing-down beast, four times its size
    head = frame.crop((8, 4, 40, 38)).resize((128, 136), Image.NEAREST)
    return disc_face(head, (0, 6))


def person_face(frame):
    bust = frame.crop((4, 0, 28, 36)).resize((96, 144), Image.NEAREST)
    return disc_face(bust, (16, 2))


# --------------------------------------------------------------------------
# The battle fields, one for each map with monsters: a dusky valley in ink-wash layers with a
# meadow in front and bamboo at the sides (the bamboo forest); a cold dawn over grey crags with
# pines (the pine ridge); a violet dream with drifting lights and crystal spires (the dungeon).
# --------------------------------------------------------------------------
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
            col = A.mix(hx("1c2a22"), hx("33503a"), k / 7.0)
            w = 9 - k * 0.8
            top = rnd.uniform(-20, 120)
            draw.line((x, H, x + lean * H, top), fill=col, width=int(max(3, w)))
            for ny in range(int(top) + 30, H, 46):
                nx = x + lean * (H - ny)
                draw.line((nx - w / 2 - 1, ny, nx + w / 2 + 1, ny), fill=A.shade(col, 0.7), width=2)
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
            col = A.mix(hx("141c1a"), hx("2e3f38"), k / 4.0)
            top = rnd.uniform(-30, 90) + k * 24
            draw.line((x, H, x, top + 40), fill=A.shade(col, 0.8), width=int(10 - k))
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
            col = A.mix(hx("1e1638"), hx("4a3a7c"), k / 5.0)
            top = rnd.uniform(40, 200) + k * 20
            half = 14 + rnd.uniform(0, 10)
            draw.polygon([(x, top), (x - half, H), (x + half, H)], fill=col)
            draw.line((x, top, x + half * 0.6, H), fill=A.with_alpha(hx("cbb8ff"), 120), width=2)
    for _ in range(40):
        cx, cy, r = rnd.uniform(0, W), rnd.uniform(40, 330), rnd.uniform(2, 5)
        draw.ellipse((cx - r, cy - r, cx + r, cy + r), fill=A.with_alpha(hx("e8dcff"), int(rnd.uniform(120, 220))))


SIDES = {"bamboo": side_bamboo, "pine": side_pine, "crystal": side_crystal}


def field(W=1580, H=560, look="bamboo"):
    L = LOOKS[look]
    img = A.vgrad(W, H, [(t, hx(c)) for t, c in L["sky"]])
    glow = A.new(W, H)
    gd = ImageDraw.Draw(glow)
    sx, sy, glowc, sunc = L["sun"]
    for r, a in ((300, 40), (200, 60), (120, 80)):
        gd.ellipse((sx - r, sy - r, sx + r, sy + r), fill=glowc + (a,))
    img.alpha_composite(glow.filter(ImageFilter.GaussianBlur(40)))
    ImageDraw.Draw(img).ellipse((sx - 46, sy - 46, sx + 46, sy + 46), fill=hx(sunc))
    rnd = random.Random(L["seed"])
    for (seed, base, rough, peaks), (col, mistc) in zip(
            ((21, 250, 70, ((300, 90, 120), (1300, 60, 140))),
             (22, 300, 70, ((800, 100, 130),)),
             (23, 345, 60, ((150, 60, 100), (1450, 70, 120)))), L["ridges"]):
        col, mistc = hx(col), hx(mistc)
        ys = A.ridge(W, seed + (L["seed"] - 5150) * 10, base, rough, detail=8, peaks=peaks)
        lay = A.new(W, H)
        ld = lay.load()
        for x in range(W):
            top = max(0, int(round(ys[x])))
            for y in range(top, H):
                t = min(1.0, (y - top) / 160.0)
                ld[x, y] = A.mix(col, mistc, t * 0.75)
        img.alpha_composite(lay.filter(ImageFilter.GaussianBlur(1)))
        band = A.new(W, H)
        bd = ImageDraw.Draw(band)
        for _ in range(8):
            cx, cy = rnd.uniform(0, W), base + rnd.uniform(30, 90)
            bd.ellipse((cx - 300, cy - 26, cx + 300, cy + 26), fill=A.with_alpha(mistc, 110))
        img.alpha_composite(band.filter(ImageFilter.GaussianBlur(22)))
    # the ground: a gentle slope from the left, grass strokes thicker toward the front
    ground_top = 360
    g0, g1, g2, g3 = (hx(c) for c in L["ground"])
    meadow = A.vgrad(W, H, [(0, A.with_alpha(g0, 0)), (ground_top / H - 0.02, A.with_alpha(g0, 0)),
                            (ground_top / H, g1), (0.8, g2), (1, g3)])
    img.alpha_composite(meadow)
    d = ImageDraw.Draw(img)
    light, dark = (hx(c) for c in L["grass"])
    for i in range(2600):
        x = rnd.uniform(0, W)
        y = rnd.uniform(ground_top + 4, H)
        depth = (y - ground_top) / (H - ground_top)
        h = 3 + depth * 14
        c = A.mix(light, dark, rnd.random() * 0.8)
        d.line((x, y, x + rnd.uniform(-3, 3) * depth, y - h), fill=A.with_alpha(c, int(90 + depth * 120)),
               width=1 if depth < 0.5 else 2)
    # the two stations: trodden patches where the fighters stand
    pads = A.new(W, H)
    pd = ImageDraw.Draw(pads)
    for cx in (W / 2 - 400, W / 2 + 400):
        pd.ellipse((cx - 170, 405, cx + 170, 465), fill=L["pads"])
    img.alpha_composite(pads.filter(ImageFilter.GaussianBlur(10)))
    # the map's own trees (or spires) at both edges, dark against the sky
    sides = A.new(W, H)
    SIDES[L["sides"]](ImageDraw.Draw(sides), rnd, W, H)
    img.alpha_composite(sides)
    # a soft darkening at the edges, so the HUD and the message line read over it
    vg = A.new(W, H)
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


def make(namespace):
    global A

    class NS:
        pass

    A = NS()
    A.__dict__.update(namespace)
    register, STYLES = A.register, A.STYLES
    # faces of the first field's kinds
    for kind in ("wolf", "boar"):
        register("faces/%s.png" % kind, beast_face(A.draw_beast(kind, "down", 0)), "ui")
    register("faces/bandit.png", person_face(A.draw_person("down", 1, STYLES["bandit"])), "ui")
    # the darker kinds: sheets, battle frames and faces, recoloured
    for key, (figure, stops, eye, gamma, keep) in KINDS.items():
        def rc(img):
            return recolour(img, stops, eye, keep, gamma)
        if figure == "bandit":
            sheet = A.new(A.FRAME_W * 3, A.FRAME_H * len(A.DIRS))
            for r, dirn in enumerate(A.DIRS):
                for c, ph in enumerate((1, 2, 3)):
                    sheet.alpha_composite(A.draw_person(dirn, ph, STYLES["bandit"]), (c * A.FRAME_W, r * A.FRAME_H))
            register("monsters/%s.png" % key, rc(sheet), "figure", frame=[A.FRAME_W, A.FRAME_H], rows=list(A.DIRS),
                     columns=["walk1", "walk2", "walk3"], anchor=[16, 45])
            frames = A.battle_person(STYLES["bandit"], "left")
            face = person_face(rc(A.draw_person("down", 1, STYLES["bandit"])))
        else:
            register("monsters/%s.png" % key, rc(A.beast_sheet(figure)), "figure", frame=[A.BEAST_W, A.BEAST_H],
                     rows=list(A.DIRS), columns=["stand", "walk1", "walk2"], anchor=[24, 43])
            frames = A.battle_beast(figure)
            face = beast_face(rc(A.draw_beast(figure, "down", 0)))
        for i, f in enumerate(frames):
            register("battle/%s_%d.png" % (key, i + 1), rc(f), "ui")
        register("faces/%s.png" % key, face, "ui")
    register("battle/field.png", field(), "ui")
    register("battle/field_pine_ridge.png", field(look="pine"), "ui")
    register("battle/field_dungeon.png", field(look="dream"), "ui")
