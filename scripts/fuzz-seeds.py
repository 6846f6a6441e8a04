#!/usr/bin/env python3
"""Writes the hand-made seeds of fuzz_inputsequence into
tests/fuzz/corpus/inputsequence/. Each seed encodes a short, meaningful
session the way the target decodes its input (see runAction() there)."""
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'fuzz',
                   'corpus', 'inputsequence')

STYLUS, ERASER, AIRBRUSH, PUCK, MOUSE, UNKNOWN, TOUCH = range(7)
PANEL_SET_WIDTH, PANEL_SET_OPACITY, PANEL_ZOOM, PANEL_PAN = 23, 24, 25, 26


def act(selector, *payload):
    return [1, 3, selector] + list(payload)  # 3 ms after the previous action


def at(x, y):  # a point on the window
    return [4, x >> 8, x & 255, 4, y >> 8, y & 255]


def far(x, y):  # up to a million pixels out: (32768 + x, 32768 + y) times 31
    return [1] + list((32768 + x).to_bytes(2, 'big')) + [1] + list((32768 + y).to_bytes(2, 'big'))


def extreme(i):  # 1e9, -1e9, 2^31, -2^31 - 1, 1e10, infinity, -infinity, NaN
    return [2, i]


def mouse(kind, point, button=0):  # kind: 0 move, 2 press, 3 release
    return act(0, kind, *point, button, *([] if kind == 3 else [1]))


def stylus(pressure):
    return [pressure, 128, 128, 0, 0, 0]


def tablet(kind, point, pressure, device=STYLUS):  # kind: 0 press, 1 move, 3 release
    return act(3, kind, device, *point, *stylus(pressure))


def tablet_system(point, pressure, down=True, device=STYLUS):
    return act(1, device, *point, 1 if down else 0, *stylus(pressure))


def proximity(device, entering=1, system=1):
    return act(4, device, entering, system)


def resize(w, h, window=1):  # the window, or the canvas directly (2: eleven and 17 times as large)
    def size(v):
        return [0, v] if v < 4 else [1, v >> 8, v & 255]
    return act(5, *size(w), *size(h), window)


def panel(index, *answers):
    return act(6, index) + list(answers)


def menu(index, *answers):
    return act(7, index) + list(answers)


def wheel(point, angle_y, modifier=0, angle_x=0, pixels=(0, 0)):  # modifier: 0, 1 Ctrl, 2 Shift
    def word(v):
        return list((32768 + v).to_bytes(2, 'big'))
    return act(10, *point, 0, modifier, *word(angle_x), *word(angle_y), *word(pixels[0]),
               *word(pixels[1]))


def pinch(point, kind, value=0):  # kind: 0 begin, 1 zoom, 3 end; value in 64ths
    return act(10, *point, 1, kind, 128 + value)


def space(press):
    return act(10, *at(0, 0), 2, 1 if press else 0)


def stroke(start, moves, step=(5, 3)):
    x, y = start
    seq = mouse(2, at(x, y))
    for i in range(moves):
        x, y = x + step[0], y + step[1] * (1 if i % 10 < 5 else -1)
        seq += mouse(0, at(x, y))
    return seq + mouse(3, at(x, y)) + act(8)


def tablet_stroke(start, moves, device=STYLUS):
    x, y = start
    seq = tablet(0, at(x, y), 100, device)
    for i in range(moves):
        x += 4
        seq += tablet(1, at(x, y + i % 7), (i * 17) % 250, device)
    return seq + tablet(3, at(x, y), 0, device) + act(9)


