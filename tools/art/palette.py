"""Palette: ink-wash greens and greys, warm wood, red lacquer and old gold; colour arithmetic."""


def hexc(s, a=255):
    s = s.lstrip("#")
    return (int(s[0:2], 16), int(s[2:4], 16), int(s[4:6], 16), a)


P = {k: hexc(v) for k, v in {
    "ink": "1c1820", "ink2": "2c2630",
    "grass0": "2f5232", "grass1": "3f6b3d", "grass2": "52814a", "grass3": "6b9a55", "grass4": "8fb567",
    "dirt0": "5e4532", "dirt1": "7a5a40", "dirt2": "957253", "dirt3": "b08e68",
    "sand0": "a8925f", "sand1": "c8b27c", "sand2": "dccb95", "sand3": "ece0b4",
    "cob0": "4f5257", "cob1": "6d7073", "cob2": "8a8c8a", "cob3": "a9a99f", "cob4": "c4c2b4",
    "pave0": "5d574e", "pave1": "857d70", "pave2": "a39a89", "pave3": "bdb4a0", "pave4": "d3cbb5",
    "water0": "1f4660", "water1": "2b5f7e", "water2": "3c7b97", "water3": "5d9fb5", "water4": "9ccfd8",
    "foam": "dcf0ee",
    "wood0": "3e271b", "wood1": "5a3a26", "wood2": "7a5234", "wood3": "9c6b42", "wood4": "bf8f5e",
    "roof0": "262d3a", "roof1": "353f50", "roof2": "465468", "roof3": "5c6d84", "roof4": "7f92a6",
    "groof0": "1f3b33", "groof1": "2b5446", "groof2": "3a6f58", "groof3": "55917a", "groof4": "7fb79c",
    "lac0": "4a1515", "lac1": "6e1f1c", "lac2": "932b24", "lac3": "b8402f", "lac4": "d8664a",
    "plaster0": "9d9482", "plaster1": "c3b9a2", "plaster2": "ddd4bd", "plaster3": "efe8d4",
    "gold0": "6b4a1c", "gold1": "9a6e2a", "gold2": "c9963e", "gold3": "e6bd5e", "gold4": "f7e09a",
    "pine0": "1b3a30", "pine1": "24493a", "pine2": "2f5c47", "pine3": "427558", "pine4": "5f9470",
    "leaf0": "2f5a2e", "leaf1": "40753a", "leaf2": "578f45", "leaf3": "74a954", "leaf4": "9cc66c",
    "bam0": "35562a", "bam1": "4b7434", "bam2": "669440", "bam3": "8cb757", "bam4": "b7d67f",
    "bark0": "2e221c", "bark1": "463328", "bark2": "5f4536", "bark3": "7b5c47",
    "blos0": "9c4a62", "blos1": "c7708a", "blos2": "e39ab0", "blos3": "f4c4d2", "blos4": "fde6ec",
    "rock0": "3f4146", "rock1": "595c60", "rock2": "75777a", "rock3": "979893", "rock4": "b9b8ae",
    "skin0": "9a6548", "skin1": "c98e68", "skin2": "e8b88e", "skin3": "f6d4b0",
    "hair0": "17141a", "hair1": "2a2430", "hair2": "3d3542",
    "white0": "8e96a0", "white1": "c0c8d0", "white2": "e2e8ec", "white3": "f7f9fa",
    "azure0": "1f3f66", "azure1": "2f5d8e", "azure2": "4a80b4", "azure3": "79a9d4",
    "crim0": "4e1220", "crim1": "7a1f2c", "crim2": "a8333a", "crim3": "cf5a4f",
    "fire": "ffb347", "fire2": "ffe08a",
    "dun0": "15141a", "dun1": "24222b", "dun2": "35323c", "dun3": "48444f", "dun4": "5e5965", "dun5": "7a7481",
    "moss": "4d6b3f",
}.items()}


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


def shade(c, f):
    """f < 1 darkens, f > 1 lightens towards white."""
    if f <= 1:
        return (int(c[0] * f), int(c[1] * f), int(c[2] * f), c[3])
    t = min(1.0, f - 1)
    return mix(c, (255, 255, 255, c[3]), t)


def with_alpha(c, a):
    return (c[0], c[1], c[2], a)
