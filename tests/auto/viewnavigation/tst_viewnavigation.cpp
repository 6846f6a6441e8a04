#include "canvas/canvasview.h"
#include "canvas/tabletcanvas.h"
#include "canvas/viewnavigator.h"
#include "imagediff.h"
#include "pointerinput.h"
#include "ui/mainwindow.h"
#include "windowinput.h"

#include <QNativeGestureEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <limits>
#include <memory>

// Moving the view: pan drags, the wheel, a pinch, Space; and the ring, which
// shows only where the pointer is.
class TestViewNavigation : public QObject
{
    Q_OBJECT

private slots:
    void panDragFollowsPointer_data();
    void panDragFollowsPointer();
    void wholePictureReachable_data();
    void wholePictureReachable();
    void wheelZoomKeepsPointUnderPointer_data();
    void wheelZoomKeepsPointUnderPointer();
    void wheelScrolls_data();
    void wheelScrolls();
    void pinchZooms();
    void spaceTurnsDragIntoPan();
    void zoomButtonAndResizeKeepPictureInView();
    void ringOnlyWherePointerIs();
};

namespace {

constexpr QSize CanvasSize(400, 300);

// A 400 x 300 canvas with a pen that draws: black, opaque, 1 pixel wide.
std::unique_ptr<TabletCanvas> makeCanvas()
{
    auto canvas = std::make_unique<TabletCanvas>();
    canvas->resize(CanvasSize);
    canvas->penColor = Qt::black;
    canvas->alphaSource = 2;
    canvas->widthSource = 2;
    return canvas;
}

} // namespace

void TestViewNavigation::panDragFollowsPointer_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    // Movements that are whole layer pixels at every zoom.
    for (int zoom : {1, 2, 4, 8}) {
        QTest::addRow("zoom %d, up and left", zoom) << zoom << QPoint(200, 150) << QPoint(160, 126);
        QTest::addRow("zoom %d, down and right", zoom)
                << zoom << QPoint(100, 100) << QPoint(180, 156);
        QTest::addRow("zoom %d, small", zoom) << zoom << QPoint(50, 60) << QPoint(58, 44);
    }
}

// The layer pixel under the press is under the pointer when the drag ends:
// the offset changes by the movement in layer pixels; the press alone, and
// the drag, leave the layers untouched.
void TestViewNavigation::panDragFollowsPointer()
{
    QFETCH(int, zoom);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    auto canvas = makeCanvas();
    canvas->panMode = true;
    canvas->zoomFactor = zoom;
    const QPoint start(100, 80);
    canvas->panOffset = start;
    const QPoint grabbed = canvas->view().viewToLayer(from);
    const QList<QImage> before = canvas->layers;

    sendMouse(canvas.get(), QEvent::MouseButtonPress, from);
    QCOMPARE(canvas->panOffset, start);
    sendMouse(canvas.get(), QEvent::MouseMove, (from + to) / 2);
    sendMouse(canvas.get(), QEvent::MouseMove, to);
    sendMouse(canvas.get(), QEvent::MouseButtonRelease, to);

    QCOMPARE(canvas->panOffset, start - (to - from) / zoom);
    QCOMPARE(canvas->view().viewToLayer(to), grabbed);
    QCOMPARE(canvas->layers, before);

    // A second drag goes on from where the first one left the view.
    const QPoint after = canvas->panOffset;
    mouseStroke(canvas.get(), {to, to + QPoint(8, 8)});
    QCOMPARE(canvas->panOffset, after - QPoint(8, 8) / zoom);
}

void TestViewNavigation::wholePictureReachable_data()
{
    QTest::addColumn<int>("zoom");
    for (int zoom : {1, 2, 4, 8})
        QTest::addRow("zoom %d", zoom) << zoom;
}

