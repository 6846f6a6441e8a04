/*
 * Converts between view points, device pixels and layer pixels for one zoom, reduction, rotation,
 * mirroring and offset. A view point is multiplied by the pixel ratio, turned back about the
 * view's centre by unturn(), divided by the scale and moved by the offset;
 * layerToDeviceTransform() runs the same steps the other way. Plain views use whole-number
 * arithmetic, the others floating point with a final rounding. The clamping, drag and zoom methods
 * return a new offset and leave the view as it is.
 */
#include "canvas/canvasview.h"

#include <QtMath>

#include <cmath>
#include <limits>

namespace {

// Layer coordinates are held within this reach: far beyond any picture, and
// far enough from the int range that sums and differences of two stay in it.
constexpr qint64 LayerReach = qint64(1) << 30;

// Takes 64-bit values so that callers can multiply and add first and narrow to int last.
int saturated(qint64 value)
{
    return int(qBound(-LayerReach, value, LayerReach));
}

int saturated(qreal value)
{
    // Only NaN differs from itself. Converting it, or a value beyond int, would be undefined, so
    // both are dealt with before the cast. The cast drops the fraction, so callers floor or round
    // first.
    if (!(value == value)) // not a number
        return 0;
    return int(qBound(qreal(-LayerReach), value, qreal(LayerReach)));
}

qint64 heldDevice(qint64 value)
{
    return qBound(-qint64(CanvasView::DeviceReach), value, qint64(CanvasView::DeviceReach));
}

QPointF heldDevice(const QPointF &device)
{
    const qreal reach = CanvasView::DeviceReach;
    const auto held = [reach](qreal v) { return v == v ? qBound(-reach, v, reach) : 0.0; };
    return QPointF(held(device.x()), held(device.y()));
}

// Cosine and sine of a whole number of degrees, exact at quarter turns.
void turnOf(int degrees, qreal *cosine, qreal *sine)
{
    // The remainder of a negative number is negative in C++, so 360 is added: -90 becomes 270.
    // Quarter turns are spelled out because std::cos of 90 degrees is not quite 0, and that trace
    // could push a floor() into the neighbouring pixel.
    switch (((degrees % 360) + 360) % 360) {
    case 0:
        *cosine = 1;
        *sine = 0;
        return;
    case 90:
        *cosine = 0;
        *sine = 1;
        return;
    case 180:
        *cosine = -1;
        *sine = 0;
        return;
    case 270:
        *cosine = 0;
        *sine = -1;
        return;
    default:
        *cosine = std::cos(qDegreesToRadians(qreal(degrees)));
        *sine = std::sin(qDegreesToRadians(qreal(degrees)));
    }
}

int clampAxis(int offset, int viewExtent, int pictureExtent)
{
    const int kept
            = qMin(CanvasView::KeptInView, qMin(qMax(viewExtent, 1), qMax(pictureExtent, 1)));
    // At least kept layer pixels of the picture stay in view at either limit. With a view of 100,
    // a picture of 50 and kept at 16, the offset runs from -84, the picture's first 16 pixels at
    // the far edge, to 34, its last 16 at the near one. As kept exceeds neither extent, the lower
    // limit is never above the upper.
    return qBound(kept - qMax(viewExtent, 1), offset, qMax(pictureExtent, 1) - kept);
}

// A multiple of step, the nearest one not below low where there is one.
int snappedAxis(int value, int step, int low)
{
    if (step <= 1)
        return value;
    // std::floor also goes down for negative values, where integer division would go up: -5 with
    // step 4 gives -8. With low at -6 that is too far, and one step up gives -4.
    int snapped = int(std::floor(qreal(value) / step)) * step;
    if (snapped < low)
        snapped += step;
    return snapped;
}

} // namespace

// A zoom or ratio that is not positive becomes 1, so the divisions by them are always defined.
CanvasView::CanvasView(int zoom, const QPoint &offset, qreal devicePixelRatio)
    : z(zoom > 0 ? zoom : 1), pan(offset), ratio(devicePixelRatio > 0 ? devicePixelRatio : 1)
{ }

