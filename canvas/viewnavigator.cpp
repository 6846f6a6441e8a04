#include "canvas/viewnavigator.h"

#include "canvas/canvasview.h"
#include "canvas/tabletcanvas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <QtMath>

#include <cmath>

namespace {

constexpr int WheelStep = 120;   // eighths of a degree in one wheel notch
constexpr int LinePixels = 20;   // view pixels a wheel line scrolls
constexpr qreal PinchStep = 1.5; // the pinch scale that steps the zoom once

// The zoom step of a zoom factor and a reduction: the power of 2 below or at
// the factor, or of the reduction's inverse.
int stepOf(int zoom, int reduction)
{
    int step = 0;
    if (reduction > 1) {
        for (int r = reduction; r > 1; r /= 2)
            --step;
        return step;
    }
    for (int z = zoom; z > 1; z /= 2)
        ++step;
    return step;
}

} // namespace

ViewNavigator::ViewNavigator(TabletCanvas *canvas) : QObject(canvas), canvas(canvas)
{
    // Space must reach the canvas, and clicking it gives it the keyboard.
    canvas->setFocusPolicy(Qt::StrongFocus);
    canvas->installEventFilter(this);
}

bool ViewNavigator::panning() const
{
    return canvas->panMode || spaceHeld;
}

QSize ViewNavigator::deviceViewSize() const
{
    return canvas->view().toDevice(canvas->rect()).size();
}

int ViewNavigator::zoomStep() const
{
    return stepOf(canvas->zoomFactor, canvas->zoomReduction);
}

// The picture is as large as its largest layer: a loaded one can be larger
// than the others. Read only: writing access would detach a shared list and
// leave currentLayer pointing into the other copy.
QSize ViewNavigator::pictureSize() const
{
    QSize size;
    for (const QImage &layer : std::as_const(canvas->layers))
        size = size.expandedTo(layer.size());
    return size;
}

void ViewNavigator::setOffset(const QPoint &offset)
{
    const QPoint held = canvas->view().clampedOffset(offset, pictureSize());
    if (held == canvas->panOffset)
        return;
    canvas->panOffset = held;
    canvas->update();
}

void ViewNavigator::keepInView()
{
    setOffset(canvas->panOffset);
}

void ViewNavigator::beginDrag(const QPointF &view)
{
    anchored = panning();
    if (anchored) {
        anchorDevice = canvas->view().toDevice(view);
        anchorOffset = canvas->panOffset;
    }
}

// The offset follows the pointer's movement since the drag began; a drag
// that turns into a pan on the way (Space pressed) begins at this move.
void ViewNavigator::dragTo(const QPointF &view)
{
    const CanvasView current = canvas->view();
    const QPoint device = current.toDevice(view);
    if (!anchored) {
        anchored = true;
        anchorDevice = device;
        anchorOffset = canvas->panOffset;
        return;
    }
    setOffset(current.offsetAfterDrag(anchorOffset, device - anchorDevice));
}

void ViewNavigator::endDrag()
{
    anchored = false;
}

// Steps beyond the whole range are as many as the range has.
static int heldSteps(int steps)
{
    constexpr int range = ViewNavigator::LargestZoomStep - ViewNavigator::SmallestZoomStep;
    return qBound(-range, steps, range);
}

void ViewNavigator::zoomBy(int steps, const QPointF &view)
{
    setZoomStep(qBound(SmallestZoomStep, zoomStep() + heldSteps(steps), LargestZoomStep),
                canvas->view().toDevice(view));
}

void ViewNavigator::zoomAboutCentre(int steps)
{
    const QSize size = deviceViewSize();
    setZoomStep(qBound(SmallestZoomStep, zoomStep() + heldSteps(steps), LargestZoomStep),
                QPoint(size.width() / 2, size.height() / 2));
}

void ViewNavigator::actualPixels()
{
    const QSize size = deviceViewSize();
    setZoomStep(0, QPoint(size.width() / 2, size.height() / 2));
}

// The zoom factor and reduction of the step, keeping the layer pixel under
// the device point in place.
void ViewNavigator::setZoomStep(int step, const QPoint &device)
{
    const int zoom = step > 0 ? 1 << step : 1;
    const int reduction = step < 0 ? 1 << -step : 1;
    if (zoom == canvas->zoomFactor && reduction == canvas->zoomReduction)
        return;
    const QPoint offset = canvas->view().offsetForZoom(zoom, reduction, device);
    canvas->zoomFactor = zoom;
    canvas->zoomReduction = reduction;
    canvas->panOffset = canvas->view().clampedOffset(offset, pictureSize());
    // A drag in progress goes on from here at the new zoom.
    anchored = false;
    canvas->update();
    emit zoomChanged();
}