// A 5000 x 4000 picture on a 400 x 300 canvas: dragging far enough brings
// each of its corners into view, and however far the drag goes, part of
// the picture stays in view.
void TestViewNavigation::wholePictureReachable()
{
    QFETCH(int, zoom);
    auto canvas = makeCanvas();
    const QSize picture(5000, 4000);
    QImage &layer = canvas->layers[1];
    layer = QImage(picture, TabletCanvas::LayerFormat);
    layer.fill(Qt::transparent);
    const QPoint corners[] = {QPoint(0, 0), QPoint(4999, 0), QPoint(0, 3999), QPoint(4999, 3999)};
    for (const QPoint &corner : corners)
        layer.setPixelColor(corner, Qt::red);
    canvas->zoomFactor = zoom;
    canvas->panMode = true;

    // Drags until the view stops moving, each across most of the canvas.
    const auto dragFully = [&](const QPoint &movement) {
        for (int i = 0; i < 1000; ++i) {
            const QPoint before = canvas->panOffset;
            const QPoint from = QPoint(200, 150) - movement / 2;
            mouseStroke(canvas.get(), {from, from + movement});
            if (canvas->panOffset == before)
                return;
        }
    };
    const QSize extent = canvas->view().layerExtent(CanvasSize);
    for (const QPoint &movement :
         {QPoint(-320, -240), QPoint(320, 0), QPoint(-320, 240), QPoint(320, 0)}) {
        dragFully(movement);
        // Every corner of the picture the drag went towards is on screen.
        const QRect shownArea(canvas->panOffset, extent);
        int shownCorners = 0;
        const QImage view = canvas->grab().toImage();
        for (const QPoint &corner : corners) {
            if (!shownArea.contains(corner))
                continue;
            ++shownCorners;
            const QPoint at = canvas->view().layerToView(QRect(corner, QSize(1, 1))).topLeft();
            QCOMPARE(view.pixelColor(at), QColor(Qt::red));
        }
        QCOMPARE(shownCorners, 1);
        // Part of the picture, and at most that much of nothing, is in view.
        const QRect kept = shownArea & QRect(QPoint(0, 0), picture);
        QCOMPARE(kept.width(), qMin(CanvasView::KeptInView, extent.width()));
        QCOMPARE(kept.height(), qMin(CanvasView::KeptInView, extent.height()));
    }
}

void TestViewNavigation::wheelZoomKeepsPointUnderPointer_data()
{
    // Zoom steps: the power of 2 the view magnifies by, -4 (1/16) to 5 (32).
    QTest::addColumn<int>("step");
    QTest::addColumn<QList<int>>("deltas"); // vertical wheel deltas with Ctrl held
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("changes"); // zoomChanged signals

    QTest::newRow("1 to 2") << 0 << QList<int>{120} << QPoint(200, 150) << 1 << 1;
    QTest::newRow("2 to 8 in one turn") << 1 << QList<int>{240} << QPoint(37, 251) << 3 << 1;
    QTest::newRow("8 to 16") << 3 << QList<int>{120} << QPoint(390, 10) << 4 << 1;
    QTest::newRow("32 stays 32") << 5 << QList<int>{120} << QPoint(390, 10) << 5 << 0;
    QTest::newRow("4 to 2") << 2 << QList<int>{-120} << QPoint(123, 45) << 1 << 1;
    QTest::newRow("8 to 1") << 3 << QList<int>{-120, -120, -120} << QPoint(333, 222) << 0 << 3;
    QTest::newRow("1 to 1/2") << 0 << QList<int>{-120} << QPoint(10, 10) << -1 << 1;
    QTest::newRow("1/2 to 1/16") << -1 << QList<int>{-360} << QPoint(211, 133) << -4 << 1;
    QTest::newRow("1/16 stays 1/16") << -4 << QList<int>{-120} << QPoint(10, 10) << -4 << 0;
    QTest::newRow("1/4 to 2") << -2 << QList<int>{120, 120, 120} << QPoint(77, 290) << 1 << 3;
    QTest::newRow("far beyond the range")
            << 0 << QList<int>{std::numeric_limits<int>::max()} << QPoint(5, 5) << 5 << 1;
    QTest::newRow("half notches add up")
            << 0 << QList<int>{60, 30, 30} << QPoint(301, 99) << 1 << 1;
    QTest::newRow("half a notch does nothing") << 1 << QList<int>{60} << QPoint(200, 150) << 1 << 0;
}