// Reduction counts only while the zoom is at most 1, so the two never act together. The rotation
// is brought into 0 to 359. The centre may fall on half a pixel, and clampedOffset() doubles it to
// get the view's size back.
CanvasView::CanvasView(int zoom, int reduction, int rotation, bool mirrored, const QPoint &offset,
                       qreal devicePixelRatio, const QSize &deviceView)
    : z(zoom > 0 ? zoom : 1),
      r(reduction > 1 && zoom <= 1 ? reduction : 1),
      turn(((rotation % 360) + 360) % 360),
      mirror(mirrored),
      pan(offset),
      ratio(devicePixelRatio > 0 ? devicePixelRatio : 1),
      centre(QPointF(deviceView.width(), deviceView.height()) / 2)
{ }

// Clamped to the int range: view points far outside the widget still map.
static int toInt(qreal value)
{
    if (!(value == value))
        return 0;
    return int(qBound(qreal(std::numeric_limits<int>::min()), value,
                      qreal(std::numeric_limits<int>::max())));
}

// Rounded as QPointF::toPoint() rounds, so that at a ratio of 1 a position
// finer than a pixel maps as the view pixel it was rounded to does.
QPoint CanvasView::toDevice(const QPointF &view) const
{
    return QPoint(toInt(std::round(view.x() * ratio)), toInt(std::round(view.y() * ratio)));
}

QRect CanvasView::toDevice(const QRect &view) const
{
    if (ratio == 1)
        return view;
    // Grows outwards to whole pixels so that no partly covered one is lost: at a ratio of 1.5, x 1
    // with width 1 spans 1.5 to 3 and becomes x 1 with width 2. Going through toView() and back
    // can therefore enlarge a rectangle.
    return QRectF(QPointF(view.topLeft()) * ratio, QSizeF(view.size()) * ratio).toAlignedRect();
}

QRect CanvasView::toView(const QRect &device) const
{
    if (ratio == 1)
        return device;
    return QRectF(QPointF(device.topLeft()) / ratio, QSizeF(device.size()) / ratio).toAlignedRect();
}

QPointF CanvasView::unturn(const QPointF &device) const
{
    if (!isTurned())
        return device;
    qreal c, s;
    turnOf(turn, &c, &s);
    const QPointF v = device - centre;
    // Turns backwards, then mirrors, the reverse of the order in layerToDeviceTransform(). With
    // the centre at (50, 50) and a turn of 90, device point (50, 80) comes out at (80, 50), or at
    // (20, 50) if mirrored.
    const qreal x = v.x() * c + v.y() * s;
    const qreal y = -v.x() * s + v.y() * c;
    return centre + QPointF(mirror ? -x : x, y);
}

QPoint CanvasView::viewToLayer(const QPointF &view) const
{
    return deviceToLayer(toDevice(view));
}

QPoint CanvasView::deviceToLayer(const QPoint &device) const
{
    const qint64 x = heldDevice(device.x());
    const qint64 y = heldDevice(device.y());
    // At zoom 4 and offset 10, device pixel 7 gives 7 / 4 + 10 = 11.
    if (isPlain())
        return QPoint(saturated(x / z + pan.x()), saturated(y / z + pan.y()));
    // A device pixel stands for a block of r x r layer pixels, and this is the block's top left
    // one: at reduction 4 and offset 8, device pixel 3 gives 20.
    if (!isTurned())
        return QPoint(saturated(x * r + pan.x()), saturated(y * r + pan.y()));
    // The layer pixel under the device pixel's centre.
    const QPointF u = unturn(QPointF(x + 0.5, y + 0.5)) / scale() + QPointF(pan);
    return QPoint(saturated(std::floor(u.x())), saturated(std::floor(u.y())));
}

QPointF CanvasView::viewToLayerF(const QPointF &view) const
{
    // Not rounded to a device pixel as viewToLayer() does, so the fraction survives: at ratio 1,
    // zoom 4 and offset 10, a view x of 7 gives 11.75.
    const QPointF device = heldDevice(view * ratio);
    if (isPlain())
        return device / z + QPointF(pan);
    return unturn(device) / scale() + QPointF(pan);
}

