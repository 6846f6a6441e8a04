#include "canvas/tabletcanvas.h"

#include "brush/librarybrush.h"
#include "canvas/frameblit.h"
#include "canvas/layercompositor.h"
#include "canvas/penstroke.h"
#include "canvas/pointerring.h"
#include "canvas/provisionalsize.h"
#include "canvas/transformedview.h"
#include "canvas/viewnavigator.h"
#include "document/picturedocument.h"
#include "history/canvashistory.h"
#include "io/backgroundload.h"
#include "io/backgroundsave.h"
#include "io/layerimagefile.h"
#include "pen/pendynamics.h"
#include "pen/tabletquirks.h"
#include "raster/layergrowth.h"
#include "raster/memorybudget.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStatusTipEvent>
#include <QTimer>
#include <QUndoStack>

#include <cmath>
#include <utility>

static constexpr int RingRadius = PointerRing::Radius;
// The side of the square a press or a release repaints.
static constexpr int RepaintSquareSize = 100;
// How long the new width shows at the pointer after a size key.
static constexpr int SizeShownMilliseconds = 800;

static_assert(int(TabletCanvas::PencilTool) == int(QPainter::CompositionMode_SourceOver)
              && int(TabletCanvas::EraserTool) == int(QPainter::CompositionMode_Clear)
              && int(TabletCanvas::BrushTool) == int(QPainter::CompositionMode_Source));

TabletCanvas::TabletCanvas()
    : pictureDocument(new PictureDocument(this)),
      layers(pictureDocument->layerStore()),
      layerOpacity(pictureDocument->opacityStore()),
      currentLayerIndex(pictureDocument->currentIndexStore()),
      currentLayer(pictureDocument->currentLayerStore()),
      compositor(std::make_unique<LayerCompositor>()),
      transformed(std::make_unique<TransformedView>(*compositor)),
      ring(std::make_unique<PointerRing>()),
      penStroke(std::make_unique<PenStroke>(
              *this, *pictureDocument, [this](const QList<QSize> &sizes) { growLayers(sizes); },
              [this](int index, const QRect &changed, qint64 keyBefore) {
                  compositor->layerChanged(index, changed, keyBefore, layers.at(index));
              }))
{
    MemoryBudget &budget = pictureDocument->memoryBudget();
    compositor->setMemoryBudget(&budget);
    transformed->setMemoryBudget(&budget);
    budget.addHolder([this] { return compositor->byteCount() + transformed->byteCount(); });
    loader = new BackgroundLoad(this);
    saver = new BackgroundSave(this);
    connect(pictureDocument, &PictureDocument::layersChanged, this, &TabletCanvas::showRestored);
    connect(pictureDocument, &PictureDocument::layerOpacityChanged, this,
            &TabletCanvas::showOpacity);
    connect(pictureDocument, &PictureDocument::currentLayerChanged, this, [this] { update(); });
    provisionalSize = new ProvisionalSize(this, [this] { settleSize(); });
    initPixmap();
    // paintEvent paints the palette's background under the layers itself,
    // where it shows: a zoomed repaint covers it with an opaque composite.
    setAttribute(Qt::WA_OpaquePaintEvent);
    penDown = false;
    penColor = Qt::red;
    saturationSource = 3;
    widthSource = 0;
    deviceKind = StylusDevice;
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
    navigator = new ViewNavigator(this);
    connect(navigator, &ViewNavigator::zoomChanged, this, &TabletCanvas::zoomChanged);
    sizeShownTimer = new QTimer(this);
    sizeShownTimer->setSingleShot(true);
    sizeShownTimer->setInterval(SizeShownMilliseconds);
    connect(sizeShownTimer, &QTimer::timeout, this, [this] { update(); });
}

TabletCanvas::~TabletCanvas() = default;

// Layers hold the screen's pixels: on a HiDPI screen they are larger than the
// canvas's size in view pixels. They are never empty images: painting into a
// null image fails, and a canvas can be laid out at zero size before its
// window is shown.
QSize TabletCanvas::layerSize() const
{
    return view().toDevice(rect()).size().expandedTo(QSize(1, 1));
}

CanvasView TabletCanvas::view() const
{
    const qreal ratio = pointerRatio > 0 ? pointerRatio : devicePixelRatioF();
    return CanvasView(zoomFactor, zoomReduction, viewRotation, viewMirrored, panOffset, ratio,
                      CanvasView(1, QPoint(), ratio).toDevice(rect()).size());
}

void TabletCanvas::keepPictureInView()
{
    navigator->keepInView();
}

