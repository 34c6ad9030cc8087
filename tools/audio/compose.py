"""The game's music: pentatonic tunes for plucked strings, flute and drums, composed from a
fixed seed per piece, so every run writes the same notes.

A piece is a chord per bar, a melody of two-bar phrases laid out by a form such as "AABA"
(A' varies A's ending, the last phrase comes home to the tonic), an accompaniment pattern,
a bass and a drum pattern."""
import random

import midi

# Pentatonic modes as semitones above their root.
MODES = {
    "gong": [0, 2, 4, 7, 9],   # major pentatonic
    "shang": [0, 2, 5, 7, 10],
    "zhi": [0, 2, 5, 7, 9],
    "yu": [0, 3, 5, 7, 10],    # minor pentatonic
}

# General MIDI programs (zero-based).
KOTO, SHAMISEN, SITAR, BANJO, HARP, PIZZICATO, NYLON = 107, 106, 104, 105, 46, 45, 24
FLUTE, SHAKUHACHI, PAN_FLUTE, RECORDER = 73, 77, 75, 74
STRINGS, SLOW_STRINGS, CELLO, FIDDLE, SHANAI = 48, 49, 42, 110, 111
TAIKO, WOODBLOCK, MELODIC_TOM, CELESTA, GLOCKENSPIEL, TUBULAR, MARIMBA = 116, 115, 117, 8, 9, 14, 12
WARM_PAD, CHOIR = 89, 52

# General MIDI drum keys (channel 10).
KICK, SNARE, RIM, CLOSED_HAT, OPEN_HAT, LOW_TOM, MID_TOM, HIGH_TOM = 36, 38, 37, 42, 46, 45, 47, 50
CHINESE_CYMBAL, CRASH, RIDE_BELL, HI_BONGO, LO_BONGO, HI_WOOD, LO_WOOD = 52, 49, 53, 60, 61, 76, 77
SHAKER, TRIANGLE, BELL_TREE, CLAVES, HI_AGOGO, LO_AGOGO = 82, 81, 84, 75, 67, 68


class Scale:
    def __init__(self, root, mode):
        self.root = root
        self.steps = MODES[mode]

    def pitch(self, degree):
        octave, step = divmod(degree, 5)
        return self.root + 12 * octave + self.steps[step]


def chord(degree):
    """The tones of the pentatonic chord on a degree: root, the third step up and the fifth."""
    return [degree, degree + 2, degree + 3]


# One-bar rhythms (beats adding up to 4), by character; the last of each list ends phrases.
RHYTHMS = {
    "calm": [[2, 1, 1], [1.5, 0.5, 1, 1], [1, 1, 2], [3, 1], [1, 0.5, 0.5, 2], [0.5, 0.5, 1, 2],
             [1, 1, 1, 1], [4]],
    "lively": [[1, 0.5, 0.5, 1, 1], [0.5, 0.5, 1, 0.5, 0.5, 1], [1.5, 0.5, 1, 1],
               [1, 1, 0.5, 0.5, 1], [0.5, 0.5, 0.5, 0.5, 2], [2, 2]],
    "fast": [[0.5, 0.5, 0.5, 0.5, 1, 1], [0.75, 0.75, 0.5, 1, 1], [0.5, 0.5, 1, 0.5, 0.5, 1],
             [1, 0.5, 0.5, 0.5, 0.5, 1], [0.5, 0.5, 0.5, 0.5, 2], [1, 1, 2]],
}


class Piece:
    def __init__(self, name, bpm, scale, chords, form, seed, character, melody_range,
                 accompaniment, drums, parts):
        self.name = name
        self.bpm = bpm
        self.scale = scale
        self.chords = chords       # degree per bar, len == 2 * len(form)
        self.form = form
        self.seed = seed
        self.character = character
        self.melody_range = melody_range  # lowest, highest degree
        self.accompaniment = accompaniment
        self.drums = drums
        self.parts = parts         # role -> (program, volume, pan, reverb, chorus)

    @property
    def bars(self):
        return len(self.chords)

    @property
    def beats(self):
        return 4 * self.bars


def _nearest_chord_tone(degree, tones, lo, hi):
    best = None
    for t in tones:
        for octave in range(-3, 4):
            d = t + 5 * octave
            if lo <= d <= hi and (best is None or abs(d - degree) < abs(best - degree)):
                best = d
    return best if best is not None else degree