QRect CanvasView::deviceToLayer(const QRect &device) const
{
    if (device.isEmpty())
        return QRect();
    // The bottom right pixel maps to its block's first layer pixel, so r - 1 is added to reach the
    // last: at reduction 4 and offset 0, device columns 0 to 2 cover layer columns 0 to 11.
    if (isPlain() || !isTurned())
        return QRect(deviceToLayer(device.topLeft()),
                     deviceToLayer(device.bottomRight()) + QPoint(r - 1, r - 1));
    // A turned rectangle's extremes lie at its corners, so these four suffice. QRect's right() and
    // bottom() name the last pixel inside, and 1 is added to get the outer edge.
    const QPointF held[] = {heldDevice(QPointF(device.topLeft())),
                            heldDevice(QPointF(device.right() + 1, device.top())),
                            heldDevice(QPointF(device.left(), device.bottom() + 1)),
                            heldDevice(QPointF(device.right() + 1, device.bottom() + 1))};
    qreal left = std::numeric_limits<qreal>::max(), top = left;
    qreal right = std::numeric_limits<qreal>::lowest(), bottom = right;
    for (const QPointF &corner : held) {
        const QPointF u = unturn(corner) / scale() + QPointF(pan);
        left = qMin(left, u.x());
        right = qMax(right, u.x());
        top = qMin(top, u.y());
        bottom = qMax(bottom, u.y());
    }
    // Edges become the pixels they touch: 2.3 to 5.2 gives columns 2 to 5, while a right edge of
    // exactly 5 ends at column 4.
    return QRect(QPoint(saturated(std::floor(left)), saturated(std::floor(top))),
                 QPoint(saturated(std::ceil(right)) - 1, saturated(std::ceil(bottom)) - 1));
}

QTransform CanvasView::layerToDeviceTransform() const
{
    // Qt applies the left factor of a product first: offset, scale, then mirroring and turning
    // about the centre.
    QTransform transform = QTransform::fromTranslate(-pan.x(), -pan.y())
            * QTransform::fromScale(scale(), scale());
    if (isTurned()) {
        transform *= QTransform::fromTranslate(-centre.x(), -centre.y());
        if (mirror)
            transform *= QTransform::fromScale(-1, 1);
        qreal c, s;
        turnOf(turn, &c, &s);
        transform *= QTransform(c, s, -s, c, 0, 0);
        transform *= QTransform::fromTranslate(centre.x(), centre.y());
    }
    return transform;
}

// Each layer pixel covers z x z device pixels.
QRect CanvasView::layerToDevice(const QRect &layer) const
{
    if (isPlain()) {
        // Widened to 64 bits before subtracting, since a far layer position times the zoom can
        // exceed int. Layer column 12 at offset 10 and zoom 4 starts at device column 8.
        const auto at = [this](int v, int offset) { return saturated((qint64(v) - offset) * z); };
        return QRect(
                QPoint(at(layer.left(), pan.x()), at(layer.top(), pan.y())),
                QSize(saturated(qint64(layer.width()) * z), saturated(qint64(layer.height()) * z)));
    }
    if (layer.isEmpty())
        return QRect();
    const QRectF shown = layerToDeviceTransform().mapRect(QRectF(layer));
    // Limited before toAlignedRect(), which converts to int.
    const qreal reach = LayerReach;
    const QRectF held(
            QPointF(qBound(-reach, shown.left(), reach), qBound(-reach, shown.top(), reach)),
            QPointF(qBound(-reach, shown.right(), reach), qBound(-reach, shown.bottom(), reach)));
    return held.toAlignedRect();
}

QRect CanvasView::layerToView(const QRect &layer) const
{
    return toView(layerToDevice(layer));
}

QSize CanvasView::layerExtent(const QSize &deviceView) const
{
    if (r > 1)
        return QSize(saturated(qint64(deviceView.width()) * r),
                     saturated(qint64(deviceView.height()) * r));
    // Rounded up so that a partly shown layer pixel counts: 101 device pixels at zoom 4 show 26.
    return QSize((deviceView.width() + z - 1) / z, (deviceView.height() + z - 1) / z);
}

QPoint CanvasView::clampOffset(const QPoint &offset, int zoom, const QSize &deviceView,
                               const QSize &picture)
{
    // The extent does not depend on the offset; this temporary view only supplies the zoom,
    // without reduction or turn.
    const QSize extent = CanvasView(zoom, offset).layerExtent(deviceView);
    return QPoint(clampAxis(offset.x(), extent.width(), picture.width()),
                  clampAxis(offset.y(), extent.height(), picture.height()));
}