// The zoom steps by factors of 2 from 1/16 to 32 about the pointer: the layer
// pixel under it stays under it (reduced, to within the block of layer
// pixels one device pixel shows).
void TestViewNavigation::wheelZoomKeepsPointUnderPointer()
{
    QFETCH(int, step);
    QFETCH(QList<int>, deltas);
    QFETCH(QPoint, pointer);
    QFETCH(int, expected);
    QFETCH(int, changes);
    auto canvas = makeCanvas();
    // A picture large enough that no zoom here reaches its edges.
    canvas->layers[1] = QImage(QSize(30000, 30000), TabletCanvas::LayerFormat);
    canvas->zoomFactor = step > 0 ? 1 << step : 1;
    canvas->zoomReduction = step < 0 ? 1 << -step : 1;
    canvas->panOffset = QPoint(12000, 11520);
    const QPoint under = canvas->view().viewToLayer(pointer);
    const int reducedBefore = canvas->zoomReduction;
    QSignalSpy zoomed(canvas.get(), &TabletCanvas::zoomChanged);

    for (int delta : deltas)
        sendWheel(canvas.get(), pointer, QPoint(0, delta), Qt::ControlModifier);
    QCOMPARE(canvas->navigation()->zoomStep(), expected);
    QCOMPARE(canvas->zoomFactor, expected > 0 ? 1 << expected : 1);
    QCOMPARE(canvas->zoomReduction, expected < 0 ? 1 << -expected : 1);
    if (reducedBefore == 1 && canvas->zoomReduction == 1) {
        QCOMPARE(canvas->view().viewToLayer(pointer), under);
    } else {
        // A reduced view's offset lies on whole blocks: within a block of it.
        const int reach = qMax(reducedBefore, canvas->zoomReduction);
        const QRect block = canvas->view().deviceToLayer(QRect(pointer, QSize(1, 1)));
        QVERIFY2(block.adjusted(-reach, -reach, reach, reach).contains(under),
                 qPrintable(QStringLiteral("%1,%2 is not under the pointer")
                                    .arg(under.x())
                                    .arg(under.y())));
    }
    QCOMPARE(zoomed.count(), changes);
}

void TestViewNavigation::wheelScrolls_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("angle");
    QTest::addColumn<QPoint>("pixels");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QPoint>("movement"); // of the offset, in layer pixels

    // A notch scrolls three lines of 20 view pixels; the picture moves with
    // the wheel, so turning it towards the user shows what lies below.
    QTest::newRow("down") << 1 << QPoint(0, -120) << QPoint() << false << QPoint(0, 60);
    QTest::newRow("up at zoom 2") << 2 << QPoint(0, 120) << QPoint() << false << QPoint(0, -30);
    QTest::newRow("Shift: sideways") << 1 << QPoint(0, -120) << QPoint() << true << QPoint(60, 0);
    QTest::newRow("sideways wheel") << 4 << QPoint(240, 0) << QPoint() << false << QPoint(-30, 0);
    QTest::newRow("touchpad pixels")
            << 1 << QPoint(0, -24) << QPoint(-7, -11) << false << QPoint(7, 11);
    QTest::newRow("touchpad pixels at zoom 8")
            << 8 << QPoint(0, -24) << QPoint(0, -4) << false << QPoint(0, 0);
}

void TestViewNavigation::wheelScrolls()
{
    QFETCH(int, zoom);
    QFETCH(QPoint, angle);
    QFETCH(QPoint, pixels);
    QFETCH(bool, shift);
    QFETCH(QPoint, movement);
    auto canvas = makeCanvas();
    canvas->layers[1] = QImage(QSize(2000, 2000), TabletCanvas::LayerFormat);
    canvas->zoomFactor = zoom;
    canvas->panOffset = QPoint(500, 500);
    sendWheel(canvas.get(), QPoint(100, 100), angle, shift ? Qt::ShiftModifier : Qt::NoModifier,
              pixels);
    QCOMPARE(canvas->panOffset, QPoint(500, 500) + movement);
    QCOMPARE(canvas->zoomFactor, zoom);
    // What is left over from small movements adds up: two more at zoom 8
    // make the 12 view pixels one layer pixel.
    if (zoom == 8 && !pixels.isNull()) {
        sendWheel(canvas.get(), QPoint(100, 100), angle, Qt::NoModifier, pixels);
        sendWheel(canvas.get(), QPoint(100, 100), angle, Qt::NoModifier, pixels);
        QCOMPARE(canvas->panOffset, QPoint(500, 501));
    }
}

