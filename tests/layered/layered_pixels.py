#!/usr/bin/env python3
"""An independent decoding of a layered file's merged picture: a Photoshop
file (PSD, PSB) through psd-tools, a Krita or OpenRaster archive through
Python's zipfile and Pillow.

    layered_pixels.py FILE OUT.bmp

Prints one line saying what the file is (for a Photoshop file whether it
holds the version info resource, 1057), and writes the merged picture's
colours, as the file stores them, as a 24-bit BMP: the pieces the tool cuts
from FILE must be those it cuts from OUT.bmp. A Photoshop file is read from
its raw channel data (psd-tools' ImageData.get_data), never from its
composite, which would undo the white matte behind half-transparent pixels:
RGB takes the first three channels, Grayscale and Duotone the first,
Indexed the colour table, Bitmap a set bit as black, 16 bits the high byte.
An archive's mergedimage.png is converted to RGB by Pillow, which drops
alpha and keeps each pixel's colour. Exit code 3: psd-tools or Pillow is
missing (the reason on standard error); 4: the file is refused.
"""
import io
import sys
import zipfile

try:
    from PIL import Image
except ImportError:
    print("Pillow is missing", file=sys.stderr)
    sys.exit(3)

MODES = {0: "Bitmap", 1: "Grayscale", 2: "Indexed", 3: "RGB", 4: "CMYK",
         7: "Multichannel", 8: "Duotone", 9: "Lab"}
COMPRESSIONS = {0: "raw", 1: "PackBits", 2: "zip", 3: "zip with prediction"}


def plane_image(plane, size, depth):
    """One channel as an 8-bit picture: at 16 bits the high byte of each
    big-endian sample."""
    if depth == 16:
        plane = plane[0::2]
    return Image.frombytes("L", size, bytes(plane))


def photoshop(path):
    try:
        from psd_tools import PSDImage
    except ImportError:
        print("psd-tools is missing", file=sys.stderr)
        sys.exit(3)
    record = PSDImage.open(path)._record
    header = record.header
    mode = int(header.color_mode)
    layers = record.layer_and_mask_information.layer_info
    # Photoshop's version info (resource 1057) says whether the merged
    # picture is real; a file without it is taken to have one.
    version_info = any(int(key) == 1057 for key in record.image_resources.keys())
    described = "{}, {}, {} bits, {} channels, {}, layer count {}, {}".format(
        "PSD" if header.version == 1 else "PSB", MODES.get(mode, str(mode)),
        header.depth, header.channels,
        COMPRESSIONS.get(int(record.image_data.compression), "?"),
        layers.layer_count if layers is not None else 0,
        "version info" if version_info else "no version info")
    planes = record.image_data.get_data(header)
    size = (header.width, header.height)
    if mode == 0:
        picture = Image.frombytes("1", size, bytes(planes[0]), "raw", "1;I")
    elif mode == 2:
        table = record.color_mode_data.value
        picture = Image.frombytes("P", size, bytes(planes[0]))
        picture.putpalette(bytes(b for i in range(256)
                                 for b in (table[i], table[256 + i], table[512 + i])))
    elif mode == 3:
        picture = Image.merge("RGB", [plane_image(p, size, header.depth) for p in planes[:3]])
    else:
        picture = plane_image(planes[0], size, header.depth)
    return described, picture


def archive(path):
    with zipfile.ZipFile(path) as z:
        first = z.infolist()[0]
        mimetype = z.read(first).decode("ascii")
        merged = z.getinfo("mergedimage.png")
        picture = Image.open(io.BytesIO(z.read(merged)))
        picture.load()
    method = {zipfile.ZIP_STORED: "stored", zipfile.ZIP_DEFLATED: "deflated"}.get(
        merged.compress_type, str(merged.compress_type))
    described = "{} first ({}), mergedimage.png {}, {} {}x{}".format(
        first.filename, mimetype, method, picture.mode, *picture.size)
    return described, picture


def main():
    path, out = sys.argv[1], sys.argv[2]
    with open(path, "rb") as f:
        signature = f.read(4)
    try:
        described, picture = photoshop(path) if signature == b"8BPS" else archive(path)
    except SystemExit:
        raise
    except Exception as error:  # the decoder's refusal, whatever its kind
        print(f"refused {path}: {error!r}", file=sys.stderr)
        sys.exit(4)
    picture.convert("RGB").save(out, "BMP")
    print(described)


main()
