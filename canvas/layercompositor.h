#ifndef LAYERCOMPOSITOR_H
#define LAYERCOMPOSITOR_H

#include "canvas/frameblit.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QRegion>
#include <QRgb>

class MemoryBudget;
class QBrush;
class QPainter;

// Draws the visible layers, bottom first over a background, from a layer
// rectangle onto the view rectangle that shows it, magnified zoom times.
//
// Over a solid background it keeps the visible layers' composite as one
// opaque image at layer resolution and blits it: a repaint copies one image
// where it would blend every layer, and a zoomed view magnifies it. The
// composite is brought up to date only where it is shown and stale. It knows
// what changed in two ways: the canvas tells it of each edit it makes
// (layerChanged), and any other change to a layer shows in the image's
// cacheKey, which makes that layer's whole composite stale. What the
// content covers is composited once; after that only what changed and is
// shown is composited again. Where no visible
// layer holds anything but its blank colour (white at the bottom,
// transparent above), nothing is composited: the blank colour is filled
// straight onto the view.
class LayerCompositor
{
public:
    static constexpr QImage::Format CompositeFormat = QImage::Format_RGB32;

    // The composite is made only where this budget has room for it; without
    // it the layers are drawn straight onto the view.
    void setMemoryBudget(const MemoryBudget *memoryBudget) { budget = memoryBudget; }
    // Always true: what it cannot blit it draws.
    bool paint(QPainter &painter, const QList<QImage> &layers, const QList<qint32> &layerOpacity,
               const QRect &source, const QRect &target, const QBrush &background, int zoom);
    // The same written straight into a frame; false where that cannot be
    // (no composite to show): the caller paints with a painter instead.
    bool paint(const FrameBlit::Frame &frame, const QList<QImage> &layers,
               const QList<qint32> &layerOpacity, const QRect &source, const QRect &target,
               const QBrush &background, int zoom);
    // The bytes of the buffers it keeps between repaints.
    qint64 byteCount() const { return composite.sizeInBytes(); }
    // The layer rectangle where what the layers composite to may have changed
    // since the last call (all the layers cover after a change it cannot
    // place), for what keeps copies of it.
    QRect takeChanges(const QList<QImage> &layers, const QList<qint32> &layerOpacity,
                      QRgb background);

    // The canvas painted layer index under layerRect; keyBefore is the
    // layer's cacheKey() before it did.
    void layerChanged(int index, const QRect &layerRect, qint64 keyBefore, const QImage &layer);
    // Undo or redo changed layer index under layerRect.
    void layerRestored(int index, const QRect &layerRect, const QImage &layer);
    // The layer holds its blank colour only.
    void markBlank(int index, const QImage &layer);
    // True while the layer is known to hold its blank colour only.
    bool isBlank(int index, const QImage &layer) const;
    // The layer grew from the one whose cacheKey() was keyBefore: its new
    // area is blank, the rest as it was.
    void layerGrown(int index, qint64 keyBefore, const QImage &layer);

private:
    // What is known of a layer, valid while its cacheKey is key.
    struct Known
    {
        qint64 key = 0;
        QRect content; // where it may differ from its blank colour
        bool visible = false;
    };

    template<typename Target>
    bool paintComposite(Target &to, const QList<QImage> &layers, const QList<qint32> &layerOpacity,
                        const QRect &source, const QRect &target, const QBrush &background,
                        int zoom);
    void drawLayers(QPainter &painter, const QList<QImage> &layers,
                    const QList<qint32> &layerOpacity, const QRect &source, const QRect &target,
                    const QBrush &background, int zoom) const;
    bool sync(const QList<QImage> &layers, const QList<qint32> &layerOpacity, QRgb background);
    void compose(const QList<QImage> &layers, const QRegion &area, const QRect &edited);
    static bool composesDirectly(const QList<QImage> &layers, const QRect &bounds);
    void composeDirectly(const QList<QImage> &layers, const QRect &part, const QRect &edited);
    void fillPart(const QRect &part, QRgb colour);
    void blendPart(const QImage &layer, const QRect &part, QRgb under);
    // The most pixels compose() writes without a painter.
    static constexpr qint64 DirectArea = 128 * 128;
    void markDirty(const QRect &rect);
    Known &entry(int index);

    QList<Known> known;
    const MemoryBudget *budget = nullptr;
    QImage composite; // CompositeFormat, of the size that covers every layer
    QRect composed;   // composited once; up to date but where dirty
    QRegion dirty;    // changed since composited, within composed
    QRect recent;     // changed too, not yet in dirty: see markDirty()
    QRect content;    // bounds of the visible layers' content
    QRect beyond;     // bounds of that content outside composed: where edits landed there
    QRgb backgroundColour = 0;
    bool stale = true; // the composite is stale everywhere
    // For takeChanges(): what changed since it was last called.
    QRect changedArea;
    bool changedAll = true;
};

#endif // LAYERCOMPOSITOR_H