// A pinch that spreads the fingers steps the zoom up about the point between
// them once its scale reaches one and a half; pinching in steps it down.
void TestViewNavigation::pinchZooms()
{
    auto canvas = makeCanvas();
    canvas->layers[1] = QImage(QSize(4000, 4000), TabletCanvas::LayerFormat);
    canvas->panOffset = QPoint(1000, 1000);
    const QPoint centre(150, 100);
    const QPoint under = canvas->view().viewToLayer(centre);
    const auto pinch = [&](Qt::NativeGestureType type, qreal value) {
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, centre, centre,
                                  canvas->mapToGlobal(centre), value, QPointF());
        QCoreApplication::sendEvent(canvas.get(), &event);
    };
    pinch(Qt::BeginNativeGesture, 0);
    pinch(Qt::ZoomNativeGesture, 0.2);
    pinch(Qt::ZoomNativeGesture, 0.2);
    QCOMPARE(canvas->zoomFactor, 1);
    pinch(Qt::ZoomNativeGesture, 0.1);
    QCOMPARE(canvas->zoomFactor, 2);
    QCOMPARE(canvas->view().viewToLayer(centre), under);
    pinch(Qt::EndNativeGesture, 0);

    pinch(Qt::BeginNativeGesture, 0);
    pinch(Qt::ZoomNativeGesture, -0.4);
    QCOMPARE(canvas->zoomFactor, 1);
    QCOMPARE(canvas->view().viewToLayer(centre), under);
}

// Holding Space, a drag pans instead of drawing; released, drags draw again.
void TestViewNavigation::spaceTurnsDragIntoPan()
{
    auto canvas = makeCanvas();
    canvas->panOffset = QPoint(50, 40);
    // A copy that shares the layer list, as a history's would: panning must
    // not detach the canvas's list from its currentLayer.
    const QList<QImage> before = canvas->layers;

    QTest::keyPress(canvas.get(), Qt::Key_Space);
    QTest::keyPress(canvas.get(), Qt::Key_Space, Qt::NoModifier); // held: the key repeats
    mouseStroke(canvas.get(), {QPoint(200, 150), QPoint(180, 140), QPoint(150, 120)});
    QCOMPARE(canvas->panOffset, QPoint(100, 70));
    QCOMPARE(canvas->layers, before);

    QTest::keyRelease(canvas.get(), Qt::Key_Space);
    mouseStroke(canvas.get(), {QPoint(100, 100), QPoint(200, 100)});
    QCOMPARE(canvas->panOffset, QPoint(100, 70));
    QVERIFY(qGray(canvas->layers[0].pixel(250, 170)) < 200); // drawn where the view shows it

    // Space pressed in the middle of a stroke pans from there on.
    sendMouse(canvas.get(), QEvent::MouseButtonPress, QPoint(100, 200));
    sendMouse(canvas.get(), QEvent::MouseMove, QPoint(110, 200));
    QTest::keyPress(canvas.get(), Qt::Key_Space);
    sendMouse(canvas.get(), QEvent::MouseMove, QPoint(120, 200));
    sendMouse(canvas.get(), QEvent::MouseMove, QPoint(100, 190));
    sendMouse(canvas.get(), QEvent::MouseButtonRelease, QPoint(100, 190));
    QTest::keyRelease(canvas.get(), Qt::Key_Space);
    QCOMPARE(canvas->panOffset, QPoint(120, 80));

    // Losing the keyboard forgets the key: its release goes elsewhere.
    QTest::keyPress(canvas.get(), Qt::Key_Space);
    QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(canvas.get(), &focusOut);
    mouseStroke(canvas.get(), {QPoint(100, 250), QPoint(200, 250)});
    QCOMPARE(canvas->panOffset, QPoint(120, 80));
}

