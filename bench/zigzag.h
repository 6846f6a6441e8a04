#ifndef ZIGZAG_H
#define ZIGZAG_H

#include <QPoint>
#include <QSize>

#include <cstdlib>

// t folded into 0..span, back and forth.
inline int bounce(int t, int span)
{
    const int phase = t % (2 * span);
    return phase < span ? phase : 2 * span - phase;
}

// The pen moves' long zig-zag at a slant over the whole view, 3 px right and
// 4 px up or down per move, turning back at the edges, so segments keep
// reaching new pixels and none jumps: the view point after step moves.
inline QPoint zigZagStep(int step, const QSize &size)
{
    const int zig = 4 * std::abs(step % 64 - 32);
    return QPoint(20 + bounce(3 * step, size.width() - 40),
                  20 + bounce(step / 2 + zig, size.height() - 40));
}

#endif // ZIGZAG_H