CanvasHistory *TabletCanvas::history() const
{
    return pictureDocument->history();
}

MemoryBudget &TabletCanvas::memoryBudget() const
{
    return pictureDocument->memoryBudget();
}

void TabletCanvas::setLayerOpacity(int index, qint32 opacity)
{
    pictureDocument->setLayerOpacity(index, opacity);
}

void TabletCanvas::showOpacity(int index)
{
    update();
    emit layerOpacityChanged(index);
}

void TabletCanvas::initPixmap()
{
    growthWaiting = false;
    compositionMode = PencilTool;
    // The opacities recorded for the layers stay.
    const QList<qint32> kept = layerOpacity;
    QString reason;
    if (!pictureDocument->newPicture(layerSize(), true, &reason))
        pictureDocument->memoryBudget().reportRefusal(reason);
    if (kept.size() == LayerCount && kept != layerOpacity) {
        layerOpacity = kept;
        for (int i = 0; i < LayerCount; ++i)
            showOpacity(i);
    }
    for (int i = 0; i < LayerCount; ++i)
        compositor->markBlank(i, layers.at(i));
    followedSize = layers.at(0).size();
}

// Grows layers to cover their sizes, all or none, within the memory budget;
// a refusal leaves every layer as it was and is told to the user.
bool TabletCanvas::growLayers(const QList<QSize> &sizes)
{
    QString reason;
    QList<qint64> keys;
    QList<bool> blank;
    for (int i = 0; i < layers.size(); ++i) {
        keys.append(layers.at(i).cacheKey());
        blank.append(compositor->isBlank(i, layers.at(i)));
    }
    const bool grown = pictureDocument->growLayers(sizes, &reason, blank);
    for (int i = 0; i < layers.size(); ++i) {
        if (layers.at(i).cacheKey() != keys.at(i))
            compositor->layerGrown(i, keys.at(i), layers.at(i));
    }
    if (!grown)
        pictureDocument->memoryBudget().reportRefusal(reason);
    return grown;
}

bool TabletCanvas::loadImage(const QString &fileName)
{
    // The load goes on repainting, so a first frame may come meanwhile.
    QImage image = loader->run(fileName, LayerFormat, memoryBudget().snapshot(), &fileError);
    if (image.isNull())
        return false;
    settleSize();
    return pictureDocument->loadIntoCurrentLayer(std::move(image));
}

bool TabletCanvas::pasteImage(const QImage &image)
{
    settleSize();
    const QPoint corner = viewToLayer(QPointF(0, 0));
    const QPoint at(qMax(0, corner.x()), qMax(0, corner.y()));
    return pictureDocument->pasteIntoCurrentLayer(image, at, tr("Paste"));
}

void TabletCanvas::laySheet(int opacity)
{
    settleSize();
    QString reason;
    if (!pictureDocument->laySheet(opacity, &reason))
        pictureDocument->memoryBudget().reportRefusal(reason);
}

bool TabletCanvas::replacePicture(const QList<QImage> &newLayers,
                                  const QList<qint32> &newLayerOpacity, const QString &stepName)
{
    settleSize();
    return pictureDocument->replacePicture(newLayers, newLayerOpacity, stepName);
}

QUndoStack *TabletCanvas::undoStack() const
{
    return pictureDocument->undoStack();
}

// A step, an undo or redo or a whole picture changed layer pixels: what
// changed is shown.
void TabletCanvas::showRestored(int layerIndex, const QRect &layerRect)
{
    if (!layerRect.isNull()) {
        if (layerIndex >= 0 && layerIndex < layers.size())
            compositor->layerRestored(layerIndex, layerRect, layers.at(layerIndex));
        update(layerToView(layerRect));
        return;
    }
    update();
}

bool TabletCanvas::saveImage(const QString &fileName, bool replacesWriteProtected)
{
    settleSize();
    // A copy shares the pixels; what the GUI thread does meanwhile copies
    // them first, leaving the saved ones as they were.
    const QImage layer = *currentLayer;
    QString error;
    const bool saved
            = saver->run(BackgroundSave::Purpose::Save, fileName, replacesWriteProtected,
                         [&](SaveControl *control) {
                             return LayerImageFile::write(layer, fileName, &error, control);
                         });
    fileError = error;
    return saved;
}

