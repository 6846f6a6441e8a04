#ifndef CANVASVIEW_H
#define CANVASVIEW_H

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

// How the canvas shows its layers: view points (the widget's own, logical
// pixels) become device pixels through the device pixel ratio, and device
// pixels become layer pixels through the zoom factor and the pan offset. At
// zoom 1 one layer pixel is one device pixel, so a HiDPI screen shows the
// layers as sharp as it can; the integer mapping x / zoom + offset holds in
// device pixels.
class CanvasView
{
public:
    CanvasView(int zoom, const QPoint &offset, qreal devicePixelRatio = 1);

    int zoom() const { return z; }
    QPoint offset() const { return pan; }
    qreal devicePixelRatio() const { return ratio; }

    // The device pixel nearest to a view point.
    QPoint toDevice(const QPointF &view) const;
    // The device pixels that cover a view rectangle, and the view rectangle
    // that covers device pixels.
    QRect toDevice(const QRect &view) const;
    QRect toView(const QRect &device) const;

    // The layer pixel under a view point; division truncates toward zero.
    QPoint viewToLayer(const QPointF &view) const;
    QPoint deviceToLayer(const QPoint &device) const;
    // The device and the view pixels that show a layer rectangle.
    QRect layerToDevice(const QRect &layer) const;
    QRect layerToView(const QRect &layer) const;

    // How many layer pixels the view shows across and down.
    QSize layerExtent(const QSize &deviceView) const;
    // The offset held to the range that keeps part of a picture of the given
    // size in a view of the given device size: at most KeptInView layer
    // pixels of it (all of a smaller picture or view) stay on screen.
    static QPoint clampOffset(const QPoint &offset, int zoom, const QSize &deviceView,
                              const QSize &picture);
    // The offset after a pan by a device-pixel movement that started at
    // startOffset: the picture moves with the pointer.
    QPoint offsetAfterDrag(const QPoint &startOffset, const QPoint &deviceMovement) const;
    // The offset that keeps the layer pixel under a device point in place
    // when the zoom changes to newZoom.
    QPoint offsetForZoom(int newZoom, const QPoint &device) const;

    static constexpr int KeptInView = 64;

private:
    int z;
    QPoint pan;
    qreal ratio;
};

#endif // CANVASVIEW_H
