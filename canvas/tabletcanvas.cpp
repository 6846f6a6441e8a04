#include "canvas/tabletcanvas.h"

#include "canvas/imagesourcefile.h"

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPaintEvent>
#include <QPainter>
#include <QSaveFile>
#include <QStatusTipEvent>

#include <cmath>

TabletCanvas::TabletCanvas()
{
    initPixmap();
    setAutoFillBackground(true);
    // paintEvent paints the palette's background under the layers itself,
    // where it shows: a zoomed repaint covers it with an opaque composite.
    setAttribute(Qt::WA_OpaquePaintEvent);
    penDown = false;
    penColor = Qt::red;
    saturationSource = 3;
    widthSource = 0;
    deviceKind = 2;
    alphaSource = 2;
    installEventFilter(this);
    // Moves arrive without a pressed button too, from a mouse and from a
    // stylus hovering in proximity, so the ring follows either.
    setMouseTracking(true);
    setTabletTracking(true);
    minWidth = 5;
    widthDivisor = 15;
    minOpacity = 10;
    opacityDivisor = 2;
    zoomFactor = 1;
    panOffset = QPoint(0, 0);
    panMode = false;
}

TabletCanvas::~TabletCanvas() = default;

// Layers are never empty images: painting into a null image fails, and a
// canvas can be laid out at zero size before its window is shown.
QSize TabletCanvas::layerSize() const
{
    return size().expandedTo(QSize(1, 1));
}

void TabletCanvas::initPixmap()
{
    compositionMode = 0;
    layers.clear();
    for (int i = 0; i < LayerCount; ++i) {
        QImage layer(layerSize(), LayerFormat);
        layer.fill(i == 0 ? Qt::white : Qt::transparent);
        layers.append(layer);
    }
    currentLayerIndex = 0;
    currentLayer = &layers[0];
    if (layerOpacity.isEmpty())
        layerOpacity = QList<qint32>(LayerCount, 255);
}

// Grows every layer to cover size, keeping its pixels at the same layer
// coordinates; the new area is white at the bottom and transparent above.
// Layers never shrink, so making the window smaller and larger loses nothing.
void TabletCanvas::growLayers(const QSize &size)
{
    for (int i = 0; i < layers.size(); ++i) {
        QImage &layer = layers[i];
        const QSize grown = layer.size().expandedTo(size);
        if (grown == layer.size())
            continue;
        QImage bigger(grown, LayerFormat);
        bigger.fill(i == 0 ? Qt::white : Qt::transparent);
        QPainter painter(&bigger);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, layer);
        painter.end();
        layer = std::move(bigger);
    }
    // Writing to the list detaches it when a copy shares it, moving its entries.
    currentLayer = &layers[currentLayerIndex];
}

// The bytes of an image of this size and format, or -1 when it cannot exist.
static qint64 imageBytes(const QSize &size, QImage::Format format)
{
    const int bitsPerPixel = QImage::toPixelFormat(format).bitsPerPixel();
    if (size.isEmpty() || bitsPerPixel <= 0)
        return -1;
    const qint64 bytesPerLine = (qint64(size.width()) * bitsPerPixel + 31) / 32 * 4;
    return bytesPerLine * size.height();
}

// True when an image of this size and format fits the image reader's
// allocation limit (in MiB; 0 switches it off).
static bool fitsAllocationLimit(const QSize &size, QImage::Format format, int limitMiB)
{
    const qint64 bytes = imageBytes(size, format);
    return bytes >= 0 && (limitMiB <= 0 || bytes <= qint64(limitMiB) * 1024 * 1024);
}

