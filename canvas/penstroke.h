#ifndef PENSTROKE_H
#define PENSTROKE_H

#include "brush/layerpaintsurface.h"
#include "pen/pointerevent.h"
#include "stroke/strokerenderer.h"

#include <QCoreApplication>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QSize>

#include <functional>

class PictureDocument;
class QImage;
class TabletCanvas;

// The canvas's strokes, press to release: each move paints one piece of the
// stroke's coat into the document's current layer, by device kind (stylus
// segments, airbrush dabs, a notice for kinds that do not draw), from the
// positions as the device reported them, and only inside the picture; the
// document's history keeps the pre-stroke tiles the coat is composed over and
// records the stroke as one step. A press released
// without a move paints one round dab of the pen's width. While the canvas
// has a library brush, the stylus's strokes are that brush's, painted by
// libmypaint onto the same layer through the same steps.
class PenStroke
{
public:
    // Told that a layer changed under a rectangle: its index, the rectangle
    // and the layer's cacheKey() before.
    using Painted = std::function<void(int, const QRect &, qint64)>;

    // grow(sizes) grows the layers to those sizes, within the memory budget.
    PenStroke(TabletCanvas &canvas, PictureDocument &document,
              std::function<void(const QList<QSize> &)> grow, Painted painted);

    void press(const PointerEvent &event);
    // A move with the pen down: the layer rectangle it changed.
    QRect move(const PointerEvent &event);
    // The release: the tap's dab where the pen did not move (unless
    // paintTap is false), then the step. The layer rectangle it changed.
    QRect release(bool paintTap);

    // A frame of the canvas is out: the current layer's pages are made
    // ready in the background soon after, once per layer image, so that
    // strokes do not wait for the system to map them page by page.
    void frameShown();

    // One piece for event into layer, the recent positions being the
    // canvas's; returns the layer rectangle it changed.
    QRect paint(QImage &layer, const PointerEvent &event);
    // The layer rectangle paint() may change for event.
    QRect bounds(const PointerEvent &event) const;

private:
    QPointF toLayer(const QPointF &view) const;
    QRect paintStep(const PointerEvent &event);
    void cover(const QRect &bounds);
    void startStroke(const PointerEvent &at);
    void sendStatusTip(const QString &text);
    void readyLayer();
    bool paintsLibraryBrush() const;
    void prepareLibraryBrush();
    QRect strokeLibraryBrush(QImage &layer, const PointerEvent &event);

    TabletCanvas &canvas;
    PictureDocument &document;
    std::function<void(const QList<QSize> &)> grow;
    Painted painted;
    StrokeRenderer renderer;
    LayerPaintSurface librarySurface;
    qint64 lastTime = 0; // of the library brush's last event
    PointerEvent pressed;
    bool moved = false;
    qint64 readied = 0; // the serial number of the layer image last made ready
    bool readyQueued = false;
};

#endif // PENSTROKE_H
