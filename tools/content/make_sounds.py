#!/usr/bin/env python3
"""Synthesises the game's sounds: 16-bit PCM, 44.1 kHz, mono WAV files.

click   - a short, soft interface tick
done    - a rising four-note bell chime for a finished stage or delivery
scrape  - gritty scraping, loops seamlessly
spray   - aerosol hiss, loops seamlessly
splash  - the controller going into the dip liquid
coin    - a bright two-note pickup for each coin that lands

Everything is built from sines, seeded noise and simple filters, so the same
script always writes the same bytes. Loops are made seamless by rendering a
little past the end and cross-fading that overhang into the start, after all
filtering, so the waveform and its filter state both run on across the seam.

Usage: make_sounds.py OUT_DIR
"""

import math
import os
import random
import struct
import sys
import wave

RATE = 44100
TAU = 2.0 * math.pi


# ------------------------------------------------------------------ building blocks

def silence(seconds):
    return [0.0] * int(round(seconds * RATE))


def noise(n, seed):
    rng = random.Random(seed)
    return [rng.uniform(-1.0, 1.0) for _ in range(n)]


def biquad(x, kind, freq, q):
    """RBJ-cookbook biquad: 'lp', 'hp' or 'bp' (constant peak gain)."""
    w = TAU * freq / RATE
    cw, sw = math.cos(w), math.sin(w)
    alpha = sw / (2.0 * q)
    if kind == "lp":
        b0, b1, b2 = (1 - cw) / 2, 1 - cw, (1 - cw) / 2
    elif kind == "hp":
        b0, b1, b2 = (1 + cw) / 2, -(1 + cw), (1 + cw) / 2
    elif kind == "bp":
        b0, b1, b2 = alpha, 0.0, -alpha
    else:
        raise ValueError(kind)
    a0, a1, a2 = 1 + alpha, -2 * cw, 1 - alpha
    b0, b1, b2, a1, a2 = b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0
    y, x1, x2, y1, y2 = [], 0.0, 0.0, 0.0, 0.0
    for s in x:
        o = b0 * s + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, s, y1, o
        y.append(o)
    return y


def env_exp(n, attack, tau, start=0):
    """Linear attack of `attack` seconds, then exponential decay with time constant tau."""
    a = max(1, int(attack * RATE))
    out = []
    for i in range(n):
        t = i - start
        if t < 0:
            out.append(0.0)
        elif t < a:
            out.append(t / a)
        else:
            out.append(math.exp(-(t - a) / (tau * RATE)))
    return out


def add_into(dst, src, at=0):
    for i, s in enumerate(src):
        j = at + i
        if 0 <= j < len(dst):
            dst[j] += s


def mul(a, b):
    return [x * y for x, y in zip(a, b)]


def normalise(x, peak):
    m = max(abs(s) for s in x) or 1.0
    return [s * peak / m for s in x]


def fade_out(x, seconds):
    n = min(len(x), int(seconds * RATE))
    for i in range(n):
        x[len(x) - n + i] *= 0.5 + 0.5 * math.cos(math.pi * i / n)
    return x


def make_loop(x, overhang):
    """x holds loop + overhang samples; blend the overhang into the start."""
    f = int(overhang * RATE)
    n = len(x) - f
    y = x[:n]
    for i in range(f):
        w = 0.5 - 0.5 * math.cos(math.pi * i / f)  # 0 -> 1 across the blend
        y[i] = x[i] * w + x[n + i] * (1.0 - w)
    return y


def tone(freq, seconds, partials=((1.0, 1.0),), phase=0.0):
    n = int(seconds * RATE)
    out = [0.0] * n
    for mult, amp in partials:
        w = TAU * freq * mult / RATE
        if freq * mult >= RATE / 2:
            continue
        for i in range(n):
            out[i] += amp * math.sin(w * i + phase)
    return out


# ------------------------------------------------------------------ the sounds

def click():
    n = int(0.045 * RATE)
    body = mul(tone(1900.0, 0.045, ((1.0, 1.0), (2.7, 0.25))), env_exp(n, 0.0006, 0.006))
    thump = mul(tone(420.0, 0.045), env_exp(n, 0.001, 0.010))
    tick = mul(biquad(noise(n, 1), "bp", 3500.0, 1.2), env_exp(n, 0.0002, 0.0025))
    out = [0.55 * a + 0.35 * b + 0.6 * c for a, b, c in zip(body, thump, tick)]
    return fade_out(normalise(out, 0.7), 0.01)


