"""The outside tools: fluidsynth renders MIDI with the General MIDI soundfont, sox cuts, mixes
and shapes, oggenc writes Ogg Vorbis. Every call is repeatable: sox runs with -R (fixed seeds
for noise and dither) and oggenc with a fixed stream serial number."""
import os
import subprocess

SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
RATE = 44100
OGG_SERIAL = "20240101"


def run(*args):
    subprocess.run([str(a) for a in args], check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL)


def fluidsynth(mid, wav, gain=0.5):
    # No audio driver, no shell; one pass as fast as it goes.
    run("fluidsynth", "-ni", "-q", "-g", gain, "-r", RATE, "-F", wav, SOUNDFONT, mid)


def sox(*args):
    run("sox", "-R", "-V1", *args)


def synth(wav, seconds, *effect):
    """A mono sound made by sox's own generator: `synth SECONDS ...` and more effects."""
    sox("-n", "-r", RATE, "-c", 1, "-b", 16, wav, "synth", seconds, *effect)


def oggenc(wav, ogg, quality):
    os.makedirs(os.path.dirname(ogg), exist_ok=True)
    run("oggenc", "-Q", "-q", quality, "-s", OGG_SERIAL, "--discard-comments", wav, "-o", ogg)


def samples(wav):
    out = subprocess.run(["soxi", "-s", wav], check=True, capture_output=True, text=True)
    return int(out.stdout.strip())