void ViewNavigator::fitPicture()
{
    const QSize picture = pictureSize().expandedTo(QSize(1, 1));
    const QSize view = deviceViewSize().expandedTo(QSize(1, 1));
    // The picture's bounding box as the view is turned.
    const qreal angle = qDegreesToRadians(qreal(canvas->viewRotation));
    const qreal c = std::abs(std::cos(angle)), s = std::abs(std::sin(angle));
    const qreal across = picture.width() * c + picture.height() * s;
    const qreal down = picture.width() * s + picture.height() * c;
    int step = LargestZoomStep;
    while (step > SmallestZoomStep
           && (std::ldexp(across, step) > view.width() + 1e-6
               || std::ldexp(down, step) > view.height() + 1e-6))
        --step;
    const int zoom = step > 0 ? 1 << step : 1;
    const int reduction = step < 0 ? 1 << -step : 1;
    canvas->zoomFactor = zoom;
    canvas->zoomReduction = reduction;
    // The picture's centre at the view's centre, which turning leaves in place.
    const QPointF centre = QPointF(picture.width(), picture.height()) / 2
            - QPointF(view.width(), view.height()) / 2 * reduction / zoom;
    QPoint offset(qRound(centre.x()), qRound(centre.y()));
    if (reduction > 1)
        offset = QPoint(qRound(centre.x() / reduction) * reduction,
                        qRound(centre.y() / reduction) * reduction);
    canvas->panOffset = canvas->view().clampedOffset(offset, pictureSize());
    anchored = false;
    canvas->update();
    emit zoomChanged();
}

void ViewNavigator::rotateBy(int degrees)
{
    setTurn(canvas->viewRotation % 360 + degrees % 360, canvas->viewMirrored);
}

void ViewNavigator::resetRotation()
{
    setTurn(0, canvas->viewMirrored);
}

void ViewNavigator::setMirrored(bool mirrored)
{
    setTurn(canvas->viewRotation, mirrored);
}

// The view turns about its centre, which the pan offset's meaning keeps in
// place: only the offset's hold on the picture is checked again.
void ViewNavigator::setTurn(int rotation, bool mirrored)
{
    const int turned = ((rotation % 360) + 360) % 360;
    if (turned == canvas->viewRotation && mirrored == canvas->viewMirrored)
        return;
    canvas->viewRotation = turned;
    canvas->viewMirrored = mirrored;
    canvas->panOffset = canvas->view().clampedOffset(canvas->panOffset, pictureSize());
    anchored = false;
    canvas->update();
    emit turnChanged();
}

void ViewNavigator::scrollBy(const QPointF &viewDistance)
{
    const CanvasView current = canvas->view();
    const qreal ratio = canvas->devicePixelRatioF();
    scrollRemainder += viewDistance * ratio;
    if (!(std::abs(scrollRemainder.x()) < CanvasView::DeviceReach
          && std::abs(scrollRemainder.y()) < CanvasView::DeviceReach))
        scrollRemainder = QPointF(qBound(-qreal(CanvasView::DeviceReach), scrollRemainder.x(),
                                         qreal(CanvasView::DeviceReach)),
                                  qBound(-qreal(CanvasView::DeviceReach), scrollRemainder.y(),
                                         qreal(CanvasView::DeviceReach)));
    if (!current.isPlain()) {
        // The picture moves with the wheel's direction, as in any scrolled view.
        const QPoint device = scrollRemainder.toPoint();
        scrollRemainder -= QPointF(device);
        setOffset(current.offsetAfterDrag(canvas->panOffset, device));
        return;
    }
    const int z = current.zoom();
    const QPoint layerDistance(int(scrollRemainder.x() / z), int(scrollRemainder.y() / z));
    scrollRemainder -= QPointF(layerDistance * z);
    // The picture moves with the wheel's direction, as in any scrolled view.
    setOffset(canvas->panOffset - layerDistance);
}

bool ViewNavigator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != canvas)
        return false;
    switch (event->type()) {
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // In 64 bits: a delta may be anything an int holds.
            const qint64 turned = qint64(wheelZoom)
                    + (wheel->angleDelta().y() != 0 ? wheel->angleDelta().y()
                                                    : wheel->angleDelta().x());
            const qint64 steps = turned / WheelStep;
            wheelZoom = int(turned - steps * WheelStep);
            if (steps != 0)
                zoomBy(int(qBound(qint64(-100), steps, qint64(100))), wheel->position());
        } else {
            QPointF distance = wheel->pixelDelta();
            if (distance.isNull())
                distance = QPointF(wheel->angleDelta()) / WheelStep
                        * (QApplication::wheelScrollLines() * LinePixels);
            if ((wheel->modifiers() & Qt::ShiftModifier) && distance.x() == 0)
                distance = QPointF(distance.y(), 0);
            scrollBy(distance);
        }
        wheel->accept();
        return true;
    }
    case QEvent::NativeGesture: {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::BeginNativeGesture
            || gesture->gestureType() == Qt::EndNativeGesture) {
            pinchScale = 1;
        } else if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            pinchScale *= 1 + gesture->value();
            if (pinchScale >= PinchStep || pinchScale <= 1 / PinchStep) {
                zoomBy(pinchScale > 1 ? 1 : -1, gesture->position());
                pinchScale = 1;
            }
        }
        event->accept();
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Space)
            return false;
        if (!key->isAutoRepeat()) {
            spaceHeld = event->type() == QEvent::KeyPress;
            anchored = false;
        }
        key->accept();
        return true;
    }
    case QEvent::FocusOut:
        // The release would go elsewhere.
        spaceHeld = false;
        anchored = false;
        return false;
    default:
        return false;
    }
}
