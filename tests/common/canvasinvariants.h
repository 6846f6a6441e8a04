#ifndef CANVASINVARIANTS_H
#define CANVASINVARIANTS_H

#include "canvas/tabletcanvas.h"

#include <QString>

// What must hold for the canvas after any user action: five layers, the
// current layer being the indexed entry, every layer covering the canvas and
// in the layer format, an opacity for every layer. Returns what is broken, or
// an empty string.
inline QString brokenCanvasInvariant(const TabletCanvas &canvas)
{
    if (canvas.layers.size() != TabletCanvas::LayerCount)
        return QStringLiteral("%1 layers").arg(canvas.layers.size());
    if (canvas.currentLayerIndex < 0 || canvas.currentLayerIndex >= TabletCanvas::LayerCount)
        return QStringLiteral("current layer index %1").arg(canvas.currentLayerIndex);
    if (canvas.currentLayer != &canvas.layers[canvas.currentLayerIndex])
        return QStringLiteral("currentLayer is not layers[%1]").arg(canvas.currentLayerIndex);
    if (canvas.layerOpacity.size() < TabletCanvas::LayerCount)
        return QStringLiteral("%1 opacities").arg(canvas.layerOpacity.size());
    for (int i = 0; i < TabletCanvas::LayerCount; ++i) {
        const QImage &layer = canvas.layers[i];
        if (layer.width() < canvas.width() || layer.height() < canvas.height())
            return QStringLiteral("layer %1 is %2x%3 on a %4x%5 canvas")
                    .arg(i)
                    .arg(layer.width())
                    .arg(layer.height())
                    .arg(canvas.width())
                    .arg(canvas.height());
        if (layer.format() != TabletCanvas::LayerFormat)
            return QStringLiteral("layer %1 has format %2").arg(i).arg(int(layer.format()));
    }
    return QString();
}

#endif // CANVASINVARIANTS_H
