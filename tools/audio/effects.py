"""The game's effects: short MIDI phrases on the soundfont's instruments (strings, bells,
drums) and sounds made by sox's own generator (footsteps, the creak of a chest, the swish of
a blow). Each recipe writes one mono WAV."""
import os

import midi
import render
from compose import (CELESTA, CHINESE_CYMBAL, FLUTE, GLOCKENSPIEL, HARP, HI_AGOGO, HI_WOOD,
                     KOTO, LO_AGOGO, LOW_TOM, MARIMBA, SHAKUHACHI, SHANAI, SNARE, TAIKO,
                     TRIANGLE, TUBULAR, KICK)

BPM = 120  # one beat = 0.5 s
# Peak levels (dBFS): room for the music and a few sounds at once under full scale; the steps,
# heard all the time, lie lower.
EFFECT_PEAK = -9
STEP_PEAK = -15


class Recipe:
    def __init__(self, work):
        self.work = work

    def path(self, name):
        return os.path.join(self.work, name)

    def notes(self, name, parts, beats, gain=0.6):
        """Renders parts to a mono WAV with its silent tail cut."""
        mid, raw, wav = self.path(name + ".mid"), self.path(name + ".raw.wav"), self.path(name + ".wav")
        midi.write(mid, parts, BPM, beats)
        render.fluidsynth(mid, raw, gain)
        cut = self.path(name + ".cut.wav")
        render.sox(raw, "-c", 1, cut, "reverse", "silence", 1, 0.01, "0.2%", "reverse")
        render.sox(cut, wav, "fade", "q", 0.002, "-0", 0.05, "norm", EFFECT_PEAK)
        return wav

    def mix(self, name, *wavs, norm=EFFECT_PEAK):
        out = self.path(name + ".wav")
        render.sox("-m", *wavs, out, "norm", norm)
        return out


def part(program, channel=0, reverb=25, volume=110):
    return midi.Part(channel, program, volume=volume, reverb=reverb)


def drum(reverb=20):
    return midi.Part(9, None, volume=110, reverb=reverb)


