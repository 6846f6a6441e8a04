#ifndef STROKECANVAS_H
#define STROKECANVAS_H

#include "canvas/tabletcanvas.h"
#include "document/picturedocument.h"

#include <QImage>
#include <QRect>

#include <memory>

// A canvas with settings that make strokes easy to read: an opaque black pen
// of fixed width 1 into layer 1, which starts transparent; 200 x 150, not shown.
inline std::unique_ptr<TabletCanvas> makeStrokeCanvas()
{
    auto canvas = std::make_unique<TabletCanvas>();
    canvas->resize(200, 150);
    canvas->penColor = Qt::black;
    canvas->alphaSource = 2;
    canvas->saturationSource = 3;
    canvas->widthSource = 2;
    canvas->document()->setCurrentLayer(1);
    return canvas;
}

// The smallest rectangle holding every pixel that differs between two images.
inline QRect changedArea(const QImage &before, const QImage &after)
{
    QRect area;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y))
                area |= QRect(x, y, 1, 1);
    return area;
}

// Whether airbrush dabs painted an area of the expected bounds: Qt fills a
// 21 x 21 ellipse one row short, so one pixel row may stay out on either edge.
inline bool dabsFill(const QRect &area, const QRect &bounds)
{
    return bounds.contains(area) && area.width() == bounds.width()
            && area.height() >= bounds.height() - 1;
}

#endif // STROKECANVAS_H
