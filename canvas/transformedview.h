#ifndef TRANSFORMEDVIEW_H
#define TRANSFORMEDVIEW_H

#include "canvas/frameblit.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QRegion>

#include <array>

class CanvasView;
class LayerCompositor;
class MemoryBudget;
class QBrush;
class QPainter;

// Shows the layers through a view that is not the plain integer
// magnification: reduced, rotated or mirrored.
//
// For reduced views it keeps halved copies of the layers' composite, each a
// quarter of the one before and every pixel the mean of the 2 x 2 it covers:
// a view reduced 2^k times shows copy k pixel for pixel, area-averaged, and
// as fast as zoom 1 shows the composite. The copies are brought up to date
// only where shown and changed, from the changes the compositor reports.
// Rotated or mirrored views draw the composite (or a copy) through a
// painter's transform, smoothed where the view is not whole layer pixels.
class TransformedView
{
public:
    static constexpr int Levels = 4; // halved 1 to 4 times: down to 1/16

    explicit TransformedView(LayerCompositor &compositor);

    // The copies are made only where this budget has room for them.
    void setMemoryBudget(const MemoryBudget *memoryBudget) { budget = memoryBudget; }

    // Writes the device rectangle straight into a frame where the view is
    // reduced and unturned, its offset on whole copy pixels; false otherwise.
    bool paint(const FrameBlit::Frame &frame, const QRect &device, const CanvasView &view,
               const QList<QImage> &layers, const QList<qint32> &layerOpacity,
               const QBrush &background);
    // Paints the device rectangle with a painter in device coordinates;
    // always true.
    bool paint(QPainter &painter, const QRect &device, const CanvasView &view,
               const QList<QImage> &layers, const QList<qint32> &layerOpacity,
               const QBrush &background);

    // The bytes of the copies it keeps between repaints.
    qint64 byteCount() const;
    // Drops the copies, for a view that no longer needs them.
    void release();
    bool holdsCopies() const { return !picture.isEmpty() || !scratch.isNull(); }

private:
    // The copy halved level times (1 to Levels) of the picture, up to date
    // under area (in its pixels); null where it cannot be had.
    const QImage *level(int index, const QRect &area, const QList<QImage> &layers,
                        const QList<qint32> &layerOpacity, const QBrush &background);
    bool refresh(const QList<QImage> &layers, const QList<qint32> &layerOpacity,
                 const QBrush &background);
    bool bringUp(int index, const QRegion &area, const QList<QImage> &layers,
                 const QList<qint32> &layerOpacity, const QBrush &background);
    // The composite's pixels under a layer rectangle, opaque, into scratch;
    // null where the budget has no room for it.
    const QImage *fetch(const QRect &layerRect, const QList<QImage> &layers,
                        const QList<qint32> &layerOpacity, const QBrush &background);

    LayerCompositor &compositor;
    const MemoryBudget *budget = nullptr;
    QSize picture;                         // what the copies were made for
    std::array<QImage, Levels + 1> levels; // index 0 unused: the composite itself
    std::array<QRegion, Levels + 1> stale; // per copy, in its pixels
    QImage scratch;
};

#endif // TRANSFORMEDVIEW_H
