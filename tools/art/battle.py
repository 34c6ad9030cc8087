"""Battle figures (idle, idle, strike; 192 x 192, the map art at four times), the faces of the
dialogue and the HUD (128 x 128), and the darker monster kinds of the second field and the
dungeon, recoloured from the first field's:

    monsters/dark_wolf.png, dream_wolf.png, dream_boar.png, dream_bandit.png   walking sheets
    battle/<kind>_1.png … _3.png                                               battle frames
    faces/<kind>.png                                                           faces
"""

from PIL import Image, ImageChops, ImageDraw

from .catalog import register
from .figures import (BANDIT_COLUMNS, BANDIT_PHASES, STYLES, beast_sheet, draw_beast, draw_person, person_sheet,
                      register_beast_sheet, register_person_sheet)
from .palette import P, hexc, mix, with_alpha
from .smooth import GOLD_GRAD, SS, down, layer_fill, vgrad
from .sprite import ellipse_mask, new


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


# --------------------------------------------------------------------------
# Faces: the head of a facing-down frame, large, on a parchment disc in a gold ring.
# --------------------------------------------------------------------------
def disc_face(bust, at):
    S_ = 128 * SS
    bg = new(S_, S_)
    layer_fill(bg, ellipse_mask(S_, S_, (2 * SS, 2 * SS, S_ - 2 * SS, S_ - 2 * SS)), vgrad(S_, S_, GOLD_GRAD))
    layer_fill(bg, ellipse_mask(S_, S_, (7 * SS, 7 * SS, S_ - 7 * SS, S_ - 7 * SS)),
               vgrad(S_, S_, [(0, hexc("f3e7c8")), (1, hexc("d9c49a"))]))
    bg = down(bg, 128, 128)
    inner = ellipse_mask(128 * SS, 128 * SS, (7 * SS, 7 * SS, 121 * SS, 121 * SS)).resize((128, 128), Image.LANCZOS)
    layer = new(128, 128)
    layer.alpha_composite(bust, at)
    layer.putalpha(ImageChops.multiply(layer.getchannel("A"), inner))
    bg.alpha_composite(layer)
    return bg


def person_face(frame):
    bust = frame.crop((4, 0, 28, 36)).resize((96, 144), Image.NEAREST)
    return disc_face(bust, (16, 2))


def beast_face(frame):
    # the head of a 48 x 48 facing-down beast, four times its size
    head = frame.crop((8, 4, 40, 38)).resize((128, 136), Image.NEAREST)
    return disc_face(head, (0, 6))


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
            return mix(c0, c1, (t - t0) / max(1e-6, t1 - t0))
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


DARK_KINDS = {
    # key: (figure, ramp, eye colour, gamma, keep)
    "dark_wolf": ("wolf", [(0, hexc("121318")), (0.35, hexc("2a2d38")), (0.7, hexc("4f5666")), (1, hexc("a7afbd"))],
                  (255, 214, 92), 0.95, is_shadow),
    "dream_wolf": ("wolf", [(0, hexc("140d22")), (0.3, hexc("35245a")), (0.65, hexc("6e55a8")), (1, hexc("d9ccff"))],
                   (120, 245, 255), 0.9, is_shadow),
    "dream_boar": ("boar", [(0, hexc("1c0a12")), (0.3, hexc("4a1630")), (0.65, hexc("8c3a5e")), (1, hexc("f2b8d0"))],
                   (120, 245, 255), 0.85, lambda c: is_shadow(c) or is_steel(c)),
    "dream_bandit": ("bandit", [(0, hexc("0c1220")), (0.3, hexc("1f2e4a")), (0.62, hexc("3f6f8c")),
                                (1, hexc("c6f2ee"))],
                     (120, 245, 255), 0.9, lambda c: is_shadow(c) or is_steel(c)),
}


def make_dark_kinds():
    for key, (figure, stops, eye, gamma, keep) in DARK_KINDS.items():
        def rc(img):
            return recolour(img, stops, eye, keep, gamma)
        if figure == "bandit":
            register_person_sheet("monsters/%s.png" % key, rc(person_sheet(STYLES["bandit"], BANDIT_PHASES)),
                                  BANDIT_COLUMNS)
            frames = battle_person(STYLES["bandit"], "left")
            face = person_face(rc(draw_person("down", 1, STYLES["bandit"])))
        else:
            register_beast_sheet("monsters/%s.png" % key, rc(beast_sheet(figure)))
            frames = battle_beast(figure)
            face = beast_face(rc(draw_beast(figure, "down", 0)))
        for i, f in enumerate(frames):
            register("battle/%s_%d.png" % (key, i + 1), rc(f), "ui")
        register("faces/%s.png" % key, face, "ui")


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
        register("faces/%s.png" % key, person_face(draw_person("down", 0, STYLES[key])), "ui")
    for kind in ("wolf", "boar"):
        register("faces/%s.png" % kind, beast_face(draw_beast(kind, "down", 0)), "ui")
    register("faces/bandit.png", person_face(draw_person("down", 1, STYLES["bandit"])), "ui")
    make_dark_kinds()
