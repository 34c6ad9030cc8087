"""Item icons (96 x 96): equipment by part and tier, stones, chests."""

from PIL import Image, ImageChops, ImageDraw, ImageFilter

from .catalog import register
from .palette import P, mix, shade, with_alpha
from .smooth import SS, down, layer_fill, rimmed, ruyi
from .sprite import ellipse_mask, new, poly_mask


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
