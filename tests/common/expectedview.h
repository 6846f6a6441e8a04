#ifndef EXPECTEDVIEW_H
#define EXPECTEDVIEW_H

#include "canvas/tabletcanvas.h"

#include <QImage>
#include <QPainter>
#include <QSize>

// The view as the canvas must show it, built without the canvas's drawing
// code: the visible layers composited bottom first at layer resolution, each
// view pixel (x, y) taken from the layer point (x / z, y / z) + pan, the
// canvas's background colour where no layer is. The ring is left out: tests
// move it out of sight. In the layer format.
inline QImage expectedView(const TabletCanvas &canvas)
{
    const QColor background = canvas.palette().color(canvas.backgroundRole());
    QSize extent;
    for (const QImage &layer : canvas.layers)
        extent = extent.expandedTo(layer.size());
    QImage composite(extent, TabletCanvas::LayerFormat);
    composite.fill(background);
    QPainter painter(&composite);
    for (int i = 0; i < canvas.layers.size(); ++i) {
        if (canvas.layerOpacity.value(i) >= 0)
            painter.drawImage(0, 0, canvas.layers[i]);
    }
    painter.end();

    QImage view(canvas.size(), TabletCanvas::LayerFormat);
    const int z = canvas.zoomFactor;
    for (int y = 0; y < view.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(view.scanLine(y));
        for (int x = 0; x < view.width(); ++x) {
            const QPoint source = QPoint(x / z, y / z) + canvas.panOffset;
            line[x] = composite.rect().contains(source)
                    ? reinterpret_cast<const QRgb *>(composite.constScanLine(source.y()))[source.x()]
                    : background.rgba();
        }
    }
    return view;
}

#endif // EXPECTEDVIEW_H