// Layers never shrink, so making the window smaller and larger loses
// nothing. While the picture follows the window (the untitled one of the
// start), the layers that covered the window grow with it; a layer loaded
// smaller keeps its size. Any other picture keeps its size.
void TabletCanvas::followWindow()
{
    growthWaiting = false;
    if (!pictureDocument->followsWindow())
        return;
    const QSize size = layerSize();
    QList<QSize> sizes;
    for (const QImage &layer : std::as_const(layers)) {
        const bool follows
                = layer.width() >= followedSize.width() && layer.height() >= followedSize.height();
        sizes.append(follows ? layer.size().expandedTo(size) : layer.size());
    }
    if (growLayers(sizes)) {
        followedSize = followedSize.expandedTo(size);
        pictureDocument->followWindowTo(followedSize);
    }
}

void TabletCanvas::settleSize()
{
    if (growthWaiting)
        followWindow();
}

// A window about to be maximized is laid out at its normal size first; its
// layers wait for the size of its first frame, or for the first edit, so
// that a screen-sized layer is not made twice.
void TabletCanvas::resizeEvent(QResizeEvent *)
{
    if (provisionalSize->holds())
        growthWaiting = true;
    else
        followWindow();
    // The view keeps its origin, so a stroke in progress goes on from where
    // it was; resetting its history would draw a line from the corner.
    if (!penDown) {
        for (QPoint &point : recentPoints)
            point = QPoint(0, 0);
        for (QPointF &position : recentPositions)
            position = QPointF(0, 0);
        // A smaller view may show none of the picture at the offset it had.
        keepPictureInView();
    }
}

// Each dirty rectangle is drawn from the layer pixels under it, magnified at
// exactly zoomFactor times, so a partial repaint shows what a full one does;
// a reduced or turned view is drawn by its own painter.
// The layers are drawn in device pixels, one layer pixel on z x z of them.
// At pixel ratio 1 the repaint writes the image Qt paints the widget on (the
// window's backing store) straight, without a painter's set-up: for a pen's
// move that set-up costs more than the pixels. Where no such image is to be
// had (a painter already open on it, as rendering into a painter does), it
// paints with a painter.
void TabletCanvas::paintEvent(QPaintEvent *event)
{
    settleSize();
    scheduled = QRect();
    const qreal ratio = devicePixelRatioF(); // read once: it walks to the window's screen
    const bool plain = zoomReduction <= 1 && viewRotation % 360 == 0 && !viewMirrored;
    const CanvasView shown = plain
            ? CanvasView(zoomFactor, panOffset, ratio)
            : CanvasView(zoomFactor, zoomReduction, viewRotation, viewMirrored, panOffset, ratio,
                         CanvasView(1, QPoint(), ratio).toDevice(rect()).size());
    const QBrush background = palette().brush(backgroundRole());
    const QColor ringColour = palette().color(QPalette::WindowText);
    if (plain && transformed->holdsCopies())
        transformed->release();
    const auto paintDirty = [&](auto &to) {
        for (const QRect &dirty : event->region()) {
            const QRect device = shown.toDevice(dirty);
            if (!plain) {
                if (!transformed->paint(to, device, shown, layers, layerOpacity, background))
                    return false;
                continue;
            }
            const QRect source(shown.deviceToLayer(device.topLeft()),
                               shown.deviceToLayer(device.bottomRight()));
            if (!compositor->paint(to, layers, layerOpacity, source, shown.layerToDevice(source),
                                   background, shown.zoom()))
                return false;
        }
        return true;
    };
    FrameBlit::Frame frame;
    QPoint redirection;
    const bool written = ratio == 1 && !sharedPainter()
            && FrameBlit::frameOf(redirected(&redirection), redirection, &frame)
            && paintDirty(frame);
    const bool sizeShown = sizeShownTimer->isActive();
    if (!written || sizeShown || (ringShown && !ring->stamp(frame, ringPos, ringColour))) {
        QPainter painter(this);
        if (!written) { // drawn again whole where the frame could not take all of it
            if (ratio != 1)
                painter.scale(1 / ratio, 1 / ratio);
            paintDirty(painter);
            painter.resetTransform();
        }
        if (ringShown)
            ring->draw(painter, ringPos, ringColour, ratio);
        if (sizeShown) {
            const qreal radius = fullPressureWidth() * shown.scale() / ratio / 2;
            const QPointF centre = ringShown ? QPointF(ringPos) : QRectF(rect()).center();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(ringColour, 0));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(centre, radius, radius);
        }
    }
    penStroke->frameShown();
}