QPoint CanvasView::clampedOffset(const QPoint &offset, const QSize &picture) const
{
    const QSize deviceView(qRound(centre.x() * 2), qRound(centre.y() * 2));
    if (turn == 0) {
        // Mirrored about its centre, the view shows the same layer pixels.
        const QSize extent = layerExtent(deviceView);
        const QPoint held(clampAxis(offset.x(), extent.width(), picture.width()),
                          clampAxis(offset.y(), extent.height(), picture.height()));
        if (r == 1)
            return held;
        // Reduced, the view shows whole blocks of reduction x reduction pixels.
        const int keptX = qMin(KeptInView, qMin(qMax(extent.width(), 1), qMax(picture.width(), 1)));
        const int keptY
                = qMin(KeptInView, qMin(qMax(extent.height(), 1), qMax(picture.height(), 1)));
        // The last argument is clampAxis()'s own lower limit again, so rounding down to a block
        // border cannot undo the clamping on that side.
        return QPoint(snappedAxis(held.x(), r, keptX - qMax(extent.width(), 1)),
                      snappedAxis(held.y(), r, keptY - qMax(extent.height(), 1)));
    }
    // Turned: the layer point at the view's centre stays within reach of the
    // picture, so that some of it lies inside the circle the view holds.
    const qreal inner = qMin(centre.x(), centre.y()) / scale();
    const qreal kept
            = qMin(qreal(KeptInView),
                   qMin(inner, qreal(qMin(qMax(picture.width(), 1), qMax(picture.height(), 1)))));
    // The centre may leave the picture by margin on both axes at once, which is margin times the
    // root of 2 along the diagonal. With inner 200 and kept 16, margin is about 130, and the
    // farthest distance is 184, still 16 inside the circle.
    const qreal margin = qMax(qreal(0), (inner - kept) / std::sqrt(qreal(2)));
    const QPointF toCentre = centre / scale();
    // Turning and mirroring leave the centre where it is, so this point can be limited without
    // regard to the angle.
    const QPointF at = QPointF(offset) + toCentre;
    const QPointF held(qBound(-margin, at.x(), qMax(picture.width(), 1) + margin),
                       qBound(-margin, at.y(), qMax(picture.height(), 1) + margin));
    const QPointF result = held - toCentre;
    return QPoint(saturated(std::round(result.x())), saturated(std::round(result.y())));
}

QPoint CanvasView::offsetAfterDrag(const QPoint &startOffset, const QPoint &deviceMovement) const
{
    // The picture follows the pointer, so the offset moves against it. The movement is the whole
    // drag from startOffset, so fractions dropped by the division do not pile up: 7 pixels at zoom
    // 4 move by 1, and 8 by 2.
    if (isPlain())
        return startOffset - QPoint(deviceMovement.x() / z, deviceMovement.y() / z);
    // unturn() maps points, so the movement is set out from the centre and the centre taken off
    // again. With a turn of 90 and scale 1, dragging 30 down lowers the x offset by 30.
    const QPointF moved = (unturn(centre + heldDevice(QPointF(deviceMovement))) - centre) / scale();
    return QPoint(saturated(startOffset.x() - std::round(moved.x())),
                  saturated(startOffset.y() - std::round(moved.y())));
}

QPoint CanvasView::offsetForZoom(int newZoom, const QPoint &device) const
{
    return offsetForZoom(newZoom, 1, device);
}

QPoint CanvasView::offsetForZoom(int newZoom, int newReduction, const QPoint &device) const
{
    const int next = newZoom > 0 ? newZoom : 1;
    // The same rule as in the constructor, so the offset fits the view later built from these
    // values.
    const int nextReduction = newReduction > 1 && next == 1 ? newReduction : 1;
    if (isPlain() && nextReduction == 1) {
        const QPoint held(int(heldDevice(device.x())), int(heldDevice(device.y())));
        // The layer pixel under device stays under it: at zoom 2 and offset 10, device 40 shows
        // layer 30. For zoom 4 the offset becomes 30 - 10 = 20, and 40 / 4 + 20 is 30 again.
        const QPoint layer = deviceToLayer(held);
        return QPoint(saturated(qint64(layer.x()) - held.x() / next),
                      saturated(qint64(layer.y()) - held.y() / next));
    }
    const QPointF held = heldDevice(QPointF(device));
    const QPointF layer = unturn(held) / scale() + QPointF(pan);
    // The mapping of viewToLayerF() solved for the offset at the new scale, with turn, mirroring
    // and centre unchanged. Rounding to a whole offset can shift the held point by up to half a
    // layer pixel on each axis.
    const QPointF result = layer - unturn(held) * nextReduction / next;
    return QPoint(saturated(std::round(result.x())), saturated(std::round(result.y())));
}