// The picture dragged as far right and down as it goes at zoom 1: the Zoom
// button and a smaller window keep the offset where they can and move it as
// little as needed for part of the picture to stay in view.
void TestViewNavigation::zoomButtonAndResizeKeepPictureInView()
{
    auto *canvas = new TabletCanvas;
    MainWindow window(canvas);
    window.setWindowState(Qt::WindowNoState);
    window.setGeometry(0, 0, 800, 1005);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(canvas->geometry().bottom(), 1004);
    const QRect picture = canvas->layers[0].rect();
    const auto inView = [&] {
        return QRect(canvas->panOffset, canvas->view().layerExtent(canvas->size())) & picture;
    };
    canvas->panMode = true;
    for (int i = 0; i < 4; ++i)
        mouseStroke(canvas, {QPoint(10, 10), QPoint(700, 600)});
    QCOMPARE(inView().size(), QSize(64, 64));

    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      window.zoomButton->geometry().center());
    QCOMPARE(canvas->zoomFactor, 2);
    QCOMPARE(inView().size(), QSize(64, 64));
    // Where the offset shows part of the picture, zooming keeps it.
    mouseStroke(canvas, {QPoint(700, 700), QPoint(10, 10)});
    mouseStroke(canvas, {QPoint(700, 700), QPoint(10, 10)});
    const QPoint kept = canvas->panOffset;
    QVERIFY(kept.x() > 0 && kept.y() > 0);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      window.zoomButton->geometry().center());
    QCOMPARE(canvas->panOffset, kept);

    // Back at zoom 1, as far right and down again, in a smaller window.
    canvas->zoomFactor = 1;
    for (int i = 0; i < 4; ++i)
        mouseStroke(canvas, {QPoint(10, 10), QPoint(700, 600)});
    QCOMPARE(inView().size(), QSize(64, 64));
    window.resize(420, 500);
    QTRY_COMPARE(canvas->width(), 420);
    QCOMPARE(inView().size(), QSize(64, 64));
}

// In a window, as the pointer comes and goes through the window system.
void TestViewNavigation::ringOnlyWherePointerIs()
{
    auto *canvas = new TabletCanvas;
    MainWindow window(canvas);
    window.setWindowState(Qt::WindowNoState);
    window.setGeometry(0, 0, 800, 1005);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(canvas->geometry().bottom(), 1004);

    // The canvas alone, without the buttons over it: white but for the ring.
    const auto ringShown = [canvas] {
        const QImage view = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return boundsOfPixelsOtherThan(view, qRgb(255, 255, 255));
    };
    const QRect nowhere;
    QCOMPARE(ringShown(), nowhere);

    const QPoint place(300, 300);
    windowMouse(canvas, QEvent::MouseMove, place, Qt::NoButton, Qt::NoButton);
    QCOMPARE(ringShown(), QRect(place - QPoint(8, 8), QSize(16, 16)));

    // Over a panel button the canvas is left.
    QPushButton *button = window.layerButtons[0];
    windowMouse(canvas, QEvent::MouseMove, canvas->mapFrom(&window, button->geometry().center()),
                Qt::NoButton, Qt::NoButton);
    QTRY_COMPARE(ringShown(), nowhere);
    windowMouse(canvas, QEvent::MouseMove, place, Qt::NoButton, Qt::NoButton);
    QTRY_COMPARE(ringShown(), QRect(place - QPoint(8, 8), QSize(16, 16)));

    // Out of the window.
    QWindowSystemInterface::handleLeaveEvent(window.windowHandle());
    QWindowSystemInterface::flushWindowSystemEvents();
    QTRY_COMPARE(ringShown(), nowhere);
}

QTEST_MAIN(TestViewNavigation)
#include "tst_viewnavigation.moc"