void TabletCanvas::updateBrush(const PointerEvent *event)
{
    const PenDynamics::Mapping mapping{alphaSource,  saturationSource, widthSource,   minWidth,
                                       widthDivisor, minOpacity,       opacityDivisor};
    PenDynamics::apply(mapping, *event, {penColor, strokePen, fillBrush});
    if (widthScale != 1)
        strokePen.setWidthF(qBound(MinScaledWidth, strokePen.widthF() * widthScale, MaxScaledWidth));
}

qreal TabletCanvas::fullPressureWidth() const
{
    const PenDynamics::Mapping mapping{alphaSource,  saturationSource, widthSource,   minWidth,
                                       widthDivisor, minOpacity,       opacityDivisor};
    PointerEvent full;
    full.pressure = 255;
    QColor colour = penColor;
    QPen pen;
    QBrush brush;
    PenDynamics::apply(mapping, full, {colour, pen, brush});
    if (widthScale == 1)
        return pen.widthF();
    return qBound(MinScaledWidth, pen.widthF() * widthScale, MaxScaledWidth);
}

void TabletCanvas::stepWidthScale(int steps)
{
    const qreal unscaled = fullPressureWidth() / widthScale;
    qreal scale = widthScale * std::pow(WidthStep, steps);
    if (unscaled > 0)
        scale = qBound(MinScaledWidth / unscaled, scale, MaxScaledWidth / unscaled);
    // Back at the mapping's own width within rounding: exactly 1, so that
    // the mapped width is left as it is.
    if (std::abs(scale - 1) < 1e-9)
        scale = 1;
    widthScale = scale;
    sizeShownTimer->start();
    update();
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

QPoint TabletCanvas::viewToLayer(const QPointF &view) const
{
    return this->view().viewToLayer(view);
}

QRect TabletCanvas::layerToView(const QRect &layerRect) const
{
    return view().layerToView(layerRect);
}

QRect TabletCanvas::paintPixmap(QPainter &painter, const PointerEvent *event)
{
    QPaintDevice *device = painter.device();
    if (!device || device->devType() != QInternal::Image)
        return QRect();
    return penStroke->paint(*static_cast<QImage *>(device), *event);
}

// The square repainted around the newest point after a press or a release.
static QRect repaintSquare(const QPoint &point)
{
    const int half = RepaintSquareSize / 2;
    return QRect(point - QPoint(half, half), QSize(RepaintSquareSize, RepaintSquareSize));
}

// The ring's pixels at a place, with a pixel to spare.
static QRect ringArea(const QPoint &place)
{
    const int reach = RingRadius + 1;
    return QRect(place - QPoint(reach, reach), QSize(2 * reach, 2 * reach));
}

int TabletCanvas::strokeTool() const
{
    return deviceKind == EraserDevice ? int(EraserTool) : compositionMode;
}

bool TabletCanvas::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        if (!TabletQuirks::isMouseFromTablet(*mouse))
            handlePointer(PointerEvent::fromMouseEvent(*mouse));
        break;
    }
    // The ring shows only while the pointer is over the canvas, and not while
    // it is over a panel button, which the canvas counts as leaving.
    case QEvent::Enter:
        ringShown = true;
        ringPos = static_cast<const QEnterEvent *>(event)->position().toPoint();
        update(ringArea(ringPos));
        break;
    case QEvent::Leave:
        ringShown = false;
        update(ringArea(ringPos));
        liftPen();
        break;
    // The release will not come here: a modal dialog took the input, the
    // window lost the focus.
    case QEvent::WindowBlocked:
    case QEvent::WindowDeactivate:
        liftPen();
        break;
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
    deviceKind = TabletQuirks::deviceKindAfter(deviceKind, *event);
    const PointerEvent pointer = PointerEvent::fromTabletEvent(*event, pressureCurve);
    if (pointer.type != QEvent::None)
        handlePointer(pointer);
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
        // The moves of one frame, each overlapping the last, go as one
        // growing rectangle: Qt's region then stays that one rectangle.
        const QRect widened = scheduled | bounds;
        scheduled = area(widened) <= 2 * (area(scheduled) + area(bounds)) ? widened : bounds;
        update(scheduled);
        return;
    }
    for (const QRect &part : {a, b, c}) {
        if (!part.isEmpty())
            update(part);
    }
}

