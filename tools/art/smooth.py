"""Smooth drawing for the UI: drawn at four times the size and scaled down."""

import math

from PIL import Image, ImageDraw, ImageFilter

from .palette import P, mix, with_alpha


SS = 4


def vgrad(w, h, stops):
    """Vertical gradient; stops = [(t, colour), ...] with t in 0..1."""
    img = Image.new("RGBA", (w, h))
    d = ImageDraw.Draw(img)
    for y in range(h):
        t = y / max(1.0, h - 1)
        for i in range(len(stops) - 1):
            t0, c0 = stops[i]
            t1, c1 = stops[i + 1]
            if t0 <= t <= t1:
                c = mix(c0, c1, (t - t0) / max(1e-6, t1 - t0))
                break
        else:
            c = stops[-1][1]
        d.line((0, y, w, y), fill=c)
    return img


def rr_mask(w, h, box, r):
    m = Image.new("L", (w, h), 0)
    ImageDraw.Draw(m).rounded_rectangle(box, radius=r, fill=255)
    return m


def down(img, w, h):
    return img.resize((w, h), Image.LANCZOS)


def layer_fill(base, mask, fill):
    """Paints fill (colour or image) through mask onto base."""
    src = Image.new("RGBA", base.size, fill) if isinstance(fill, tuple) else fill
    base.alpha_composite(Image.composite(src, Image.new("RGBA", base.size, (0, 0, 0, 0)), mask))


GOLD_GRAD = [(0, P["gold4"]), (0.45, P["gold3"]), (0.55, P["gold2"]), (1, P["gold1"])]


def ruyi(d, cx, cy, r, col, sx=1, sy=1, width=3):
    """A small cloud-scroll curl used on corners."""
    pts = []
    for i in range(40):
        a = i / 39.0 * math.pi * 1.6
        rr = r * (1 - i / 55.0)
        pts.append((cx + sx * math.cos(a + math.pi) * rr, cy + sy * math.sin(a + math.pi) * rr))
    d.line(pts, fill=col, width=width, joint="curve")
    d.ellipse((cx - width, cy - width, cx + width, cy + width), fill=col)



def rimmed(img, size, u):
    """The dark rim the HUD icons have, so items read on any slot."""
    a = img.getchannel("A").filter(ImageFilter.MaxFilter(int(3 * u) | 1))
    rim = Image.new("RGBA", img.size, with_alpha(P["ink"], 230))
    rim.putalpha(a)
    rim.alpha_composite(img)
    return down(rim, size, size)
