"""Sprite helpers: masks, shaded fills, outlines, and blob shading for objects."""

import math

from PIL import Image, ImageDraw

from .palette import P, shade, with_alpha


def outline(img, dark=0.42, solid=None):
    """Adds a one-pixel outline around the opaque shape, coloured as a darker
    version of the neighbouring pixel (or a fixed colour)."""
    w, h = img.size
    src = img.load()
    out = img.copy()
    dst = out.load()
    for y in range(h):
        for x in range(w):
            if src[x, y][3] > 40:
                continue
            best = None
            for dx, dy in ((0, 1), (0, -1), (1, 0), (-1, 0)):
                nx, ny = x + dx, y + dy
                if 0 <= nx < w and 0 <= ny < h and src[nx, ny][3] > 120:
                    best = src[nx, ny]
                    break
            if best is not None:
                dst[x, y] = solid if solid else with_alpha(shade(best, dark), 255)
    return out


def new(w, h):
    return Image.new("RGBA", (w, h), (0, 0, 0, 0))


def ellipse_mask(w, h, box):
    m = Image.new("L", (w, h), 0)
    ImageDraw.Draw(m).ellipse(box, fill=255)
    return m


def poly_mask(w, h, pts):
    m = Image.new("L", (w, h), 0)
    ImageDraw.Draw(m).polygon(pts, fill=255)
    return m


def shadow_blob(w, h, cx, cy, rx, ry, alpha=90):
    """Soft elliptical ground shadow."""
    img = new(w, h)
    d = ImageDraw.Draw(img)
    for i in range(3):
        a = int(alpha * (0.45 + 0.275 * i))
        d.ellipse((cx - rx + i, cy - ry + i * 0.5, cx + rx - i, cy + ry - i * 0.5), fill=(20, 18, 28, a))
    return img


def alpha_over(dst, src, xy=(0, 0)):
    dst.alpha_composite(src, dest=(int(xy[0]), int(xy[1])))


BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def blob_render(w, h, blobs, ramp, light=(-0.55, -0.7, 0.46), dither=True, ao=0.0):
    """Draws overlapping ellipses as lit volumes. blobs: (cx, cy, rx, ry) or
    (cx, cy, rx, ry, ramp); later blobs lie in front."""
    idx = [[-1] * w for _ in range(h)]
    for i, b in enumerate(blobs):
        cx, cy, rx, ry = b[:4]
        for y in range(max(0, int(cy - ry) - 1), min(h, int(cy + ry) + 2)):
            for x in range(max(0, int(cx - rx) - 1), min(w, int(cx + rx) + 2)):
                dx = (x + 0.5 - cx) / rx
                dy = (y + 0.5 - cy) / ry
                if dx * dx + dy * dy <= 1.0:
                    idx[y][x] = i
    img = new(w, h)
    p = img.load()
    ln = math.sqrt(sum(c * c for c in light))
    lx, ly, lz = (c / ln for c in light)
    for y in range(h):
        for x in range(w):
            i = idx[y][x]
            if i < 0:
                continue
            b = blobs[i]
            cx, cy, rx, ry = b[:4]
            r = b[4] if len(b) > 4 else ramp
            nx = (x + 0.5 - cx) / rx
            ny = (y + 0.5 - cy) / ry
            nz = math.sqrt(max(0.0, 1 - nx * nx - ny * ny))
            it = nx * lx + ny * ly + nz * lz
            it = (it + 0.35) / 1.35
            if ao:
                it -= ao * (y / float(h))
            lv = it * (len(r) - 1)
            if dither:
                lv += (BAYER[y % 4][x % 4] / 16.0 - 0.5) * 0.9
            k = max(0, min(len(r) - 1, int(round(lv))))
            # a back blob is shaded where a front blob overlaps just above it
            if y >= 2 and idx[y - 2][x] > i and k > 0:
                k -= 1
            p[x, y] = r[k]
    return img


def ramp(prefix, n=5):
    return [P["%s%d" % (prefix, i)] for i in range(n)]
