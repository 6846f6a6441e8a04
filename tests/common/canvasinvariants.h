#ifndef CANVASINVARIANTS_H
#define CANVASINVARIANTS_H

#include "canvas/tabletcanvas.h"
#include "raster/layergrowth.h"
#include "raster/memorybudget.h"

#include <QString>

// What must hold for the canvas after any user action: five layers, the
// current layer being the indexed entry, every layer in the layer format and
// covering the canvas (unless the memory budget has no room for that), the
// picture within its budget, an opacity for every layer. Returns what is
// broken, or an empty string.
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
    const MemoryBudget &budget = canvas.memoryBudget();
    if (budget.bytesInUse() > budget.limit())
        return QStringLiteral("%1 bytes in use, beyond the budget of %2")
                .arg(budget.bytesInUse())
                .arg(budget.limit());
    // Room as the growth counts it: the grown layers are made while the old
    // ones still exist.
    QList<QSize> covering;
    for (const QImage &layer : canvas.layers)
        covering.append(layer.size().expandedTo(canvas.size()));
    const qint64 growthBytes
            = LayerGrowth::growthBytes(LayerGrowth::sizesOf(canvas.layers), covering);
    bool fits = true;
    for (const QSize &size : std::as_const(covering))
        fits = fits && LayerGrowth::fitsMaxSide(size);
    const bool roomToCover
            = fits && growthBytes >= 0 && growthBytes <= budget.limit() - budget.bytesInUse();
    for (int i = 0; i < TabletCanvas::LayerCount; ++i) {
        const QImage &layer = canvas.layers[i];
        if (layer.isNull())
            return QStringLiteral("layer %1 is null").arg(i);
        if (roomToCover && (layer.width() < canvas.width() || layer.height() < canvas.height()))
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