bool TabletCanvas::loadImage(const QString &fileName)
{
    // Only regular files: opening a named pipe would block until something
    // writes into it, and a device such as /dev/zero never ends.
    if (!QFileInfo(fileName).isFile())
        return false;
    ImageSourceFile file(fileName);
    if (!file.openForDecoding()) // unreadable, or gone since
        return false;
    QImageReader reader(&file);
    const int limit = reader.allocationLimit();

    // The layer must fit the reader's allocation limit in the layer format.
    // Qt 6.4's reader counts every picture at 32 bits a pixel or more against
    // its limit, which covers that; checked here as well, from the header's
    // size where the format gives one, so that it holds whatever the reader's
    // way of counting, before anything is decoded.
    const QSize declared = reader.size();
    if (declared.isValid() && !fitsAllocationLimit(declared, LayerFormat, limit))
        return false;
    // Asked before reading: asking afterwards may make the reader look at the
    // file again, past where the decoder stopped.
    const QByteArray format = reader.format();

    // Decoded into a cleared image where the reader tells its size and format
    // in advance, which the decoder then fills in place: Qt's PNG decoder
    // leaves part of the rows of 16-bit colour pictures with a transparent key
    // colour unwritten, which would otherwise show whatever the memory held.
    QImage image;
    const QImage::Format decodedFormat = reader.imageFormat();
    if (declared.isValid() && fitsAllocationLimit(declared, decodedFormat, limit)) {
        image = QImage(declared, decodedFormat);
        image.fill(0);
    }
    if (!reader.read(&image) || image.isNull() || file.ranOutOfData(format))
        return false;
    if (!fitsAllocationLimit(image.size(), LayerFormat, limit))
        return false;
    QImage converted = image.convertToFormat(LayerFormat);
    if (converted.isNull()) // out of memory
        return false;
    *currentLayer = std::move(converted);
    update();
    return true;
}

