"""Noise that wraps around a tile, so neighbouring tiles always meet cleanly."""

import math
import random

from .layout import TILE


class WrapNoise:
    def __init__(self, seed, cells, size=TILE):
        rnd = random.Random(seed)
        self.cells = cells
        self.size = size
        self.grid = [[rnd.uniform(-1, 1) for _ in range(cells)] for _ in range(cells)]

    def __call__(self, x, y):
        c = self.cells
        u = (x / self.size) * c
        v = (y / self.size) * c
        x0, y0 = int(math.floor(u)), int(math.floor(v))
        fx, fy = u - x0, v - y0
        fx = fx * fx * (3 - 2 * fx)
        fy = fy * fy * (3 - 2 * fy)
        g = self.grid
        a = g[y0 % c][x0 % c]
        b = g[y0 % c][(x0 + 1) % c]
        d = g[(y0 + 1) % c][x0 % c]
        e = g[(y0 + 1) % c][(x0 + 1) % c]
        top = a + (b - a) * fx
        bot = d + (e - d) * fx
        return top + (bot - top) * fy


class Fbm:
    def __init__(self, seed, cells=(2, 4, 8), size=TILE, weights=None):
        self.layers = [WrapNoise(seed * 31 + i, c, size) for i, c in enumerate(cells)]
        self.w = weights or [1.0 / (2 ** i) for i in range(len(cells))]
        self.norm = sum(self.w)

    def __call__(self, x, y):
        return sum(w * n(x, y) for w, n in zip(self.w, self.layers)) / self.norm


def hash01(x, y, seed):
    h = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFFFF) / float(0x1000000)
