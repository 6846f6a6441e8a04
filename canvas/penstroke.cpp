#include "canvas/penstroke.h"

#include "canvas/tabletcanvas.h"
#include "document/picturedocument.h"
#include "history/canvashistory.h"
#include "raster/layergrowth.h"
#include "raster/pagepopulator.h"

#include <QStatusTipEvent>
#include <QTimer>

#include <cmath>

PenStroke::PenStroke(TabletCanvas &canvas, PictureDocument &document,
                     std::function<void(const QList<QSize> &)> grow, Painted painted)
    : canvas(canvas), document(document), grow(std::move(grow)), painted(std::move(painted))
{
    renderer.aboutToChange = [this](const QRect &rect) { this->document.captureBefore(rect); };
    renderer.setBefore(&document.history()->strokeBefore());
}

// The upper half of a cacheKey() numbers the image's data, the lower half
// counts its writes.
static qint64 serialOf(const QImage &image)
{
    return image.cacheKey() >> 32;
}

void PenStroke::readyLayer()
{
    const qint64 serial = serialOf(document.currentLayerImage());
    if (serial == readied)
        return;
    readied = serial;
    PagePopulator::populate(document.currentLayerImage());
}

// Not in the frame itself: the pages are made ready once it is out.
void PenStroke::frameShown()
{
    if (readyQueued || serialOf(document.currentLayerImage()) == readied)
        return;
    readyQueued = true;
    QTimer::singleShot(0, &canvas, [this] {
        readyQueued = false;
        readyLayer();
    });
}

// A stroke on a layer not made ready yet has it made ready while it goes.
void PenStroke::startStroke()
{
    document.beginStroke(QCoreApplication::translate("TabletCanvas", "Stroke"));
    renderer.clear();
    readyLayer();
}

void PenStroke::press(const PointerEvent &event)
{
    startStroke();
    pressed = event;
    moved = false;
}

// A stroke whose layer is no longer the current one (or that another step
// ended) goes on as a new stroke.
QRect PenStroke::paintStep(const PointerEvent &event)
{
    if (document.history()->strokeLayerIndex() != document.currentLayerIndex())
        startStroke();
    canvas.updateBrush(&event);
    cover(bounds(event));
    const int index = document.currentLayerIndex();
    QImage &layer = document.currentLayerImage();
    const qint64 keyBefore = layer.cacheKey();
    const QRect changed = paint(layer, event);
    if (painted)
        painted(index, changed, keyBefore);
    document.strokePainted(index, changed);
    return changed;
}

// A piece reaching beyond the current layer where the view shows it within
// the picture (a single image loaded smaller than the picture) grows the
// layer to cover all of the picture the view shows, so that it lands; a
// layer nobody paints beyond keeps its size. Nothing lands outside the
// picture.
void PenStroke::cover(const QRect &bounds)
{
    const CanvasView shown = canvas.view();
    const QRect visible = shown.deviceToLayer(shown.toDevice(canvas.rect()))
            & QRect(QPoint(0, 0), document.size());
    const QRect needed = bounds & visible;
    const QImage &layer = document.currentLayerImage();
    if (needed.isEmpty() || layer.rect().contains(needed))
        return;
    QList<QSize> sizes = LayerGrowth::sizesOf(document.layers());
    sizes[document.currentLayerIndex()]
            = layer.size().expandedTo(QSize(visible.right() + 1, visible.bottom() + 1));
    grow(sizes);
}

QRect PenStroke::move(const PointerEvent &event)
{
    moved = true;
    return paintStep(event);
}

QRect PenStroke::release(bool paintTap)
{
    QRect changed;
    if (paintTap && !moved && document.history()->strokeInProgress())
        changed = paintStep(pressed);
    moved = true;
    document.endStroke();
    renderer.clear();
    return changed;
}

// The layer point under a view point, finer than a pixel, in the painter's
// coordinates: whole numbers are pixel corners, as for the integer mapping.
QPointF PenStroke::toLayer(const QPointF &view) const
{
    return canvas.view().viewToLayerF(view);
}

static QPoint dabCentre(const QPointF &layerPoint)
{
    return QPoint(int(std::floor(layerPoint.x())), int(std::floor(layerPoint.y())));
}

QRect PenStroke::bounds(const PointerEvent &event) const
{
    switch (canvas.deviceKind) {
    case TabletCanvas::AirbrushDevice: {
        const QPoint centres[3] = {dabCentre(toLayer(canvas.recentPositions[0])),
                                   dabCentre(toLayer(canvas.recentPositions[1])),
                                   dabCentre(toLayer(canvas.recentPositions[2]))};
        return StrokeRenderer::dabBounds(centres, 3);
    }
    case TabletCanvas::PuckDevice:
        return QRect();
    default:
        return StrokeRenderer::segmentBounds(toLayer(canvas.recentPositions[1]),
                                             toLayer(event.posF), canvas.strokePen.widthF());
    }
}

void PenStroke::sendStatusTip(const QString &text)
{
    QStatusTipEvent tip(text);
    QCoreApplication::sendEvent(&canvas, &tip);
}

QRect PenStroke::paint(QImage &layer, const PointerEvent &event)
{
    switch (canvas.deviceKind) {
    case TabletCanvas::AirbrushDevice: { // three dabs at the recent points, whatever the tool
        canvas.fillBrush.setColor(canvas.penColor);
        canvas.fillBrush.setStyle(TabletCanvas::brushPattern(float(event.pressure)));
        const QPoint centres[3] = {dabCentre(toLayer(canvas.recentPositions[0])),
                                   dabCentre(toLayer(canvas.recentPositions[1])),
                                   dabCentre(toLayer(canvas.recentPositions[2]))};
        return renderer.paintDabs(layer, centres, 3, canvas.penColor, canvas.fillBrush.style());
    }
    case TabletCanvas::PuckDevice:
        sendStatusTip(QCoreApplication::translate(
                "TabletCanvas", "This input device is not supported by the example."));
        return QRect();
    case TabletCanvas::StylusDevice:
    case TabletCanvas::EraserDevice: // which strokeTool() makes erase
        break;
    default: // none and unknown kinds
        sendStatusTip(QCoreApplication::translate("TabletCanvas",
                                                  "Unknown tablet device - treating as stylus"));
        break;
    }
    return renderer.paintSegment(layer, toLayer(canvas.recentPositions[1]), toLayer(event.posF),
                                 canvas.strokePen.widthF(), canvas.strokePen.color(),
                                 canvas.strokeTool());
}
