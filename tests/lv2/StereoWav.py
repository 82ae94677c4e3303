#!/usr/bin/env python3
"""The host checks' audio: a dry stereo WAV to feed a host, and the check of
what the host rendered from it.

  StereoWav.py write <dry.wav>
  StereoWav.py check <dry.wav> <wet.wav>

The check wants the dry file's rate and length, and each channel finite, not
silent and changed by the plug-in."""

import math
import struct
import sys

RATE = 48000
SECONDS = 1.0
# Below -60 dBFS a channel counts as silent. A channel counts as changed when
# what the plug-in changed is within 20 dB of the input: a bypass, even with a
# short fade at its start, stays far below that.
SILENT_PEAK = 1.0e-3
SMALLEST_CHANGE = 0.1

PCM, FLOAT, EXTENSIBLE = 1, 3, 0xFFFE


def write(path):
    """Plucks of 440 Hz on the left and 660 Hz on the right, four a second, each side its own."""
    frames = int(RATE * SECONDS)
    data = bytearray()
    for i in range(frames):
        t = i / RATE
        left = 0.25 * math.exp(-12.0 * (t % 0.25)) * math.sin(2.0 * math.pi * 440.0 * t)
        right = 0.25 * math.exp(-12.0 * ((t + 0.125) % 0.25)) * math.sin(2.0 * math.pi * 660.0 * t)
        data += struct.pack("<hh", round(left * 32767), round(right * 32767))
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(data), b"WAVE", b"fmt ", 16,
                         PCM, 2, RATE, RATE * 4, 4, 16, b"data", len(data))
    with open(path, "wb") as f:
        f.write(header + data)


def read(path):
    """(rate, channels as lists of floats) of a PCM (16, 24 or 32 bit) or 32-bit float WAV."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[0:4] != b"RIFF" or blob[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a WAV file")
    fmt, data, at = None, None, 12
    while at + 8 <= len(blob):
        chunk, size = struct.unpack_from("<4sI", blob, at)
        body = blob[at + 8:at + 8 + size]
        if chunk == b"fmt ":
            fmt = body
        elif chunk == b"data":
            data = body
        at += 8 + size + (size & 1)
    if fmt is None or data is None:
        raise ValueError(f"{path}: no format or no data")
    tag, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", fmt)
    if tag == EXTENSIBLE:
        tag = struct.unpack_from("<H", fmt, 24)[0]
    width = bits // 8
    count = len(data) // (width * channels)
    if tag == FLOAT and bits == 32:
        samples = struct.unpack_from(f"<{count * channels}f", data)
    elif tag == PCM and bits in (16, 24, 32):
        scale = float(1 << (bits - 1))
        samples = [int.from_bytes(data[i:i + width], "little", signed=True) / scale
                   for i in range(0, count * channels * width, width)]
    else:
        raise ValueError(f"{path}: format {tag} with {bits} bits is not read here")
    return rate, [list(samples[c::channels]) for c in range(channels)]


def rms(samples):
    return math.sqrt(sum(x * x for x in samples) / max(1, len(samples)))


def check(dry_path, wet_path):
    """The problems with the rendered file, one line each; none when it is right."""
    dry_rate, dry = read(dry_path)
    wet_rate, wet = read(wet_path)
    if wet_rate != dry_rate or len(wet) != len(dry):
        return [f"{wet_path}: {len(wet)} channels at {wet_rate} Hz, expected {len(dry)} at {dry_rate} Hz"]
    problems = []
    for name, d, w in zip(("left", "right"), dry, wet):
        if len(w) != len(d):
            problems.append(f"{name}: {len(w)} frames, expected {len(d)}")
        elif not all(math.isfinite(x) for x in w):
            problems.append(f"{name}: not finite")
        elif max(map(abs, w)) < SILENT_PEAK:
            problems.append(f"{name}: silent")
        elif rms([x - y for x, y in zip(w, d)]) < SMALLEST_CHANGE * rms(d):
            problems.append(f"{name}: hardly changed from the input")
    return problems


def main(args):
    if len(args) == 2 and args[0] == "write":
        write(args[1])
        return 0
    if len(args) == 3 and args[0] == "check":
        try:
            problems = check(args[1], args[2])
        except (OSError, ValueError, struct.error) as error:
            problems = [str(error)]
        for problem in problems:
            print(problem)
        return 1 if problems else 0
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