def _bar(rng, piece, bar, degree, last, home):
    """Notes (start, length, degree) of one bar of melody from `degree`: it starts on a chord
    tone and walks the scale; the bar that ends a phrase ends long, on a chord tone (the piece's
    last one on the tonic)."""
    lo, hi = piece.melody_range
    bank = RHYTHMS[piece.character]
    rhythm = bank[-1] if last and home else rng.choice(bank[:-1]) if not last else rng.choice(
        [r for r in bank if r[-1] >= 2])
    tones = chord(piece.chords[bar])
    notes = []
    t = 0.0
    d = degree
    for i, length in enumerate(rhythm):
        if last and i == len(rhythm) - 1:
            d = _nearest_chord_tone(d, [0] if home else tones, lo, hi)
        elif i == 0:
            # A new bar moves: to the chord tone nearest a step away, not the same note again.
            aim = max(lo, min(hi, d + rng.choice([-2, -1, 1, 2])))
            near = _nearest_chord_tone(aim, tones, lo, hi)
            d = near if near != d else _nearest_chord_tone(aim + (1 if aim >= d else -1) * 2,
                                                           tones, lo, hi)
        else:
            step = rng.choices([-2, -1, 1, 2, 3, -3, 0], [10, 32, 32, 12, 4, 4, 3])[0]
            d = max(lo, min(hi, d + step))
        notes.append((4 * bar + t, length, d))
        t += length
    return notes


def _moved(notes, from_bar, to_bar):
    return [(s + 4 * (to_bar - from_bar), ln, dg) for s, ln, dg in notes]


def melody(piece):
    """Two bars a letter of the form: a letter seen before repeats its phrase, a primed one
    (A') keeps the first bar and answers it anew; the last phrase comes home."""
    rng = random.Random(piece.seed)
    made = {}
    notes = []
    d = (piece.melody_range[0] + piece.melody_range[1]) // 2
    letters = []
    i = 0
    while i < len(piece.form):
        if i + 1 < len(piece.form) and piece.form[i + 1] == "'":
            letters.append(piece.form[i] + "'")
            i += 2
        else:
            letters.append(piece.form[i])
            i += 1
    assert 2 * len(letters) == piece.bars, piece.name
    for i, letter in enumerate(letters):
        bar = 2 * i
        home = i == len(letters) - 1
        key = letter[0]
        if key not in made:
            if key != "A":
                d = min(piece.melody_range[1] - 2, d + 2)  # a new section lifts
            first = _bar(rng, piece, bar, d, False, False)
            second = _bar(rng, piece, bar + 1, first[-1][2], True, home)
            made[key] = (bar, first, second)
            phrase = first + second
        else:
            at, first, second = made[key]
            phrase = _moved(first, at, bar)
            if letter.endswith("'") or home:
                phrase += _bar(rng, piece, bar + 1, phrase[-1][2], True, home)
            else:
                phrase += _moved(second, at, bar)
        notes += phrase
        d = phrase[-1][2]
    return notes


def _accompany(piece, part, pattern, octave_shift, rng):
    sc = piece.scale
    for bar, degree in enumerate(piece.chords):
        tones = chord(degree)
        t0 = 4 * bar
        if pattern == "arp8":
            seq = [tones[0], tones[1], tones[2], tones[1] + 5, tones[2], tones[1], tones[0] + 5, tones[2]]
            for i, dg in enumerate(seq):
                part.note(t0 + 0.5 * i, 0.9, sc.pitch(dg + 5 * octave_shift), 62 + (10 if i % 4 == 0 else 0))
        elif pattern == "arp16":
            seq = [tones[0], tones[2], tones[1] + 5, tones[2]] * 4
            for i, dg in enumerate(seq):
                part.note(t0 + 0.25 * i, 0.3, sc.pitch(dg + 5 * octave_shift), 58 + (18 if i % 4 == 0 else 0))
        elif pattern == "strum":
            for beat in (1, 3):
                for k, dg in enumerate(tones + [tones[0] + 5]):
                    part.note(t0 + beat + 0.03 * k, 0.8, sc.pitch(dg + 5 * octave_shift), 60)
            part.note(t0, 1.5, sc.pitch(tones[0] + 5 * octave_shift), 70)
        elif pattern == "sparse":
            # A few plucked tones, not on every beat, each ringing.
            for beat in (0, 1.5, 3) if bar % 2 == 0 else (0, 2.5):
                dg = rng.choice(tones) + 5 * octave_shift
                part.note(t0 + beat, 2.5, sc.pitch(dg), 56 + rng.randint(0, 12))


