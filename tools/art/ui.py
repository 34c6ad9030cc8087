"""Panels, buttons, bars, HUD pieces and icons."""

import math

from PIL import Image, ImageChops, ImageDraw, ImageFilter

from .catalog import register
from .items import make_item_icons
from .noise import Fbm
from .palette import P, hexc, shade, with_alpha
from .smooth import GOLD_GRAD, SS, down, layer_fill, rimmed, rr_mask, ruyi, vgrad
from .sprite import ellipse_mask, new, poly_mask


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