SEEDS = {
    'stroke-mouse': stroke((200, 200), 30),
    'stroke-tablet': proximity(STYLUS) + tablet_stroke((100, 150), 25)
        + proximity(AIRBRUSH) + tablet_stroke((150, 250), 10, AIRBRUSH)
        + proximity(ERASER, 0, 0) + tablet_stroke((100, 160), 10, ERASER)
        + proximity(PUCK) + tablet_stroke((50, 50), 5, PUCK),
    'stroke-tablet-system': sum((tablet_system(at(300 + 3 * i, 200), i * 9) for i in range(20)), [])
        + tablet_system(at(360, 200), 0, down=False) + act(9),
    # Every button; the Set... prompts answered (accept, value) twice, the
    # second time with a divisor of 0.
    'panel-all': sum((panel(i) for i in range(23)), [])
        + panel(PANEL_SET_WIDTH, 1, 40, 1, 0) + panel(PANEL_SET_OPACITY, 1, 255, 0, 7)
        + panel(PANEL_ZOOM) + panel(PANEL_PAN) + panel(PANEL_PAN) + stroke((120, 120), 15),
    'zoom-pan-stroke': panel(PANEL_ZOOM) + panel(PANEL_ZOOM) + stroke((60, 60), 10)
        + panel(PANEL_PAN) + stroke((100, 100), 8) + panel(PANEL_PAN) + panel(PANEL_ZOOM)
        + stroke((10, 10), 10),
    'resize-tiny': resize(0, 0) + stroke((0, 0), 5) + resize(1, 1, 0) + act(8) + stroke((0, 0), 3)
        + resize(0, 0, 0) + act(9) + resize(1920, 1200) + stroke((1500, 1000), 10)
        + resize(3, 30) + act(9) + stroke((1, 1), 3) + resize(2, 3, 0) + act(8),
    # The colour dialog takes accept, red, green, blue, alpha; the layer
    # sheet's prompt accept and a value; the Tablet menu's sources nothing.
    'menus': menu(0, 1, 0, 90, 200, 255) + menu(1, 1, 128) + sum((menu(i) for i in range(2, 12)), [])
        + stroke((80, 300), 10) + menu(1, 0, 0) + menu(0, 0, 1, 2, 3, 4),
    # Ctrl+wheel zoom in and out, scrolling both ways, a pinch, a Space-drag.
    'navigation': wheel(at(300, 200), 240, 1) + wheel(at(10, 10), -120) + wheel(at(10, 10), -120, 2)
        + pinch(at(200, 100), 0) + pinch(at(200, 100), 1, 40) + pinch(at(200, 100), 3)
        + space(True) + stroke((200, 200), 20) + space(False) + wheel(at(500, 300), -360, 1)
        + wheel(at(5, 5), -30000, 0, 30000, (20000, -20000)) + stroke((50, 50), 10),
    'far-outside': mouse(2, far(30000, -20000)) + mouse(0, far(-30000, 30000)) + mouse(0, [2, 1, 2, 0])
        + mouse(3, far(20000, 20000)) + act(2, 4, *at(10, 10), 0) + act(2, 4, *far(32000, 32000), 0)
        + tablet(0, [2, 0, 2, 1], 253) + tablet(1, far(-32000, 9000), 254) + tablet(3, at(5, 5), 252),
    # Positions beyond int and no number at all, at every zoom, by mouse and
    # stylus, pressed, moved and released.
    'extreme-positions': sum((panel(PANEL_ZOOM) + mouse(2, extreme(i) + at(100, 100))
                              + mouse(0, at(100, 100) + extreme(7 - i)) + mouse(0, extreme(i) + extreme(i))
                              + mouse(3, extreme(i) + at(5, 5))
                              + tablet(0, extreme(i) + extreme(7 - i), 200) + tablet(1, at(50, 50), 100)
                              + tablet(1, extreme(i) + at(60, 60), 253) + tablet(3, extreme(i) + extreme(i), 0)
                              for i in range(8)), []),
    # The canvas made 20000 x 20000 in the middle of strokes, and the window
    # grown around a picture that cannot follow it.
    'huge-resize-stroke': mouse(2, at(100, 100)) + mouse(0, at(150, 120)) + resize(1818, 1176, 2)
        + mouse(0, at(400, 300)) + mouse(0, at(900, 700)) + mouse(3, at(900, 700)) + act(8)
        + stroke((300, 300), 10) + resize(1920, 1200) + stroke((1000, 900), 10) + resize(200, 150, 0)
        + stroke((20, 20), 5),
}

for name, data in SEEDS.items():
    with open(os.path.join(OUT, name), 'wb') as seed:
        seed.write(bytes(data))
