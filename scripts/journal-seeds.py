#!/usr/bin/env python3
"""Writes the hand-made seeds of fuzz_journal into tests/fuzz/corpus/journal/:
small recovery journals built to the journal's layout (file header, framed
records with their CRCs, records compressed as qCompress does) - whole,
cut short and damaged - and the same records as the target's "R" inputs
(plain records, which the target compresses and frames itself)."""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'fuzz',
                   'corpus', 'journal')


def record(kind, time, current, layers, patches):
    """A plain record as QDataStream writes it: kind, time, current layer,
    each layer's opacity and size, then the patches with their pixels."""
    data = struct.pack('>Bqi', kind, time, current)
    for opacity, width, height in layers:
        data += struct.pack('>iii', opacity, width, height)
    data += struct.pack('>I', len(patches))
    for layer, x, y, width, height, pixels in patches:
        data += struct.pack('>iiiii', layer, x, y, width, height) + pixels
    return data


def compressed(data):
    """qCompress: the inflated size in 32 bits, big-endian, then zlib."""
    return struct.pack('>I', len(data)) + zlib.compress(data, 1)


def frame(payload):
    head = b'NREC' + struct.pack('<II', len(payload), zlib.crc32(payload))
    return head + struct.pack('<I', zlib.crc32(head)) + payload


def listed(kind, data):
    return kind.encode() + struct.pack('<H', len(data)) + data


def main():
    os.makedirs(OUT, exist_ok=True)
    time = 1766400000000
    red = bytes([0, 0, 200, 200]) * 6  # premultiplied ARGB32, little-endian
    snapshot = record(0, time, 1, [(255, 8, 6)] * 5, [(1, 2, 2, 3, 2, red)])
    hidden = [(255, 8, 6), (255, 8, 6), (-128, 8, 6), (255, 8, 6), (255, 8, 6)]
    step = record(1, time + 500, 2, hidden, [(2, 0, 0, 2, 1, bytes([255] * 8))])
    grown = record(1, time + 900, 2, [(255, 10, 7)] * 5, [(0, 9, 6, 1, 1, bytes([0, 0, 0, 255]))])
    seeds = {
        'records': b'R' + listed('p', snapshot) + listed('p', step) + listed('p', grown),
        'step-before-snapshot': b'R' + listed('p', step) + listed('p', snapshot)
        + listed('c', b'\x00\x00\x00\x10junk'),
    }
    journal = b'NIBJRNL1' + frame(compressed(snapshot)) + frame(compressed(step))
    damaged = bytearray(journal)
    damaged[28] ^= 0x40
    seeds['journal'] = journal
    seeds['cut-short'] = journal[:-7]
    seeds['damaged'] = bytes(damaged) + frame(compressed(snapshot))
    # Layers as large as the layers take, one side beyond 32767 (a loaded
    # image), their pixels blank, with a patch at their far corner.
    wide = [(255, 33000, 8)] * 5
    seeds['wide-layers'] = b'NIBJRNL1' + frame(compressed(
        record(0, time, 0, wide, [(1, 32999, 7, 1, 1, bytes([0, 0, 200, 200]))])))
    tall = [(255, 16, 1000000)] * 5
    seeds['tall-layers'] = b'NIBJRNL1' + frame(compressed(
        record(0, time, 0, tall, [(1, 15, 999999, 1, 1, bytes([0, 0, 200, 200]))])))
    # A small journal claiming five 16384 x 16384 layers: far beyond the memory limit.
    seeds['huge-claimed-layers'] = b'NIBJRNL1' + frame(compressed(
        record(0, time, 0, [(255, 16384, 16384)] * 5, [])))
    # The first step after the start is damaged, the start itself blank.
    start = record(0, time, 0, [(255, 8, 6)] * 5, [])
    first_step = bytearray(frame(compressed(step)))
    first_step[-3] ^= 0x11
    seeds['damaged-first-step'] = b'NIBJRNL1' + frame(compressed(start)) + bytes(first_step)
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), 'wb') as out:
            out.write(data)


if __name__ == '__main__':
    main()