def _pad(piece, part, octave_shift, velocity=50):
    sc = piece.scale
    for bar, degree in enumerate(piece.chords):
        for dg in chord(degree):
            part.note(4 * bar, 4, sc.pitch(dg + 5 * octave_shift), velocity)


def _bass(piece, part, octave_shift, style):
    sc = piece.scale
    for bar, degree in enumerate(piece.chords):
        root = sc.pitch(degree + 5 * octave_shift)
        t0 = 4 * bar
        if style == "long":
            part.note(t0, 4, root, 72)
        elif style == "two":
            part.note(t0, 2, root, 78)
            part.note(t0 + 2, 2, sc.pitch(chord(degree)[2] + 5 * octave_shift) - 12, 68)
        elif style == "drive":
            for i in range(8):
                part.note(t0 + 0.5 * i, 0.45, root if i % 4 != 3 else root + 7, 86 if i % 2 == 0 else 70)


def _drums(piece, part, style):
    for bar in range(piece.bars):
        t0 = 4 * bar
        phrase_end = bar % 4 == 3
        if style == "town":
            part.note(t0, 0.3, LO_BONGO, 70)
            part.note(t0 + 1.5, 0.3, HI_BONGO, 55)
            part.note(t0 + 2, 0.3, LO_BONGO, 64)
            for off in (0.5, 1.5, 2.5, 3.5):
                part.note(t0 + off, 0.2, HI_WOOD, 48)
            if phrase_end:
                part.note(t0 + 3, 0.3, HI_BONGO, 70)
                part.note(t0 + 3.5, 0.3, HI_BONGO, 76)
        elif style == "bamboo":
            for i in range(8):
                part.note(t0 + 0.5 * i, 0.2, SHAKER, 40 + (12 if i % 2 == 0 else 0))
            part.note(t0, 0.4, LO_WOOD, 50)
            if bar % 4 == 0:
                part.note(t0, 2, BELL_TREE, 46)
        elif style == "ridge":
            part.note(t0, 1, KICK, 80)
            part.note(t0 + 2.5, 0.5, LOW_TOM, 58)
            part.note(t0 + 3, 1, LOW_TOM, 66)
            if bar % 4 == 0:
                part.note(t0, 2, CHINESE_CYMBAL, 44)
        elif style == "dungeon":
            part.note(t0, 1, KICK, 70)
            part.note(t0 + 0.5, 1, KICK, 50)
            if bar % 2 == 1:
                part.note(t0 + 3, 1, LOW_TOM, 48)
            if bar % 4 == 3:
                part.note(t0 + 2, 2, CHINESE_CYMBAL, 30)
        elif style == "battle":
            for i in range(8):
                part.note(t0 + 0.5 * i, 0.2, CLOSED_HAT, 62 + (16 if i % 2 == 0 else 0))
            for k in (0, 1.5, 2.5):
                part.note(t0 + k, 0.4, KICK, 100)
            part.note(t0 + 1, 0.4, SNARE, 92)
            part.note(t0 + 3, 0.4, SNARE, 92)
            if bar % 4 == 0:
                part.note(t0, 2, CHINESE_CYMBAL, 84)
            if phrase_end:
                for i, key in enumerate([HIGH_TOM, HIGH_TOM, MID_TOM, MID_TOM, LOW_TOM, LOW_TOM]):
                    part.note(t0 + 2.5 + 0.25 * i, 0.25, key, 96)


