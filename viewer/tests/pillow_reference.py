#!/usr/bin/python3
"""Decodes an image file with Pillow into a PNG (first page, RGB) for the real-file tests.

Usage: pillow_reference.py SOURCE PNG SIZE_FILE
Writes "WIDTH HEIGHT" to SIZE_FILE. Exits 2 when Pillow cannot decode the file, 3 when Pillow is
not installed.
"""
import sys

try:
    from PIL import Image
except ImportError:
    sys.exit(3)

source, png, size_file = sys.argv[1:4]
try:
    with Image.open(source) as image:
        image.seek(0)
        image.load()
        image.convert("RGB").save(png)
        with open(size_file, "w") as out:
            out.write("%d %d\n" % image.size)
except Exception as error:  # any decoding failure of Pillow's
    print("%s: %s" % (source, error), file=sys.stderr)
    sys.exit(2)
