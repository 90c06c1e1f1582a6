#!/usr/bin/env python3
"""A template saved as PNG by Pillow in one of the forms it writes, and the
same picture saved as a 24-bit BMP beside it.

    pillow_write.py FORM SOURCE.bmp OUT.png TWIN.bmp

FORM is one of the names in FORMS below. Both files are written from one
picture in memory, so that they hold the same pixels whatever Pillow's
conversion (grey, a palette) makes of the source: the BMP from the picture's
colours without alpha, and for 16-bit greyscale from the high byte of each
value, taken here rather than by any conversion of Pillow's. Exit code 3:
Pillow is missing.
"""
import sys

try:
    from PIL import Image
except ImportError:
    sys.exit(3)


def alpha_of(image):
    """An alpha channel of every value, 0 and 255 included in long runs, that
    has nothing to do with the colours: the reader must keep each pixel's
    colour whatever its alpha."""
    width, height = image.size
    values = bytearray(width * height)
    for y in range(height):
        for x in range(width):
            kind = (x // 7 + y // 5) % 3
            values[y * width + x] = (0, 255, (x * 37 + y * 11) & 0xFF)[kind]
    return Image.frombytes("L", image.size, bytes(values))


def with_alpha(image):
    image = image.copy()
    image.putalpha(alpha_of(image))
    return image


def palette(colours):
    # No dithering: long runs of one index stay beside noise of many.
    return lambda source: source.quantize(colors=colours, dither=Image.Dither.NONE)


def grey16(source):
    """16-bit greyscale of the source's grey, every low byte of its own, so
    that rounding to 8 bits would differ from the high byte in about half
    the pixels. Returns the PNG's picture and its twin's."""
    grey = source.convert("L")
    width, height = grey.size
    high = grey.tobytes()
    wide = bytearray(2 * width * height)
    for i, value in enumerate(high):
        wide[2 * i] = value
        wide[2 * i + 1] = (i * 151 + (i // width) * 7) & 0xFF
    return Image.frombytes("I", grey.size, bytes(wide), "raw", "I;16B"), Image.frombytes(
        "L", grey.size, high)


FORMS = {
    "rgb": lambda source: source.convert("RGB"),
    "rgba": lambda source: with_alpha(source.convert("RGB")),
    "grey": lambda source: source.convert("L"),
    "grey_alpha": lambda source: with_alpha(source.convert("L")),
    "bilevel": lambda source: source.convert("1"),
    "palette1": palette(2),
    "palette2": palette(4),
    "palette4": palette(16),
    "palette8": palette(256),
}


def main():
    form, source_path, out, twin = sys.argv[1:5]
    source = Image.open(source_path)
    source.load()
    if form == "grey16":
        picture, twin_picture = grey16(source)
    else:
        picture = FORMS[form](source)
        twin_picture = picture
    picture.save(out, "PNG")
    twin_picture.convert("RGB").save(twin, "BMP")


main()
