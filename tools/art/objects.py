"""Registers every building, prop and tree with its collision and see-through boxes."""

from .buildings import (ROOF_GREEN, ROOF_GREY, make_barrel, make_brazier, make_bridge, make_censer,
                        make_chest, make_crates, make_fence, make_gate, make_hall, make_house, make_hut,
                        make_pavilion, make_pillar, make_portal, make_post_lantern, make_rock, make_shop,
                        make_stall, make_stone_lantern, make_wall_h, make_well)
from .catalog import register
from .trees import make_bamboo, make_blossom, make_bush, make_pine, make_round_tree, make_willow


def make_objects():
    houses = {
        "houses/house_small.png": make_house("small", 96, 100, 3, ROOF_GREY, wall_top=54, y_ridge=12),
        "houses/house_small_green.png": make_house("small_g", 96, 100, 3, ROOF_GREEN, wall_top=54, y_ridge=12),
        "houses/house_medium.png": make_house("medium", 160, 128, 5, ROOF_GREY, wall_top=66, y_ridge=12, lanterns=True),
        "houses/house_long.png": make_house("long", 224, 124, 7, ROOF_GREY, wall_top=64, y_ridge=14, ridge_frac=0.4),
        "houses/hall.png": make_hall(),
        "houses/shop.png": make_shop(),
        "houses/hut.png": make_hut(),
        "houses/pavilion.png": make_pavilion(),
        "houses/gate.png": make_gate(),
    }
    for rel, (img, coll, trig) in houses.items():
        register(rel, img, "house", coll if not isinstance(coll, list) else None, trig,
                 **({"collisions": [list(map(int, c)) for c in coll]} if isinstance(coll, list) else {}))
    props = {
        "props/wall.png": (make_wall_h(), "house"),
        "props/fence_h.png": (make_fence(False), "house"),
        "props/fence_v.png": (make_fence(True), "house"),
        "props/well.png": (make_well(), "house"),
        "props/stone_lantern.png": (make_stone_lantern(), "house"),
        "props/post_lantern.png": (make_post_lantern(), "house"),
        "props/censer.png": (make_censer(), "house"),
        "props/rock_large.png": (make_rock("large"), "house"),
        "props/rock_small.png": (make_rock("small"), "decor"),
        "props/rock_tall.png": (make_rock("tall"), "house"),
        "props/bridge.png": (make_bridge(), "decor"),
        "props/stall.png": (make_stall(), "house"),
        "props/crates.png": (make_crates(), "decor"),
        "props/barrel.png": (make_barrel(), "decor"),
        "props/pillar.png": (make_pillar(), "house"),
        "props/brazier.png": (make_brazier(), "house"),
        "props/portal.png": (make_portal(), "house"),
        "props/chest.png": (make_chest(), "decor"),
        "props/bush.png": (make_bush(1), "decor"),
        "props/bush_flower.png": (make_bush(2), "decor"),
    }
    for rel, ((img, coll, trig), kind) in props.items():
        extra = {}
        if isinstance(coll, list):
            extra["collisions"] = [list(map(int, c)) for c in coll]
            coll = None
        register(rel, img, kind, coll, trig if kind != "decor" else None, **extra)
    trees = {
        "trees/pine.png": make_pine(3),
        "trees/pine_b.png": make_pine(8),
        "trees/willow.png": make_willow(4),
        "trees/bamboo.png": make_bamboo(5),
        "trees/bamboo_b.png": make_bamboo(12),
        "trees/blossom.png": make_blossom(6),
        "trees/round.png": make_round_tree(7),
        "trees/round_b.png": make_round_tree(17),
    }
    for rel, (img, coll, trig) in trees.items():
        register(rel, img, "tree", coll, trig)
