#!/usr/bin/env python3
"""Writes the seeds of fuzz_openraster into tests/fuzz/corpus/openraster/:
small OpenRaster files with the features other programs write (offsets,
opacity, hidden layers, nested stacks, blend modes, 16-bit layers, more than
five layers), built by hand to the format's description, and the same
stacks as the target's "X" inputs (stack.xml alone, around its own layer
files data/a.png, b.png and c.png)."""
import os
import struct
import zipfile
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'fuzz',
                   'corpus', 'openraster')


def png(width, height, pixel, depth=8):
    """A PNG of one RGBA colour; pixel gives (r, g, b, a) for (x, y)."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body))
    rows = b''
    for y in range(height):
        rows += b'\0'
        for x in range(width):
            for value in pixel(x, y):
                rows += struct.pack('>H', value * 257) if depth == 16 else bytes([value])
    header = struct.pack('>IIBBBBB', width, height, depth, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(rows))
            + chunk(b'IEND', b''))


def ora(name, stack, files):
    with zipfile.ZipFile(os.path.join(OUT, name), 'w') as archive:
        archive.writestr(zipfile.ZipInfo('mimetype'), 'image/openraster',
                         compress_type=zipfile.ZIP_STORED)
        archive.writestr('stack.xml', stack, compress_type=zipfile.ZIP_DEFLATED)
        for path, data in files.items():
            archive.writestr(path, data, compress_type=zipfile.ZIP_DEFLATED)


def image(width, height, layers):
    return ("<?xml version='1.0' encoding='UTF-8'?>\n<image version='0.0.5' w='%d' h='%d'>"
            "<stack>%s</stack></image>\n" % (width, height, layers))


white = png(16, 12, lambda x, y: (255, 255, 255, 255))
stripes = png(6, 6, lambda x, y: (200, 40 * (x % 2), 90, 60 + 30 * y))
deep = png(5, 4, lambda x, y: (x * 50, y * 60, 128, 200), depth=16)

os.makedirs(OUT, exist_ok=True)
ora('nibora-like.ora', image(16, 12, ''.join(
    "<layer name='L%d' src='data/L%d.png' x='0' y='0' opacity='1.000' visibility='%s' "
    "composite-op='svg:src-over'/>" % (i, i, 'hidden' if i == 3 else 'visible')
    for i in range(5, 0, -1))),
    {'data/L%d.png' % i: white if i == 1 else stripes for i in range(1, 6)})
ora('features.ora', image(16, 12,
    "<layer src='data/s.png' x='-3' y='8' composite-op='svg:multiply'/>"
    "<stack opacity='0.5' x='2' y='1' visibility='visible'>"
    "<layer src='data/d.png' composite-op='svg:screen' opacity='0.7'/>"
    "<layer src='data/s.png' x='4' visibility='hidden'/></stack>"
    "<layer src='data/s.png' composite-op='svg:difference' x='10'/>"
    "<layer src='data/w.png'/>"),
    {'data/w.png': white, 'data/s.png': stripes, 'data/d.png': deep})
ora('seven-layers.ora', image(16, 12, ''.join(
    "<layer src='data/%s.png' x='%d' y='%d'/>" % ('w' if i == 0 else 's', i, i)
    for i in range(6, -1, -1))),
    {'data/w.png': white, 'data/s.png': stripes})

open(os.path.join(OUT, 'xml-features'), 'wb').write(b'X' + image(16, 12,
    "<layer src='data/b.png' x='-3' y='8' composite-op='svg:multiply'/>"
    "<stack opacity='0.5' x='2' y='1'><layer src='data/c.png' composite-op='svg:screen'/>"
    "<layer src='data/b.png' x='4' visibility='hidden'/></stack>"
    "<layer src='data/b.png' composite-op='svg:overlay' opacity='0.3' x='10'/>"
    "<layer src='data/a.png'/>").encode())
open(os.path.join(OUT, 'xml-seven'), 'wb').write(b'X' + image(16, 12, ''.join(
    "<layer src='data/%s.png' x='%d' y='%d' composite-op='svg:%s'/>"
    % ('a' if i == 0 else 'b', i, -i, ['src-over', 'darken', 'plus', 'dst-out'][i % 4])
    for i in range(6, -1, -1))).encode())
