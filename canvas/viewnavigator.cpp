#include "canvas/viewnavigator.h"

#include "canvas/canvasview.h"
#include "canvas/tabletcanvas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>

#include <cmath>

namespace {

constexpr int WheelStep = 120;   // eighths of a degree in one wheel notch
constexpr int LinePixels = 20;   // view pixels a wheel line scrolls
constexpr qreal PinchStep = 1.5; // the pinch scale that steps the zoom once
constexpr int ZoomLevels[] = {1, 2, 4, 8};

// The next zoom level up (steps > 0) or down from any factor.
int steppedZoom(int zoom, int steps)
{
    int result = zoom;
    for (; steps > 0; --steps) {
        for (int level : ZoomLevels) {
            if (level > result) {
                result = level;
                break;
            }
        }
    }
    for (; steps < 0; ++steps) {
        int lower = result;
        for (int level : ZoomLevels) {
            if (level < result)
                lower = level;
        }
        result = lower;
    }
    return result;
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
    const QPoint held
            = CanvasView::clampOffset(offset, canvas->zoomFactor, deviceViewSize(), pictureSize());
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

void ViewNavigator::zoomBy(int steps, const QPointF &view)
{
    const int zoom = steppedZoom(canvas->zoomFactor, steps);
    if (zoom == canvas->zoomFactor)
        return;
    const CanvasView current = canvas->view();
    const QPoint offset = current.offsetForZoom(zoom, current.toDevice(view));
    canvas->zoomFactor = zoom;
    canvas->panOffset = CanvasView::clampOffset(offset, zoom, deviceViewSize(), pictureSize());
    // A drag in progress goes on from here at the new zoom.
    anchored = false;
    canvas->update();
    emit zoomChanged();
}

void ViewNavigator::scrollBy(const QPointF &viewDistance)
{
    const CanvasView current = canvas->view();
    const qreal ratio = canvas->devicePixelRatioF();
    scrollRemainder += viewDistance * ratio;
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
            wheelZoom += wheel->angleDelta().y() != 0 ? wheel->angleDelta().y()
                                                      : wheel->angleDelta().x();
            const int steps = wheelZoom / WheelStep;
            wheelZoom -= steps * WheelStep;
            if (steps != 0)
                zoomBy(steps, wheel->position());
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