QColor TabletCanvas::shownColourAt(const QPoint &viewPoint) const
{
    const QPoint layerPoint = viewToLayer(QPointF(viewPoint) + QPointF(0.5, 0.5));
    if (!QRect(QPoint(0, 0), pictureDocument->size()).contains(layerPoint))
        return QColor();
    QImage pixel(1, 1, LayerCompositor::CompositeFormat);
    QPainter painter(&pixel);
    compositor->paint(painter, layers, layerOpacity, QRect(layerPoint, QSize(1, 1)),
                      QRect(0, 0, 1, 1), palette().brush(backgroundRole()), 1);
    painter.end();
    return pixel.pixelColor(0, 0);
}

// The pen's alpha comes from the pressure or tilt as it paints; the colour
// taken keeps the hue, saturation and value the picture shows.
void TabletCanvas::pickColourAt(const QPoint &viewPoint)
{
    const QColor shown = shownColourAt(viewPoint);
    if (!shown.isValid() || shown.rgb() == penColor.rgb())
        return;
    penColor = QColor(shown.red(), shown.green(), shown.blue(), penColor.alpha());
    emit colourPicked(penColor);
}

void TabletCanvas::liftPen()
{
    pickingColour = false;
    if (!penDown)
        return;
    PointerEvent release;
    release.type = QEvent::MouseButtonRelease;
    release.pos = recentPoints[0];
    release.posF = recentPositions[0];
    handlePointer(release);
}

void TabletCanvas::shiftRecent(const PointerEvent &event)
{
    recentPoints[2] = recentPoints[1];
    recentPoints[1] = recentPoints[0];
    recentPoints[0] = event.pos;
    recentPositions[2] = recentPositions[1];
    recentPositions[1] = recentPositions[0];
    recentPositions[0] = event.posF;
}

QRect TabletCanvas::strokeTo(const PointerEvent &event)
{
    shiftRecent(event);
    lastStrokeMove = event;
    return layerToView(penStroke->move(event));
}

void TabletCanvas::handlePointer(const PointerEvent &event)
{
    const QScopedValueRollback<qreal> ratioKept(pointerRatio, devicePixelRatioF());
    // A pen that moves without its button was released where no release
    // reached the canvas.
    if (event.hovering)
        liftPen();

    if (pickingColour) {
        if (event.type == QEvent::MouseMove || event.type == QEvent::MouseButtonPress)
            pickColourAt(event.pos);
        if (event.type == QEvent::MouseButtonRelease)
            pickingColour = false;
        if (event.type == QEvent::MouseMove) {
            const QRect oldRing = ringArea(ringPos);
            ringPos = event.pos;
            ringShown = true;
            scheduleRepaint(oldRing, QRect(), ringArea(ringPos));
        }
        return;
    }

    switch (event.type) {
    case QEvent::MouseButtonPress:
        if (!penDown && event.picksColour && !panMode) {
            pickingColour = true;
            pickColourAt(event.pos);
            break;
        }
        if (!penDown) {
            settleSize();
            penDown = true;
            for (QPoint &point : recentPoints)
                point = event.pos;
            for (QPointF &position : recentPositions)
                position = event.posF;
            navigator->beginDrag(event.posF);
            smoother.start(event.posF);
            lastStrokeMove = event;
            penStroke->press(event);
        }
        update(repaintSquare(recentPoints[0]));
        break;
    case QEvent::MouseButtonRelease:
        // A smoothed path catches up with the pen before the stroke ends.
        if (penDown && !navigator->panning() && smoother.strength() > 0) {
            PointerEvent catchUp = lastStrokeMove;
            catchUp.type = QEvent::MouseMove;
            for (const QPointF &point : smoother.catchUp()) {
                catchUp.posF = point;
                catchUp.pos = point.toPoint();
                update(strokeTo(catchUp));
            }
        }
        if (penDown)
            update(layerToView(penStroke->release(!navigator->panning())));
        penDown = false;
        navigator->endDrag();
        update(repaintSquare(recentPoints[0]));
        break;
    case QEvent::MouseMove: {
        // A pan drag moves the whole view; otherwise only what changed is
        // repainted, for this runs for every move.
        ringShown = true;
        if (penDown && navigator->panning()) {
            shiftRecent(event);
            navigator->dragTo(event.posF);
            const QRect oldRing = ringArea(ringPos);
            ringPos = event.pos;
            scheduleRepaint(oldRing, QRect(), ringArea(ringPos));
            break;
        }
        QRect segment;
        if (penDown && smoother.strength() > 0) {
            PointerEvent smoothed = event;
            smoothed.posF = smoother.add(event.posF);
            smoothed.pos = smoothed.posF.toPoint();
            segment = strokeTo(smoothed);
        } else if (penDown) {
            segment = strokeTo(event);
        } else {
            shiftRecent(event);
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
