#include "stroke/penstroke.h"

#include "canvas/tabletcanvas.h"
#include "history/canvashistory.h"
#include "raster/layergrowth.h"
#include "raster/pagepopulator.h"

#include <QStatusTipEvent>
#include <QTimer>

#include <climits>
#include <cmath>

PenStroke::PenStroke(TabletCanvas &canvas, CanvasHistory &history,
                     std::function<void(const QList<QSize> &)> grow, Painted painted)
    : canvas(canvas), history(history), grow(std::move(grow)), painted(std::move(painted))
{
    renderer.aboutToChange = [this](const QRect &rect) { this->history.captureBefore(rect); };
    renderer.setBefore(&history.strokeBefore());
}

// The upper half of a cacheKey() numbers the image's data, the lower half
// counts its writes.
static qint64 serialOf(const QImage &image)
{
    return image.cacheKey() >> 32;
}

void PenStroke::readyLayer()
{
    const qint64 serial = serialOf(*canvas.currentLayer);
    if (serial == readied)
        return;
    readied = serial;
    PagePopulator::populate(*canvas.currentLayer);
}

// Not in the frame itself: the pages are made ready once it is out.
void PenStroke::frameShown()
{
    if (readyQueued || serialOf(*canvas.currentLayer) == readied)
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
    history.beginStroke(canvas.currentLayerIndex,
                        QCoreApplication::translate("TabletCanvas", "Stroke"));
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
    if (history.strokeLayerIndex() != canvas.currentLayerIndex)
        startStroke();
    canvas.updateBrush(&event);
    cover(bounds(event));
    const int index = canvas.currentLayerIndex;
    const qint64 keyBefore = canvas.currentLayer->cacheKey();
    const QRect changed = paint(*canvas.currentLayer, event);
    if (painted)
        painted(index, changed, keyBefore);
    return changed;
}

// A piece reaching beyond the current layer where the view shows (a loaded
// picture smaller than the window, or the view panned past the layer's end)
// grows the layer to cover all the view shows, so that it lands; a layer
// nobody paints beyond keeps its size.
void PenStroke::cover(const QRect &bounds)
{
    const CanvasView shown = canvas.view();
    const QRect visible = shown.deviceToLayer(shown.toDevice(canvas.rect()));
    const QRect needed = bounds & visible & QRect(0, 0, INT_MAX, INT_MAX);
    const QImage &layer = *canvas.currentLayer;
    if (needed.isEmpty() || layer.rect().contains(needed))
        return;
    // A reduced or turned view may show far more than a screen's worth of
    // layer pixels: there the layer grows only as far as the piece reaches.
    const QRect reach = shown.isPlain() ? visible : needed;
    QList<QSize> sizes = LayerGrowth::sizesOf(canvas.layers);
    sizes[canvas.currentLayerIndex]
            = layer.size().expandedTo(QSize(reach.right() + 1, reach.bottom() + 1));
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
    if (paintTap && !moved && history.strokeInProgress())
        changed = paintStep(pressed);
    moved = true;
    history.endStroke();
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
