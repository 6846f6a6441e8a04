#ifndef LAYERGROWTH_H
#define LAYERGROWTH_H

#include "raster/rasterconstants.h"
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

class MemoryBudget;

// Growing layers within the memory budget, all of them or none: the grown
// images are made first, and only once every one exists do they replace the
// layers. A layer keeps its pixels at the same coordinates; its new area is
// white for the bottom layer and transparent above.
class LayerGrowth
{
public:
    // The most pixels a layer has across or down: libpng writes no more, so
    // a larger layer could not be saved as PNG.
    static constexpr int MaxSide = Raster::MaxSide;
    static bool fitsMaxSide(const QSize &size)
    {
        return size.width() <= MaxSide && size.height() <= MaxSide;
    }
    static QString maxSideReason(const QSize &size);

    // The bytes layers of these sizes hold, with the stroke mask that the
    // largest of them needs (a display buffer of a layer's size).
    static qint64 pictureBytes(const QList<QSize> &sizes);
    static QList<QSize> sizesOf(const QList<QImage> &layers);

    // The bytes growing layers of the current sizes to the grown ones asks
    // the budget for: every grown image is made while the old ones still
    // exist, and the stroke mask grows with the largest. Negative where the
    // sizes are beyond any image's.
    static qint64 growthBytes(const QList<QSize> &current, const QList<QSize> &grown);

    // Grows each layer to cover its entry in sizes. False when the budget
    // refuses it or memory runs out, with the reason in *reason: then every
    // layer is exactly as it was. A layer whose entry in blank is true holds
    // its blank colour only, and is not copied.
    static bool grow(QList<QImage> &layers, const QList<QSize> &sizes, const MemoryBudget &budget,
                     QString *reason, const QList<bool> &blank = {});

    // Blank layers of one size, or none (an empty list) when the budget or
    // the memory does not allow them, with the reason in *reason.
    static QList<QImage> blankLayers(int count, const QSize &size, const MemoryBudget &budget,
                                     qint64 bytesFreed, QString *reason);
};

#endif // LAYERGROWTH_H
