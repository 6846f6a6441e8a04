# Writes a hand-made OpenRaster file that uses every composite-op of
# OpenRaster 0.0.5, groups of both isolations, offsets, opacity and hidden layers.
import struct, zlib, zipfile, sys

def png(w, h, pixel):
    raw = b''.join(b'\0' + b''.join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))
    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))

modes = ['src-over', 'multiply', 'screen', 'overlay', 'darken', 'lighten', 'color-dodge',
         'color-burn', 'hard-light', 'soft-light', 'difference', 'exclusion', 'hue',
         'saturation', 'color', 'luminosity', 'plus', 'dst-in', 'dst-out', 'src-atop', 'dst-atop']
W, H = 4 * len(modes), 48
files = {}
# A base of hues across, brightness down, alpha falling in the lowest rows.
def base(x, y):
    a = 255 if y < 40 else 255 - (y - 40) * 30
    return ((x * 37) % 256, (y * 11) % 256, (255 - x * 3) % 256, a)
# The blended layer: colours varying the other way, alpha rising down, with
# fully transparent and fully opaque rows.
def top(x, y):
    a = 0 if y < 4 else (255 if y >= 44 else (y - 4) * 6)
    return ((200 - y * 4) % 256, (x * 53) % 256, (y * 5 + 40) % 256, a)
files['data/base.png'] = png(4, H, lambda x, y: base(x, y))
files['data/top.png'] = png(4, H, lambda x, y: top(x, y))
groups = []
for i, mode in enumerate(modes):
    groups.append(
        f'  <stack name="{mode}" isolation="isolate" opacity="1" visibility="visible" composite-op="svg:src-over">\n'
        f'   <layer name="{mode} layer" src="data/top.png" x="{4 * i}" y="0" opacity="0.8" visibility="visible" composite-op="svg:{mode}"/>\n'
        f'   <layer name="{mode} base" src="data/base.png" x="{4 * i}" y="0" opacity="1" visibility="visible" composite-op="svg:src-over"/>\n'
        f'  </stack>\n')
# Below the strips: a pass-through group with a multiply layer over the paper
# strip and a layer reaching beyond the picture on both sides.
files['data/paper.png'] = png(W, 16, lambda x, y: (250, 240 - x, 100 + y * 8, 255))
files['data/wide.png'] = png(W + 20, 6, lambda x, y: (30, 200, (x * 9) % 256, 160))
files['data/hidden.png'] = png(8, 8, lambda x, y: (255, 0, 0, 255))
stack = ('<?xml version="1.0" encoding="UTF-8"?>\n'
         f'<image version="0.0.5" w="{W}" h="{H + 16}">\n <stack>\n'
         + ''.join(groups) +
         f'  <stack name="pass-through" isolation="auto" opacity="1" visibility="visible" composite-op="svg:src-over">\n'
         f'   <layer name="multiplied" src="data/top.png" x="10" y="{H - 40}" opacity="1" visibility="visible" composite-op="svg:multiply"/>\n'
         f'   <layer name="hidden" src="data/hidden.png" x="2" y="{H + 2}" opacity="1" visibility="hidden" composite-op="svg:src-over"/>\n'
         '  </stack>\n'
         f'  <layer name="wide" src="data/wide.png" x="-10" y="{H + 8}" opacity="0.6" visibility="visible" composite-op="svg:src-over"/>\n'
         f'  <layer name="paper" src="data/paper.png" x="0" y="{H}" opacity="1" visibility="visible" composite-op="svg:src-over"/>\n'
         ' </stack>\n</image>\n')
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr(zipfile.ZipInfo('mimetype'), 'image/openraster')
    z.writestr('stack.xml', stack, zipfile.ZIP_DEFLATED)
    for name, data in files.items():
        z.writestr(name, data, zipfile.ZIP_DEFLATED)
