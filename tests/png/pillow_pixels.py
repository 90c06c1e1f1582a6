#!/usr/bin/env python3
"""Pillow's decoding of a PNG file, as the pixels the tool must give.

    pillow_pixels.py PNG OUT

OUT gets "WIDTH HEIGHT\\n" and then the pixels, top row first, three bytes
(red, green, blue) each: Pillow's conversion to RGB, which drops alpha and
keeps each pixel's colour, but for 16-bit greyscale, which Pillow opens as
32-bit integers, the high byte of each value (as Pillow itself takes the
high byte of every other 16-bit sample). Exit code 3: Pillow is missing;
4: Pillow refuses the file.
"""
import sys

try:
    from PIL import Image
except ImportError:
    sys.exit(3)


def main():
    path, out = sys.argv[1], sys.argv[2]
    try:
        image = Image.open(path)
        image.load()
    except Exception as error:  # Pillow's refusal, whatever its kind
        print(f"Pillow refuses {path}: {error}", file=sys.stderr)
        sys.exit(4)
    width, height = image.size
    if image.mode in ("I", "I;16", "I;16B"):
        pixels = bytearray()
        for value in image.getdata():
            high = (value >> 8) & 0xFF
            pixels += bytes((high, high, high))
    else:
        pixels = image.convert("RGB").tobytes()
    with open(out, "wb") as f:
        f.write(f"{width} {height}\n".encode("ascii"))
        f.write(pixels)


main()
