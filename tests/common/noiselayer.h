#ifndef NOISELAYER_H
#define NOISELAYER_H

#include "canvas/tabletcanvas.h"

#include <QImage>
#include <QRandomGenerator>

// Premultiplied noise with alpha over the whole range (some pixels fully
// transparent, some opaque), so a pixel taken from the wrong place shows.
inline QImage noiseLayer(const QSize &size, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(size, TabletCanvas::LayerFormat);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const quint32 bits = random.generate();
            const int alpha = (bits & 3) == 0 ? 0 : (bits & 3) == 1 ? 255 : int(bits >> 24);
            line[x] = qPremultiply(qRgba(int(bits >> 2) & 255, int(bits >> 10) & 255,
                                         int(bits >> 16) & 255, alpha));
        }
    }
    return image;
}

#endif // NOISELAYER_H
