#!/usr/bin/env python3
"""Writes the game's sounds and music into assets/audio/ (Ogg Vorbis).

    python3 tools/audio/make_audio.py            # everything
    python3 tools/audio/make_audio.py --only town,button --keep /tmp/audio-work

Needs fluidsynth, the fluid-soundfont-gm soundfont, sox and oggenc (vorbis-tools). The same
scripts on the same tools write byte-identical files."""
import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import compose  # noqa: E402
import effects  # noqa: E402
import midi  # noqa: E402
import render  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "assets", "audio")
MUSIC_QUALITY = 1    # about 80 kbit/s stereo
MUSIC_PEAK = -6      # dBFS, before the music volume
EFFECT_QUALITY = 3   # about 110 kbit/s, mono and short


def make_loop(piece, work):
    """The piece played twice, cut to the second time through: it starts with the first
    pass's ringing tails, as it does when it loops, so the seam cannot be heard."""
    mid = os.path.join(work, piece.name + ".mid")
    raw = os.path.join(work, piece.name + ".raw.wav")
    wav = os.path.join(work, piece.name + ".wav")
    tempo_us = round(60_000_000 / piece.bpm)
    midi.write(mid, compose.parts(piece, repeats=2), piece.bpm, 2 * piece.beats + 8)
    render.fluidsynth(mid, raw, gain=0.45)
    loop = round(piece.beats * tempo_us / 1e6 * render.RATE)
    render.sox(raw, wav, "trim", f"{loop}s", f"{loop}s", "norm", MUSIC_PEAK)
    assert render.samples(wav) == loop, piece.name
    return wav


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--only", help="comma-separated names to make (default: all)")
    ap.add_argument("--keep", help="keep the working files (MIDI, WAV) in this folder")
    args = ap.parse_args()
    only = set(args.only.split(",")) if args.only else None
    for tool in ("fluidsynth", "sox", "soxi", "oggenc"):
        if not shutil.which(tool):
            sys.exit(f"make_audio: {tool} is missing (scripts/setup installs it)")
    if not os.path.exists(render.SOUNDFONT):
        sys.exit(f"make_audio: no soundfont at {render.SOUNDFONT} (Debian fluid-soundfont-gm)")
    work = args.keep or tempfile.mkdtemp(prefix="quendrith-audio-")
    os.makedirs(work, exist_ok=True)
    try:
        for piece in compose.pieces():
            if only and piece.name not in only:
                continue
            wav = make_loop(piece, work)
            render.oggenc(wav, os.path.join(OUT, "music", piece.name + ".ogg"), MUSIC_QUALITY)
            print(f"music/{piece.name}.ogg  {piece.beats * 60 / piece.bpm:.1f} s")
        made = effects.make(work)
        for name, wav in made.items():
            if only and name not in only:
                continue
            render.oggenc(wav, os.path.join(OUT, "effects", name + ".ogg"), EFFECT_QUALITY)
            print(f"effects/{name}.ogg")
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