bool TabletCanvas::saveImage(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    QByteArray format = QFileInfo(fileName).suffix().toLower().toLatin1();
    if (format.isEmpty())
        format = "png";
    if (!QImageWriter::supportedImageFormats().contains(format))
        return false;

    // Written beside the target and renamed over it only once complete, so a
    // failed save leaves an existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, format);
    if (!writer.write(*currentLayer)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void TabletCanvas::resizeEvent(QResizeEvent *)
{
    growLayers(layerSize());
    // The view keeps its origin, so a stroke in progress goes on from where
    // it was; resetting its history would draw a line from the corner.
    if (!penDown) {
        for (QPoint &point : recentPoints)
            point = QPoint(0, 0);
    }
}

// Each dirty rectangle is drawn from the layer pixels under it, magnified at
// exactly zoomFactor times, so a partial repaint shows what a full one does.
void TabletCanvas::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QBrush background = palette().brush(backgroundRole());
    // Zoomed, the layers are composited at their own resolution and the result
    // magnified once: the same blend of the same pixels, on z * z fewer of them.
    // That needs a background that is one opaque colour, to composite over.
    const bool composeFirst
            = zoomFactor > 1 && background.style() == Qt::SolidPattern && background.isOpaque();

    for (const QRect &dirty : event->region()) {
        const QRect source(viewToLayer(dirty.topLeft()), viewToLayer(dirty.bottomRight()));
        if (composeFirst)
            drawComposed(painter, source, background.color());
        else
            drawLayers(painter, source, background);
    }

    painter.setPen(QPen(palette().color(QPalette::WindowText), 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRect(ringPos - QPoint(8, 8), QSize(15, 15)));
}

// Draws the background and then every visible layer straight onto the view.
void TabletCanvas::drawLayers(QPainter &painter, const QRect &source, const QBrush &background) const
{
    painter.fillRect(layerToView(source), background);
    for (int i = 0; i < layers.size(); ++i) {
        if (layerOpacity.value(i) < 0)
            continue;
        const QImage &layer = layers.at(i); // read only: must not detach the list
        const QRect visible = source & layer.rect();
        if (!visible.isEmpty())
            painter.drawImage(layerToView(visible), layer, visible);
    }
}

// Composites the visible layers over the background into the scratch image at
// layer resolution, then draws that magnified onto the view.
void TabletCanvas::drawComposed(QPainter &painter, const QRect &source, const QColor &background)
{
    if (scratch.width() < source.width() || scratch.height() < source.height())
        scratch = QImage(scratch.size().expandedTo(source.size()), LayerFormat);
    const QRect area(QPoint(0, 0), source.size());
    QPainter composer(&scratch);
    composer.setCompositionMode(QPainter::CompositionMode_Source);
    composer.fillRect(area, background);
    composer.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (int i = 0; i < layers.size(); ++i) {
        if (layerOpacity.value(i) < 0)
            continue;
        const QImage &layer = layers.at(i);
        const QRect visible = source & layer.rect();
        if (!visible.isEmpty())
            composer.drawImage(visible.topLeft() - source.topLeft(), layer, visible);
    }
    composer.end();

    painter.drawImage(layerToView(source), scratch, area);
}

static int clampToByte(int value)
{
    return qBound(0, value, 255);
}

void TabletCanvas::updateBrush(const PointerEvent *event)
{
    const int p = event->pressure;
    int h, s, v, a;
    penColor.getHsv(&h, &s, &v, &a);

    // A divisor of 0 leaves the pressure term out instead of dividing by it.
    switch (alphaSource) {
    case 0:
        penColor.setAlpha(
                clampToByte(opacityDivisor != 0 ? p / opacityDivisor + minOpacity : minOpacity));
        break;
    case 1:
        penColor.setAlpha(0);
        break;
    default:
        penColor.setAlpha(255);
        break;
    }

    // An active saturation source restores the alpha the colour had before.
    // A colour without hue (h == -1) stays without hue.
    switch (saturationSource) {
    case 0:
    case 1:
        penColor.setHsv(h, 127, v, a);
        break;
    case 2:
        penColor.setHsv(h, clampToByte(p), v, a);
        break;
    default:
        break;
    }

    float width = 1.0f;
    switch (widthSource) {
    case 0:
        width = float(minWidth);
        if (widthDivisor != 0)
            width += float(p) / float(widthDivisor);
        break;
    case 1:
        width = 0.0f; // a cosmetic one-pixel line
        break;
    default:
        break;
    }
    strokePen.setWidthF(width);

    fillBrush.setColor(penColor);
    // QPen::setColor makes a new brush each time; a solid one of this very
    // colour draws the same.
    if (strokePen.brush().style() != Qt::SolidPattern || strokePen.color() != penColor)
        strokePen.setColor(penColor);
}

Qt::BrushStyle TabletCanvas::brushPattern(float value)
{
    // In floating point, so that no value overflows; fmod keeps the sign of
    // its first argument like the integer remainder does.
    const double remainder = std::fmod(std::trunc(double(value) * 100.0), 7.0);
    if (!(remainder >= 0.0))
        return Qt::Dense7Pattern;
    return Qt::BrushStyle(int(remainder) + 1); // 0 solid, 1..6 the dense patterns 1..6
}

// Integer division truncates toward zero, as the display's mapping does.
QPoint TabletCanvas::viewToLayer(const QPoint &view) const
{
    const int z = zoomFactor > 0 ? zoomFactor : 1;
    return QPoint(view.x() / z, view.y() / z) + panOffset;
}

// The view pixels that show a layer rectangle: each layer pixel covers z x z.
QRect TabletCanvas::layerToView(const QRect &layerRect) const
{
    const int z = zoomFactor > 0 ? zoomFactor : 1;
    return QRect((layerRect.topLeft() - panOffset) * z, layerRect.size() * z);
}

void TabletCanvas::sendStatusTip(const QString &text)
{
    QStatusTipEvent tip(text);
    QCoreApplication::sendEvent(this, &tip);
}

QRect TabletCanvas::paintPixmap(QPainter &painter, const PointerEvent *event)
{
    switch (deviceKind) {
    case 3: { // airbrush: three dabs at the recent points, whatever the tool
        fillBrush.setColor(penColor);
        fillBrush.setStyle(brushPattern(float(event->pressure)));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fillBrush);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setRenderHint(QPainter::Antialiasing, false);
        QRect changed;
        for (const QPoint &point : recentPoints) {
            const QRect dab(viewToLayer(point) - QPoint(10, 10), QSize(21, 21));
            painter.drawEllipse(dab);
            changed |= dab;
        }
        return changed;
    }
    case 1: // puck
    case 4: // four-D mouse
    case 6: // rotation stylus
        sendStatusTip(tr("This input device is not supported by the example."));
        return QRect();
    case 2: // stylus
        break;
    default: // none, eraser end and unknown kinds
        sendStatusTip(tr("Unknown tablet device - treating as stylus"));
        break;
    }

    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setCompositionMode(QPainter::CompositionMode(compositionMode));
    painter.setBrush(fillBrush);
    painter.setPen(strokePen);
    const QPoint from = viewToLayer(recentPoints[1]);
    const QPoint to = viewToLayer(event->pos);

    // The square cap reaches half the width beyond each end, up to sqrt(2)
    // times that at a slant; antialiasing may touch one pixel more.
    const int reach = int(std::ceil(qMax(1.0, strokePen.widthF()) * 0.7072)) + 2;
    const QRect changed = QRect(QPoint(qMin(from.x(), to.x()), qMin(from.y(), to.y())),
                                QPoint(qMax(from.x(), to.x()), qMax(from.y(), to.y())))
                                  .adjusted(-reach, -reach, reach, reach);
    // How many spans the segment can make: an upright or level one (or a
    // dot, as zoomed moves often are) at most three a row, partial, full and
    // partial; a slanted one about one per pixel its outline crosses and one
    // more a row. Fewer than 96 are never split, and drawn directly.
    const QPoint step = to - from;
    const qreal width = qMax(qreal(1), strokePen.widthF());
    const bool fewSpans = step.x() == 0 || step.y() == 0
            ? 3 * (qAbs(step.y()) + width + 2) < 96
            : 3 * (QLineF(from, to).length() + 2 * width) + changed.height() < 96;
    if (!fewSpans
        && (compositionMode == QPainter::CompositionMode_SourceOver
            || compositionMode == QPainter::CompositionMode_Clear))
        drawLineThroughMask(painter, from, to, changed);
    else
        painter.drawLine(from, to);
    return changed;
}

// Qt's raster engine hands a blend of 96 spans or more in source-over or
// clear mode to its thread pool and waits for it: for a wide segment that
// costs several times the blend itself. Source mode is never split, and an
// image of fewer than 96 rows is blended in one piece. So the segment is drawn
// in source mode into the cleared mask, which then holds at each pixel the pen
// colour times the coverage, exactly what the direct draw blends in, and the
// mask is blended onto the layer in bands: source-over for the pencil,
// destination-out of a white mask for the eraser. The layer gets the same
// pixels as from painter.drawLine(from, to), painted here on this thread.
void TabletCanvas::drawLineThroughMask(QPainter &painter, const QPoint &from, const QPoint &to,
                                       const QRect &bounds)
{
    const QSize size(painter.device()->width(), painter.device()->height());
    const QRect box = bounds & QRect(QPoint(0, 0), size);
    if (box.isEmpty())
        return;
    // The mask has the layer's size and the segment its place in the layer:
    // the rasterizer's coverage depends on where a line lies, not only on its
    // shape. Only the pixels under the box are ever cleared, drawn and read.
    if (strokeMask.size() != size)
        strokeMask = QImage(size, LayerFormat);
    const bool erasing = compositionMode == QPainter::CompositionMode_Clear;

    QPen pen = strokePen;
    if (erasing)
        pen.setColor(Qt::white); // clear mode takes only the coverage
    QPainter mask(&strokeMask);
    mask.setCompositionMode(QPainter::CompositionMode_Source);
    mask.fillRect(box, Qt::transparent);
    mask.setRenderHint(QPainter::Antialiasing);
    mask.setPen(pen);
    mask.drawLine(from, to);
    mask.end();

    painter.setCompositionMode(erasing ? QPainter::CompositionMode_DestinationOut
                                       : QPainter::CompositionMode_SourceOver);
    constexpr int BandRows = 64;
    for (int top = box.top(); top <= box.bottom(); top += BandRows) {
        const QRect band(box.left(), top, box.width(), qMin(BandRows, box.bottom() + 1 - top));
        painter.drawImage(band.topLeft(), strokeMask, band);
    }
    painter.setCompositionMode(QPainter::CompositionMode(compositionMode));
}

// Some tablet drivers send, beside their tablet events, mouse events that Qt
// synthesized from them: those must not draw the stroke a second time. A touch
// screen's synthesized mouse events are all the input it gives, so they count.
static bool isSynthesizedFromTablet(const QMouseEvent &event)
{
    if (event.source() != Qt::MouseEventSynthesizedByQt)
        return false;
    const QPointingDevice *device = event.pointingDevice();
    return !device
            || (device->type() != QInputDevice::DeviceType::TouchScreen
                && device->type() != QInputDevice::DeviceType::TouchPad);
}

bool TabletCanvas::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        if (!isSynthesizedFromTablet(*mouse))
            handlePointer(PointerEvent::fromMouseEvent(*mouse));
        break;
    }
    default:
        break;
    }
    // Every event goes on to the ordinary handlers.
    return false;
}

