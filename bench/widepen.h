#ifndef WIDEPEN_H
#define WIDEPEN_H

#include "canvas/tabletcanvas.h"

#include <QColor>

// The benchmarks' stroke pen: translucent blue, alpha and width from the
// pressure, 17 pixels wide at the mouse's pressure (14 + 255 / 85).
inline void useWidePen(TabletCanvas &canvas)
{
    canvas.penColor = QColor(30, 60, 200);
    canvas.alphaSource = 0;
    canvas.opacityDivisor = 2;
    canvas.widthSource = 0;
    canvas.minWidth = 14;
    canvas.widthDivisor = 85;
}

#endif // WIDEPEN_H