def done():
    total = 1.8
    out = silence(total)
    notes = [(1046.50, 0.00), (1318.51, 0.09), (1567.98, 0.18), (2093.00, 0.30)]
    bell = ((1.0, 1.0), (2.0, 0.35), (3.01, 0.12), (4.2, 0.06))
    for k, (f, at) in enumerate(notes):
        dur = total - at
        n = int(dur * RATE)
        tau = 0.55 if k < 3 else 0.75
        t = tone(f, dur, bell)
        e = env_exp(n, 0.004, tau)
        # a slow shimmer so the long last note does not sound static
        shimmer = [1.0 + 0.04 * math.sin(TAU * 5.5 * i / RATE) for i in range(n)]
        add_into(out, [a * b * c * (0.8 if k < 3 else 1.0) for a, b, c in zip(t, e, shimmer)], int(at * RATE))
    return fade_out(normalise(out, 0.8), 0.25)


def scrape():
    loop, over = 1.6, 0.15
    n = int((loop + over) * RATE)
    raw = noise(n, 3)
    band = biquad(biquad(raw, "bp", 1600.0, 0.9), "hp", 400.0, 0.7)
    body = biquad(noise(n, 4), "bp", 520.0, 1.5)
    # Grit: bursts of loudness at irregular stroke-like rates.
    rng = random.Random(5)
    grit = [0.0] * n
    t = 0
    while t < n:
        length = int(RATE * rng.uniform(0.012, 0.05))
        amp = rng.uniform(0.4, 1.0)
        for i in range(length):
            if t + i < n:
                grit[t + i] = max(grit[t + i], amp * math.sin(math.pi * i / length))
        t += int(RATE * rng.uniform(0.008, 0.035))
    stroke = [0.65 + 0.35 * math.sin(TAU * 2.5 * i / RATE) ** 2 for i in range(n)]
    out = [(0.8 * a * (0.35 + 0.65 * g) + 0.35 * b) * s for a, g, b, s in zip(band, grit, body, stroke)]
    return normalise(make_loop(out, over), 0.6)


def spray():
    loop, over = 1.2, 0.15
    n = int((loop + over) * RATE)
    hiss = biquad(biquad(noise(n, 7), "hp", 2800.0, 0.7), "lp", 11000.0, 0.7)
    air = biquad(noise(n, 8), "bp", 6500.0, 0.8)
    flutter = [1.0 + 0.06 * math.sin(TAU * 7.0 * i / RATE) + 0.03 * math.sin(TAU * 13.0 * i / RATE) for i in range(n)]
    out = [(0.75 * h + 0.4 * a) * f for h, a, f in zip(hiss, air, flutter)]
    return normalise(make_loop(out, over), 0.45)


def splash():
    total = 1.2
    n = int(total * RATE)
    out = [0.0] * n
    # impact: a low, quickly falling thump and a broad noise burst
    thump = [math.sin(TAU * (150.0 * i / RATE - 40.0 * (i / RATE) ** 2)) for i in range(n)]
    add_into(out, mul(thump, env_exp(n, 0.003, 0.06)))
    burst = biquad(noise(n, 9), "lp", 3200.0, 0.7)
    add_into(out, [0.9 * s for s in mul(burst, env_exp(n, 0.004, 0.16))])
    wash = biquad(biquad(noise(n, 10), "bp", 900.0, 0.8), "lp", 2500.0, 0.7)
    add_into(out, [0.5 * s for s in mul(wash, env_exp(n, 0.05, 0.35))])
    # bubbles: short rising blips that thin out
    rng = random.Random(11)
    for _ in range(26):
        at = 0.05 + rng.random() ** 1.6 * 0.9
        f0 = rng.uniform(350.0, 900.0)
        dur = rng.uniform(0.02, 0.05)
        m = int(dur * RATE)
        blip = [math.sin(TAU * (f0 * i / RATE + 0.5 * f0 * 1.8 * (i / RATE) ** 2 / dur)) *
                math.sin(math.pi * i / m) for i in range(m)]
        add_into(out, [0.25 * (1.0 - at) * s for s in blip], int(at * RATE))
    return fade_out(normalise(out, 0.8), 0.3)


def coin():
    n1, n2 = int(0.075 * RATE), int(0.42 * RATE)
    soft_square = ((1.0, 1.0), (3.0, 0.28), (5.0, 0.12), (7.0, 0.05))
    a = mul(tone(987.77, 0.075, soft_square), env_exp(n1, 0.002, 0.2))
    b = mul(tone(1318.51, 0.42, soft_square), env_exp(n2, 0.002, 0.12))
    out = silence(0.075 + 0.42)
    add_into(out, a)
    add_into(out, b, n1)
    return fade_out(normalise(out, 0.6), 0.05)


SOUNDS = {"click": click, "done": done, "scrape": scrape, "spray": spray, "splash": splash, "coin": coin}


def write_wav(path, samples):
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(s * 32767.0))))) for s in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    out_dir = argv[1]
    os.makedirs(out_dir, exist_ok=True)
    for name, fn in SOUNDS.items():
        samples = fn()
        path = os.path.join(out_dir, name + ".wav")
        write_wav(path, samples)
        print("sound %-7s -> %s (%.2f s)" % (name, path, len(samples) / RATE))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
