"""Pillow's cut of a template, for the benchmark: the picture opened once, each piece of the
layout cropped from it and saved as a 24-bit BMP file.

Usage: pil_cut.py TEMPLATE LAYOUT_CSV SKINDIR, the layout as `dravex-kit pieces` prints it.
"""
import csv
import os
import sys

from PIL import Image


def main():
    template, layout, skin = sys.argv[1:]
    with open(layout, newline="", encoding="ascii") as f:
        pieces = list(csv.DictReader(f))
    with Image.open(template) as picture:
        picture.load()
        for piece in pieces:
            x, y = int(piece["x"]), int(piece["y"])
            box = (x, y, x + int(piece["width"]), y + int(piece["height"]))
            folder = os.path.join(skin, piece["folder"])
            os.makedirs(folder, exist_ok=True)
            picture.crop(box).save(os.path.join(folder, piece["file"]), "BMP")


if __name__ == "__main__":
    main()