def parts(piece, repeats=1):
    """The MIDI parts of the piece played `repeats` times in a row."""
    rng = random.Random(piece.seed + 1)
    roles = {}
    channel = 0
    for role, (program, volume, pan, reverb, chorus) in piece.parts.items():
        if role == "drums":
            roles[role] = midi.Part(9, None, volume, pan, reverb, chorus)
        else:
            roles[role] = midi.Part(channel, program, volume, pan, reverb, chorus)
            channel += 1
            if channel == 9:
                channel = 10
    once = {role: midi.Part(p.channel, p.program) for role, p in roles.items()}
    tune = melody(piece)
    sc = piece.scale
    grace = random.Random(piece.seed + 2)
    for s, ln, dg in tune:
        vel = 88 if s % 4 == 0 else 76
        once["melody"].note(s, ln * 0.95, sc.pitch(dg), vel)
        if ln >= 1 and s > 0 and grace.random() < 0.3:
            # A grace note from the tone above, as the flute players do.
            once["melody"].note(s - 0.12, 0.12, sc.pitch(dg + 1), vel - 20)
        if "echo" in once:
            # The second voice answers a beat later, an octave down, softly.
            once["echo"].note(s + 1, ln * 0.9, sc.pitch(dg) - 12, vel - 30)
    kind, shift = piece.accompaniment
    if "accompaniment" in once:
        _accompany(piece, once["accompaniment"], kind, shift, rng)
    if "pad" in once:
        _pad(piece, once["pad"], 0)
    if "bass" in once:
        style = {"arp16": "drive", "strum": "two"}.get(kind, "long")
        _bass(piece, once["bass"], -1, style)
    if "drums" in once:
        _drums(piece, once["drums"], piece.drums)
    for role, p in roles.items():
        for r in range(repeats):
            for s, ln, pitch, vel in once[role].notes:
                p.note(s + r * piece.beats, ln, pitch, vel)
    return list(roles.values())


def pieces():
    """The six loops: sign-in, the four maps and the battle."""
    return [
        Piece("signin", 70, Scale(62, "yu"), [0, 0, 3, 2, 0, 4, 3, 0, 2, 3, 4, 0],
              "AABA'BA", 11, "calm", (3, 10), ("arp8", 0), None,
              {"melody": (SHAKUHACHI, 92, 64, 70, 10), "accompaniment": (KOTO, 84, 44, 60, 0),
               "pad": (SLOW_STRINGS, 52, 84, 80, 30), "bass": (CELLO, 60, 64, 50, 0)}),
        Piece("town", 100, Scale(60, "gong"), [0, 3, 4, 3, 0, 1, 3, 0, 4, 1, 3, 0, 0, 3, 1, 0],
              "AA'BA'AA'BA", 23, "lively", (5, 13), ("strum", 0), "town",
              {"melody": (FLUTE, 96, 70, 50, 0), "accompaniment": (SHAMISEN, 80, 46, 40, 0),
               "bass": (PIZZICATO, 72, 64, 30, 0), "drums": (None, 80, 64, 30, 0)}),
        Piece("bamboo_forest", 84, Scale(67, "zhi"), [0, 2, 3, 0, 1, 3, 2, 0, 3, 1, 2, 0],
              "AA'BBA'A", 37, "calm", (0, 9), ("arp8", -1), "bamboo",
              {"melody": (PAN_FLUTE, 92, 72, 70, 20), "accompaniment": (HARP, 80, 50, 60, 0),
               "echo": (KOTO, 60, 30, 60, 0), "bass": (CELLO, 50, 64, 60, 0),
               "drums": (None, 60, 64, 50, 0)}),
        Piece("pine_ridge", 76, Scale(64, "yu"), [0, 3, 2, 0, 4, 3, 2, 0, 3, 4, 2, 0],
              "ABA'BA'A", 41, "calm", (2, 11), ("sparse", 0), "ridge",
              {"melody": (SHAKUHACHI, 96, 60, 80, 10), "accompaniment": (KOTO, 86, 40, 70, 0),
               "pad": (STRINGS, 56, 90, 80, 30), "bass": (CELLO, 62, 64, 60, 0),
               "drums": (None, 78, 64, 60, 0)}),
        Piece("dungeon", 60, Scale(57, "yu"), [0, 0, 4, 3, 0, 2, 4, 0],
              "ABA'A", 53, "calm", (-2, 6), ("sparse", -1), "dungeon",
              {"melody": (SHAKUHACHI, 76, 64, 100, 0), "accompaniment": (KOTO, 74, 40, 100, 0),
               "pad": (WARM_PAD, 60, 84, 100, 40), "bass": (CELLO, 70, 64, 80, 0),
               "drums": (None, 82, 64, 80, 0)}),
        Piece("battle", 144, Scale(64, "yu"), [0, 0, 3, 4, 0, 2, 3, 0, 0, 4, 2, 3, 0, 3, 4, 0],
              "AA'BA'AA'BA", 67, "fast", (3, 12), ("arp16", 0), "battle",
              {"melody": (SHANAI, 84, 70, 40, 0), "accompaniment": (SHAMISEN, 88, 44, 30, 0),
               "bass": (PIZZICATO, 90, 64, 20, 0), "drums": (None, 100, 64, 30, 0)}),
    ]
