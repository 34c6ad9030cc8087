"""The tile sheet's layout: terrain codes, transition pairs and the id of every tile.
Read by make_maps.py as well.
"""


TILE = 32
SHEET_COLS = 16


# Terrain codes used on the corner grid of the maps.
GRASS, DIRT, SAND, WATER, COBBLE, PAVE = "G", "D", "S", "W", "C", "P"

# Corner transition sets: (outer terrain, inner terrain). Each set takes one
# sheet row; the column is the corner mask: TL=1, TR=2, BR=4, BL=8 set where
# the corner is of the inner terrain (0 = all outer, 15 = all inner).
PAIRS = [(GRASS, WATER), (GRASS, DIRT), (GRASS, SAND), (SAND, WATER),
         (GRASS, COBBLE), (GRASS, PAVE), (COBBLE, PAVE)]
PAIR_ROW0 = 1          # sheet row of the first pair
BASE_VARIANTS = {GRASS: 6, DIRT: 2, SAND: 2, COBBLE: 2, PAVE: 2, WATER: 2}
DUNGEON_TOP_ROW = PAIR_ROW0 + len(PAIRS)      # 16 wall tops by open sides N=1 E=2 S=4 W=8
DUNGEON_ROW = DUNGEON_TOP_ROW + 1             # floors, faces
DETAIL_ROW = DUNGEON_ROW + 1                  # ground details (two rows)
DETAIL_NAMES = [
    "flower_red", "flower_white", "flower_yellow", "flower_blue", "flower_pink", "flower_patch",
    "tuft", "tuft_tall", "clover", "pebbles", "pebbles_big", "leaves", "petals", "mushrooms",
    "reeds", "lily",
    "lily_flower", "crack", "crack2", "moss_pave", "puddle", "stump", "bones", "skull",
    "dun_crack", "dun_moss", "dun_rubble", "fern", "herb", "sand_shell", "sand_ripple", "grass_dark",
]


def tileset_layout():
    """Names every tile id of the sheet; used by make_maps.py as well."""
    ids = {}
    col = 0
    for terr in (GRASS, DIRT, SAND, COBBLE, PAVE, WATER):
        for v in range(BASE_VARIANTS[terr]):
            ids["%s%d" % (terr, v)] = col
            col += 1
    for r, (a, b) in enumerate(PAIRS):
        for m in range(16):
            ids["%s%s_%d" % (a, b, m)] = (PAIR_ROW0 + r) * SHEET_COLS + m
    for m in range(16):
        ids["dtop_%d" % m] = DUNGEON_TOP_ROW * SHEET_COLS + m
    dun = ["dfloor0", "dfloor1", "dfloor2", "dfloor3", "dfloor_shadow0", "dfloor_shadow1",
           "dface_0", "dface_1", "dface_2", "dface_3", "dface_torch", "dface_chain",
           "dface_banner", "dvoid", "dstairs", "dfloor_rune"]
    for i, n in enumerate(dun):
        ids[n] = DUNGEON_ROW * SHEET_COLS + i
    for i, n in enumerate(DETAIL_NAMES):
        ids["d_" + n] = DETAIL_ROW * SHEET_COLS + i
    rows = DETAIL_ROW + (len(DETAIL_NAMES) + SHEET_COLS - 1) // SHEET_COLS
    return ids, rows


TILESET = tileset_layout()