def make(work):
    """Every effect by its file name (without .ogg) -> the WAV made for it."""
    r = Recipe(work)
    out = {}

    # Interface.
    p = part(KOTO)
    p.note(0, 0.2, 86, 70)
    d = drum()
    d.note(0, 0.1, HI_WOOD, 60)
    out["button"] = r.notes("button", [p, d], 0.3)

    p = part(KOTO, reverb=40)
    for i, n in enumerate([74, 79, 81]):
        p.note(0.09 * i, 0.6, n, 72)
    out["window_open"] = r.notes("window_open", [p], 0.8)
    p = part(KOTO, reverb=40)
    for i, n in enumerate([81, 76, 69]):
        p.note(0.09 * i, 0.5, n, 64)
    out["window_close"] = r.notes("window_close", [p], 0.7)

    # Items and money.
    p = part(CELESTA, reverb=40)
    for i, n in enumerate([84, 88, 91, 96]):
        p.note(0.07 * i, 0.6, n, 86)
    out["pickup"] = r.notes("pickup", [p], 1)

    p = part(GLOCKENSPIEL, reverb=30)
    for i, n in enumerate([96, 100, 96, 103]):
        p.note(0.06 * i, 0.3, n, 70 + 8 * i)
    d = drum()
    d.note(0, 0.2, TRIANGLE, 70)
    out["buy"] = r.notes("buy", [p, d], 0.8)
    p = part(MARIMBA, reverb=30)
    for i, n in enumerate([84, 79, 76]):
        p.note(0.08 * i, 0.4, n, 90)
    d = drum()
    d.note(0.16, 0.2, HI_AGOGO, 60)
    out["sell"] = r.notes("sell", [p, d], 0.8)

    p = part(HARP, reverb=50)
    for i, n in enumerate([67, 69, 72, 74, 76, 79, 81, 84, 86, 88]):
        p.note(0.05 * i, 1.2, n, 70 + 3 * i)
    b = part(TUBULAR, channel=1, reverb=60)
    b.note(0.55, 2, 84, 96)
    b.note(0.55, 2, 91, 70)
    out["enhance_success"] = r.notes("enhance_success", [p, b], 2.6)
    p = part(KOTO, reverb=40)
    for i, n in enumerate([76, 74, 69, 67, 64]):
        p.note(0.11 * i, 0.6, n, 84 - 6 * i)
    d = drum(reverb=30)
    d.note(0.6, 0.5, LOW_TOM, 90)
    out["enhance_failure"] = r.notes("enhance_failure", [p, d], 1.4)

    creak = r.path("creak.wav")
    render.synth(creak, 0.45, "square", "70-95", "lowpass", 900, "tremolo", 28, 80,
                 "fade", "q", 0.05, 0.45, 0.15, "gain", -8)
    p = part(GLOCKENSPIEL, reverb=50)
    for i, n in enumerate([84, 88, 91, 96, 100]):
        p.note(0.8 + 0.07 * i, 0.8, n, 70 + 5 * i)
    sparkle = r.notes("chest_sparkle", [p], 2.2)
    out["chest_open"] = r.mix("chest_open", creak, sparkle)

    # Battle.
    swish = r.path("swish.wav")
    render.synth(swish, 0.22, "pinknoise", "highpass", 700, "lowpass", 6000, "fade", "q", 0.12, 0.22, 0.1,
                 "gain", -2)
    t = part(TAIKO, reverb=20)
    t.note(0.36, 0.5, 48, 120)
    d = drum(reverb=20)
    d.note(0.36, 0.2, SNARE, 100)
    hit = r.notes("hit", [t, d], 0.9)
    render.sox(swish, r.path("swish_long.wav"), "pad", 0, 0.8)
    out["strike"] = r.mix("strike", r.path("swish_long.wav"), hit)

    p = part(CELESTA, reverb=70)
    for i, n in enumerate([72, 76, 79, 84, 88, 91]):
        p.note(0.08 * i, 1.2, n, 64 + 4 * i)
    h = part(HARP, channel=1, reverb=70)
    for i, n in enumerate([60, 64, 67, 72, 76, 79]):
        h.note(0.05 * i, 1.2, n, 60)
    out["heal"] = r.notes("heal", [p, h], 2)

    f = part(FLUTE, reverb=50)
    for s, ln, n in [(0, 0.25, 74), (0.25, 0.25, 76), (0.5, 0.25, 79), (0.75, 1.5, 86)]:
        f.note(s, ln, n, 100)
    k = part(KOTO, channel=1, reverb=50)
    for i, n in enumerate([62, 67, 69, 74, 79]):
        k.note(0.75 + 0.04 * i, 1.5, n, 80)
    d = drum(reverb=50)
    d.note(0.75, 1, CHINESE_CYMBAL, 80)
    d.note(0.75, 0.5, KICK, 100)
    out["win"] = r.notes("win", [f, k, d], 3)
    s = part(SHAKUHACHI, reverb=60)
    for st, ln, n in [(0, 0.5, 69), (0.5, 0.5, 67), (1, 0.5, 64), (1.5, 2, 62)]:
        s.note(st, ln, n, 90)
    t = part(TAIKO, channel=1, reverb=50)
    t.note(1.5, 1, 41, 100)
    out["loss"] = r.notes("loss", [s, t], 4)

    # Growth, people and news.
    su = part(SHANAI, reverb=50)
    for st, ln, n in [(0, 0.2, 72), (0.2, 0.2, 74), (0.4, 0.2, 76), (0.6, 1.2, 79)]:
        su.note(st, ln, n, 96)
    g = part(GLOCKENSPIEL, channel=1, reverb=60)
    for i, n in enumerate([84, 88, 91, 96]):
        g.note(0.6 + 0.06 * i, 1, n, 80)
    d = drum(reverb=50)
    d.note(0.6, 1, CHINESE_CYMBAL, 70)
    out["level_up"] = r.notes("level_up", [su, g, d], 2.5)

    b = part(TUBULAR, reverb=50)
    b.note(0, 0.8, 79, 90)
    b.note(0.4, 1.2, 74, 90)
    out["trade_request"] = r.notes("trade_request", [b], 2)
    p = part(KOTO, reverb=40)
    p.note(0, 0.4, 81, 64)
    p.note(0.1, 0.4, 86, 56)
    out["chat_message"] = r.notes("chat_message", [p], 0.6)
    a = drum(reverb=40)
    a.note(0, 0.3, HI_AGOGO, 70)
    a.note(0.18, 0.3, LO_AGOGO, 60)
    v = part(CELESTA, reverb=40)
    v.note(0, 0.8, 88, 60)
    out["notice"] = r.notes("notice", [a, v], 1)

    # Footsteps: two of each ground, the second a little different, as feet are.
    def step(name, seconds, *effect):
        wav = r.path(name + ".wav")
        render.synth(wav, seconds, *effect)
        norm = r.path(name + ".n.wav")
        render.sox(wav, norm, "norm", STEP_PEAK)
        return norm

    for n, (band, length) in enumerate([(2600, 0.13), (2200, 0.12)], 1):
        out[f"step_grass_{n}"] = step(f"step_grass_{n}", length, "brownnoise", "band", band, 1400,
                                      "fade", "q", 0.015, length, 0.09)
    for n, (cut, length) in enumerate([(700, 0.1), (560, 0.11)], 1):
        dust = step(f"dust_{n}", length, "brownnoise", "lowpass", cut, "fade", "q", 0.004, length,
                    0.085)
        thump = step(f"thump_{n}", 0.07, "sine", 90 - 10 * n, "fade", "q", 0.002, 0.07, 0.06)
        out[f"step_dirt_{n}"] = r.mix(f"step_dirt_{n}", dust, thump, norm=STEP_PEAK)
    for n, (band, rate) in enumerate([(3800, 70), (3300, 60)], 1):
        out[f"step_sand_{n}"] = step(f"step_sand_{n}", 0.16, "whitenoise", "band", band, 2200,
                                     "tremolo", rate, 70, "fade", "q", 0.02, 0.16, 0.11)
    for n, (tone, length) in enumerate([(1900, 0.05), (1600, 0.055)], 1):
        click = step(f"click_{n}", length, "whitenoise", "highpass", tone, "fade", "q", 0.001,
                     length, length - 0.004)
        knock = step(f"knock_{n}", 0.06, "sine", 210 - 20 * n, "fade", "q", 0.001, 0.06, 0.055)
        out[f"step_stone_{n}"] = r.mix(f"step_stone_{n}", click, knock, norm=STEP_PEAK)
    for n, note in enumerate(["A2", "G2"], 1):
        out[f"step_wood_{n}"] = step(f"step_wood_{n}", 0.16, "pluck", note, "lowpass", 1400,
                                     "fade", "q", 0.002, 0.16, 0.12)
    return out