void TabletCanvas::tabletEvent(QTabletEvent *event)
{
    // Accepted, so that Qt makes no mouse event of it as well. Nothing here
    // waits for a proximity event: some tablets never send one.
    event->accept();
    const PointerEvent pointer = PointerEvent::fromTabletEvent(*event);
    if (pointer.type != QEvent::None)
        handlePointer(pointer);
}

static QRect repaintSquare(const QPoint &point)
{
    return QRect(point - QPoint(50, 50), QSize(100, 100));
}

// The ring's pixels at a place, with a pixel to spare.
static QRect ringArea(const QPoint &place)
{
    return QRect(place - QPoint(9, 9), QSize(18, 18));
}

// Schedules the repaint of the rectangles a move changed (an empty one is
// left out). Close together, as in a stroke, they go as their bounding
// rectangle, which repaints little more and costs Qt far less to merge and
// paint than a region of several; far apart, each goes on its own.
void TabletCanvas::scheduleRepaint(const QRect &a, const QRect &b, const QRect &c)
{
    const auto area = [](const QRect &r) { return qint64(r.width()) * r.height(); };
    const QRect bounds = a | b | c;
    if (area(bounds) <= 2 * (area(a) + area(b) + area(c))) {
        update(bounds);
        return;
    }
    for (const QRect &part : {a, b, c}) {
        if (!part.isEmpty())
            update(part);
    }
}

void TabletCanvas::handlePointer(const PointerEvent &event)
{
    switch (event.type) {
    case QEvent::MouseButtonPress:
        if (!penDown) {
            penDown = true;
            for (QPoint &point : recentPoints)
                point = event.pos;
        }
        update(repaintSquare(recentPoints[0]));
        break;
    case QEvent::MouseButtonRelease:
        penDown = false;
        update(repaintSquare(recentPoints[0]));
        break;
    case QEvent::MouseMove: {
        recentPoints[2] = recentPoints[1];
        recentPoints[1] = recentPoints[0];
        recentPoints[0] = event.pos;

        // Only what changed is repainted: this runs for every move.
        if (penDown && panMode) {
            panOffset = event.pos;
            ringPos = event.pos;
            update();
            break;
        }
        QRect segment;
        if (penDown) {
            updateBrush(&event);
            QPainter painter(currentLayer);
            segment = layerToView(paintPixmap(painter, &event));
        }
        const QRect oldRing = ringArea(ringPos);
        ringPos = event.pos;
        scheduleRepaint(oldRing, segment, ringArea(ringPos));
        break;
    }
    default:
        break;
    }
}
