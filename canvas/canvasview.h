#ifndef CANVASVIEW_H
#define CANVASVIEW_H

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QTransform>

// How the canvas shows its layers: view points (the widget's own, logical
// pixels) become device pixels through the device pixel ratio, and device
// pixels become layer pixels through the zoom factor and the pan offset. At
// zoom 1 one layer pixel is one device pixel, so a HiDPI screen shows the
// layers as sharp as it can; the integer mapping x / zoom + offset holds in
// device pixels.
//
// Beyond that plain view, the picture can be shown reduced (one device pixel
// for reduction x reduction layer pixels), and turned: mirrored left to right
// and then rotated clockwise about the view's centre. The pan offset stays the
// layer point that the view's top-left corner would show unturned, so turning
// keeps the point at the centre where it is. Every mapping saturates: any
// point, however far outside the view, maps to a layer point within reach of
// int arithmetic.
class CanvasView
{
public:
    CanvasView(int zoom, const QPoint &offset, qreal devicePixelRatio = 1);
    // A reduced or turned view of a view deviceView device pixels large;
    // zoom and reduction are not both above 1, rotation is in degrees.
    CanvasView(int zoom, int reduction, int rotation, bool mirrored, const QPoint &offset,
               qreal devicePixelRatio, const QSize &deviceView);

    int zoom() const { return z; }
    int reduction() const { return r; }
    int rotation() const { return turn; }
    bool mirrored() const { return mirror; }
    QPoint offset() const { return pan; }
    qreal devicePixelRatio() const { return ratio; }
    // Device pixels per layer pixel.
    qreal scale() const { return qreal(z) / r; }
    // Whole layer pixels magnified whole, unturned: the integer mapping.
    bool isPlain() const { return r == 1 && !isTurned(); }
    bool isTurned() const { return turn != 0 || mirror; }

    // The device pixel nearest to a view point.
    QPoint toDevice(const QPointF &view) const;
    // The device pixels that cover a view rectangle, and the view rectangle
    // that covers device pixels.
    QRect toDevice(const QRect &view) const;
    QRect toView(const QRect &device) const;

    // The layer pixel under a view point; in the plain view division
    // truncates toward zero.
    QPoint viewToLayer(const QPointF &view) const;
    QPoint deviceToLayer(const QPoint &device) const;
    // The layer point under a view point, finer than a pixel: whole numbers
    // are pixel corners.
    QPointF viewToLayerF(const QPointF &view) const;
    // The layer pixels that the device rectangle shows any part of.
    QRect deviceToLayer(const QRect &device) const;
    // Layer coordinates to device coordinates, as a painter's transform.
    QTransform layerToDeviceTransform() const;
    // The device and the view pixels that show a layer rectangle.
    QRect layerToDevice(const QRect &layer) const;
    QRect layerToView(const QRect &layer) const;

    // How many layer pixels the view shows across and down, unturned.
    QSize layerExtent(const QSize &deviceView) const;
    // The offset held to the range that keeps part of a picture of the given
    // size in a view of the given device size: at most KeptInView layer
    // pixels of it (all of a smaller picture or view) stay on screen.
    static QPoint clampOffset(const QPoint &offset, int zoom, const QSize &deviceView,
                              const QSize &picture);
    // The same for this view, reduced or turned as it is: a turned view
    // keeps the picture within reach of its centre.
    QPoint clampedOffset(const QPoint &offset, const QSize &picture) const;
    // The offset after a pan by a device-pixel movement that started at
    // startOffset: the picture moves with the pointer.
    QPoint offsetAfterDrag(const QPoint &startOffset, const QPoint &deviceMovement) const;
    // The offset that keeps the layer pixel under a device point in place
    // when the zoom changes to newZoom (and the reduction to newReduction).
    QPoint offsetForZoom(int newZoom, const QPoint &device) const;
    QPoint offsetForZoom(int newZoom, int newReduction, const QPoint &device) const;

    static constexpr int KeptInView = 64;
    // Device coordinates are held within this far of the view: beyond it a
    // point maps as the nearest point within.
    static constexpr int DeviceReach = 1 << 24;

private:
    // Device point to the device point the view shows there unturned.
    QPointF unturn(const QPointF &device) const;

    int z;
    int r = 1;
    int turn = 0;
    bool mirror = false;
    QPoint pan;
    qreal ratio;
    QPointF centre; // the view's centre, in device pixels
};

#endif // CANVASVIEW_H
