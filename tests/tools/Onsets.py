#!/usr/bin/env python3
"""The render tool's tempo check's audio: a click to render, and where each
channel of a render first sounds.

  Onsets.py click <click.wav>    one stereo click at the first sample, then 0.6 s of silence
  Onsets.py onsets <wet.wav>     prints each channel's first sample above -100 dBFS, left then right

The render tool writes 24-bit PCM."""

import struct
import sys

RATE = 48000
THRESHOLD = 1.0e-5


def click(path):
    frames = int(0.6 * RATE)
    data = bytearray(struct.pack("<hh", 16384, 16384)) + bytes(4 * (frames - 1))
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(data), b"WAVE", b"fmt ", 16,
                         1, 2, RATE, RATE * 4, 4, 16, b"data", len(data))
    with open(path, "wb") as f:
        f.write(header + data)


def chunks(blob):
    at = 12
    while at + 8 <= len(blob):
        name, size = struct.unpack_from("<4sI", blob, at)
        yield name, blob[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)


def onsets(path):
    with open(path, "rb") as f:
        blob = f.read()
    found = dict(chunks(blob))
    channels, bits = struct.unpack_from("<H", found[b"fmt "], 2)[0], struct.unpack_from("<H", found[b"fmt "], 14)[0]
    if bits != 24 or channels != 2:
        sys.exit("expected 24-bit stereo, not %d-bit with %d channels" % (bits, channels))
    data = found[b"data"]
    first = [-1, -1]
    for frame in range(len(data) // 6):
        for ch in range(2):
            at = frame * 6 + ch * 3
            value = int.from_bytes(data[at:at + 3], "little", signed=True) / 8388608.0
            if first[ch] < 0 and abs(value) > THRESHOLD:
                first[ch] = frame
        if min(first) >= 0:
            break
    print(first[0], first[1])


if __name__ == "__main__":
    {"click": click, "onsets": onsets}[sys.argv[1]](sys.argv[2])
