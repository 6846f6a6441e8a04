#include "canvas/penstroke.h"

#include "brush/librarybrush.h"
#include "canvas/tabletcanvas.h"
#include "document/picturedocument.h"
#include "history/canvashistory.h"
#include "raster/layergrowth.h"
#include "raster/memorybudget.h"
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
    librarySurface.aboutToChange
            = [this](const QRect &rect) { this->document.captureBefore(rect); };
    document.memoryBudget().addHolder([this] { return librarySurface.byteCount(); });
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
// A library brush starts afresh, placed where the stroke starts.
void PenStroke::startStroke(const PointerEvent &at)
{
    document.beginStroke(QCoreApplication::translate("TabletCanvas", "Stroke"));
    renderer.clear();
    librarySurface.clear();
    readyLayer();
    if (paintsLibraryBrush()) {
        prepareLibraryBrush();
        canvas.libraryBrush->beginStroke();
        strokeLibraryBrush(document.currentLayerImage(), at);
    }
}

void PenStroke::press(const PointerEvent &event)
{
    pressed = event;
    moved = false;
    startStroke(event);
}

// A stroke whose layer is no longer the current one (or that another step
// ended) goes on as a new stroke.
QRect PenStroke::paintStep(const PointerEvent &event)
{
    if (document.history()->strokeLayerIndex() != document.currentLayerIndex())
        startStroke(event);
    if (!paintsLibraryBrush())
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
    QRect visible = shown.deviceToLayer(shown.toDevice(canvas.rect()));
    const QImage &layer = document.currentLayerImage();
    // Most pieces land inside the layer, which lies inside the picture: the
    // picture's size is looked at only for the others.
    if (layer.rect().contains(bounds & visible))
        return;
    visible &= QRect(QPoint(0, 0), document.size());
    const QRect needed = bounds & visible;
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
    librarySurface.clear();
    return changed;
}

// The airbrush keeps its dabs and a puck draws nothing, whatever the tool.
bool PenStroke::paintsLibraryBrush() const
{
    return canvas.libraryBrush && canvas.deviceKind != TabletCanvas::AirbrushDevice
            && canvas.deviceKind != TabletCanvas::PuckDevice;
}

// The width preset the program starts with, w1, paints a brush at the size
// its file gives; the others scale it by their widths at full pressure. The
// opacity presets scale its opacity by theirs.
static constexpr qreal StartWidth = 255.0 / 100;

static qreal fullPressureWidth(const TabletCanvas &canvas)
{
    return canvas.minWidth + (canvas.widthDivisor != 0 ? 255.0 / canvas.widthDivisor : 0.0);
}

static qreal fullPressureOpacity(const TabletCanvas &canvas)
{
    const int opacity
            = canvas.minOpacity + (canvas.opacityDivisor != 0 ? 255 / canvas.opacityDivisor : 0);
    return qBound(0, opacity, 255) / 255.0;
}

void PenStroke::prepareLibraryBrush()
{
    LibraryBrush &brush = *canvas.libraryBrush;
    brush.setColor(canvas.penColor);
    brush.setRadiusScale(fullPressureWidth(canvas) * canvas.widthScale / StartWidth);
    brush.setOpacityScale(fullPressureOpacity(canvas));
    brush.setErasing(canvas.deviceKind == TabletCanvas::EraserDevice);
}

// One pen event into the brush: the layer position finer than a pixel, the
// pressure after the curve (a mouse's is a half), tilts of +-60 degrees as
// libmypaint's full range, and the seconds since the last event (none for
// the press, which places the brush).
QRect PenStroke::strokeLibraryBrush(QImage &layer, const PointerEvent &event)
{
    static constexpr qreal FullTilt = 60;
    const double seconds = event.type == QEvent::MouseButtonPress
            ? 0.0
            : qMax<qint64>(event.time - lastTime, 0) / 1000.0;
    lastTime = event.time;
    librarySurface.begin(layer);
    canvas.libraryBrush->strokeTo(librarySurface.surface(), toLayer(event.posF),
                                  event.mouse ? 0.5 : event.pressure / 255.0,
                                  event.xTilt / FullTilt, event.yTilt / FullTilt, seconds);
    return librarySurface.end();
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
        if (paintsLibraryBrush()) // a bound for its dabs and their offsets
            return StrokeRenderer::segmentBounds(toLayer(canvas.recentPositions[1]),
                                                 toLayer(event.posF),
                                                 8 * canvas.libraryBrush->baseRadius());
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
    if (paintsLibraryBrush())
        return strokeLibraryBrush(layer, event);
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
