/*
 * Converts points and rectangles between view, device and layer pixels, and works out pan offsets
 * for dragging, zooming and clamping. View input is first scaled to whole device pixels, then
 * divided by the zoom and shifted by the pan; rectangles going back take the reverse path. Methods
 * that return an offset leave the object unchanged, so the caller builds a new view from the
 * result.
 */
#include "canvas/canvasview.h"

#include <QtMath>

#include <cmath>
#include <limits>

CanvasView::CanvasView(int zoom, const QPoint &offset, qreal devicePixelRatio)
    : z(zoom > 0 ? zoom : 1), pan(offset), ratio(devicePixelRatio > 0 ? devicePixelRatio : 1)
{ }

// Clamped to the int range: view points far outside the widget still map.
static int toInt(qreal value)
{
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
    // Grows outward to whole pixels: at ratio 1.5, x 1 with width 1 spans 1.5 to 3 and becomes 1
    // to 3.
    return QRectF(QPointF(view.topLeft()) * ratio, QSizeF(view.size()) * ratio).toAlignedRect();
}

QRect CanvasView::toView(const QRect &device) const
{
    if (ratio == 1)
        return device;
    return QRectF(QPointF(device.topLeft()) / ratio, QSizeF(device.size()) / ratio).toAlignedRect();
}

QPoint CanvasView::viewToLayer(const QPointF &view) const
{
    return deviceToLayer(toDevice(view));
}

QPoint CanvasView::deviceToLayer(const QPoint &device) const
{
    // Truncation makes device -3 to 3 all map to the pan offset at zoom 4.
    return QPoint(device.x() / z, device.y() / z) + pan;
}

// Each layer pixel covers z x z device pixels.
QRect CanvasView::layerToDevice(const QRect &layer) const
{
    return QRect((layer.topLeft() - pan) * z, layer.size() * z);
}

QRect CanvasView::layerToView(const QRect &layer) const
{
    return toView(layerToDevice(layer));
}

QSize CanvasView::layerExtent(const QSize &deviceView) const
{
    // Rounds up to count a partly shown layer pixel: 10 device pixels at zoom 4 give 3.
    return QSize((deviceView.width() + z - 1) / z, (deviceView.height() + z - 1) / z);
}

static int clampAxis(int offset, int viewExtent, int pictureExtent)
{
    const int kept
            = qMin(CanvasView::KeptInView, qMin(qMax(viewExtent, 1), qMax(pictureExtent, 1)));
    // View 100 and picture 1000 keep 64, so the offset runs from -36 to 936. As kept exceeds
    // neither extent, the bounds never cross.
    return qBound(kept - qMax(viewExtent, 1), offset, qMax(pictureExtent, 1) - kept);
}

QPoint CanvasView::clampOffset(const QPoint &offset, int zoom, const QSize &deviceView,
                               const QSize &picture)
{
    const QSize extent = CanvasView(zoom, offset).layerExtent(deviceView);
    return QPoint(clampAxis(offset.x(), extent.width(), picture.width()),
                  clampAxis(offset.y(), extent.height(), picture.height()));
}

QPoint CanvasView::offsetAfterDrag(const QPoint &startOffset, const QPoint &deviceMovement) const
{
    // Expects the whole movement since startOffset; summing small steps would lose each one's
    // remainder.
    return startOffset - QPoint(deviceMovement.x() / z, deviceMovement.y() / z);
}

QPoint CanvasView::offsetForZoom(int newZoom, const QPoint &device) const
{
    const int next = newZoom > 0 ? newZoom : 1;
    // From zoom 2 to 4 with pan 10, device 100 shows layer 60, so the offset becomes 60 - 25 = 35.
    // The result is not clamped.
    return deviceToLayer(device) - QPoint(device.x() / next, device.y() / next);
}
