#include "app/tabletapplication.h"
#include "canvas/tabletcanvas.h"
#include "coatreference.h"
#include "ui/mainwindow.h"

#include "canvasspy.h"
#include "modaldialogdriver.h"
#include "pointerinput.h"
#include "strokecanvas.h"
#include "tabletdevice.h"
#include "windowinput.h"

#include <QColorDialog>
#include <QDialog>
#include <QPaintEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QStatusTipEvent>
#include <QWindow>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>

#include <memory>

// Strokes as the layers record them, fed by real mouse and tablet events.
class TestPenStrokes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void pressAndReleasePaintsDab();
    void segmentMapping_data();
    void segmentMapping();
    void penUpMovesOnlyMoveTheRing();
    void tools_data();
    void tools();
    void panDrag();
    void airbrushDabs();
    void deviceKinds_data();
    void deviceKinds();
    void doubleClickStartsStroke();
    void resizeDuringStrokeContinuesIt();
    void synthesizedMouseBesideTabletDrawsOnce();
    void touchSynthesizedMouseDraws();
    void moveRepaintsWhatChanged_data();
    void moveRepaintsWhatChanged();
    void screenMatchesFullRepaint_data();
    void screenMatchesFullRepaint();
    void tabletThroughWindowSystem();
    void tabletEventsAreAccepted();
    void strokeLeavingCanvas_data();
    void strokeLeavingCanvas();
    void focusLossMidStroke_data();
    void focusLossMidStroke();
    void tabletPressureScale_data();
    void tabletPressureScale();
    void onlyPrimaryButtonDraws_data();
    void onlyPrimaryButtonDraws();
    void penNeverLeftDown_data();
    void penNeverLeftDown();
    void eraserEndErases_data();
    void eraserEndErases();
    void tiltFromTabletEvents_data();
    void tiltFromTabletEvents();
    void subPixelPositionsKept();

private:
    QPointingDevice *stylus = nullptr;
    QPointingDevice *eraserEnd = nullptr;
    QPointingDevice *airbrush = nullptr;
    QPointingDevice *touchScreen = nullptr;
};

namespace {

// A stroke canvas inside a shown window, at (10, 30) of its 240 x 200, as in
// the program: Qt 6.4 passes hovering tablet moves on only to a window's child
// widgets. Null if the window could not be shown.
std::unique_ptr<TabletCanvas> hostedCanvas(QWidget *host)
{
    host->resize(240, 200);
    auto canvas = makeStrokeCanvas();
    canvas->setParent(host);
    canvas->move(10, 30);
    host->show();
    if (!QTest::qWaitForWindowExposed(host))
        return nullptr;
    return canvas;
}

// A stroke canvas on screen, for the repaint tests: a pen of the device kind whose
// width follows pressure (minWidth + 255 / widthDivisor for a mouse), at a zoom
// and pan offset. Null if it could not be shown.
std::unique_ptr<TabletCanvas> shownPenCanvas(int kind, int zoom, const QPoint &pan, int minWidth,
                                             int widthDivisor)
{
    auto canvas = makeStrokeCanvas();
    canvas->deviceKind = kind;
    canvas->zoomFactor = zoom;
    canvas->panOffset = pan;
    canvas->widthSource = 0;
    canvas->minWidth = minWidth;
    canvas->widthDivisor = widthDivisor;
    canvas->show();
    if (!QTest::qWaitForWindowExposed(canvas.get()))
        return nullptr;
    return canvas;
}

// QRegion::contains(QRect) only tells whether they overlap.
bool covers(const QRegion &region, const QRect &rect)
{
    return (QRegion(rect) - region).isEmpty();
}

} // namespace

void TestPenStrokes::initTestCase()
{
    stylus = makeTabletDevice(this, "test stylus", 9001, QInputDevice::DeviceType::Stylus,
                              QPointingDevice::PointerType::Pen);
    eraserEnd = makeTabletDevice(this, "test stylus eraser", 9002, QInputDevice::DeviceType::Stylus,
                                 QPointingDevice::PointerType::Eraser);
    airbrush = makeTabletDevice(this, "test airbrush", 9003, QInputDevice::DeviceType::Airbrush,
                                QPointingDevice::PointerType::Pen);
    touchScreen = makeTabletDevice(this, "test touch screen", 9004,
                                   QInputDevice::DeviceType::TouchScreen,
                                   QPointingDevice::PointerType::Finger);
}

// A tap leaves a mark: the dab of the pen's width (1) about the press.
void TestPenStrokes::pressAndReleasePaintsDab()
{
    auto canvas = makeStrokeCanvas();
    const QImage before = *canvas->currentLayer;
    sendMouse(canvas.get(), QEvent::MouseButtonPress, QPoint(30, 30));
    QVERIFY(canvas->penDown);
    QCOMPARE(*canvas->currentLayer, before); // only at the release
    sendMouse(canvas.get(), QEvent::MouseButtonRelease, QPoint(30, 30));
    QVERIFY(!canvas->penDown);
    QCOMPARE(changedArea(before, *canvas->currentLayer), QRect(29, 29, 2, 2));
}

// A stroke's segment, drawn as a round-capped line through the layer points
// it must map to (view / zoom + pan, finer than a pixel), is the reference:
// another start or end gives other pixels.
void TestPenStrokes::segmentMapping_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("pan");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("move");
    QTest::addColumn<QPointF>("layerFrom");
    QTest::addColumn<QPointF>("layerTo");

    QTest::newRow("first segment starts at the press")
            << 1 << QPoint() << QPoint(20, 30) << QPoint(60, 50) << QPointF(20, 30)
            << QPointF(60, 50);
    QTest::newRow("zoom 2") << 2 << QPoint() << QPoint(10, 10) << QPoint(21, 10) << QPointF(5, 5)
                            << QPointF(10.5, 5);
    QTest::newRow("zoom 4 pan") << 4 << QPoint(100, 40) << QPoint(3, 3) << QPoint(7, 7)
                                << QPointF(100.75, 40.75) << QPointF(101.75, 41.75);
    QTest::newRow("zoom 8 pan") << 8 << QPoint(30, 20) << QPoint(15, 17) << QPoint(100, 60)
                                << QPointF(31.875, 22.125) << QPointF(42.5, 27.5);
}

void TestPenStrokes::segmentMapping()
{
    QFETCH(int, zoom);
    QFETCH(QPoint, pan);
    QFETCH(QPoint, press);
    QFETCH(QPoint, move);
    QFETCH(QPointF, layerFrom);
    QFETCH(QPointF, layerTo);

    auto canvas = makeStrokeCanvas();
    canvas->zoomFactor = zoom;
    canvas->panOffset = pan;
    const QImage blank = *canvas->currentLayer;

    mouseStroke(canvas.get(), {press, move});

    const CoatReference expected
            = polylineReference(blank, {layerFrom, layerTo}, 1.0, Qt::black, 0);
    QVERIFY(expected.image != blank); // the reference line is not empty
    const QString mismatch = coatMismatch(*canvas->currentLayer, expected);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // A start or an end a pixel away is told apart.
    const QString shifted = coatMismatch(
            *canvas->currentLayer,
            polylineReference(blank, {layerFrom + QPointF(1, 0), layerTo}, 1.0, Qt::black, 0));
    QVERIFY(!shifted.isEmpty());
}

void TestPenStrokes::penUpMovesOnlyMoveTheRing()
{
    auto canvas = makeStrokeCanvas();
    const QImage before = *canvas->currentLayer;
    sendMouse(canvas.get(), QEvent::MouseMove, QPoint(10, 20));
    sendMouse(canvas.get(), QEvent::MouseMove, QPoint(80, 90));
    sendMouse(canvas.get(), QEvent::MouseMove, QPoint(150, 40));
    QCOMPARE(*canvas->currentLayer, before);
    QCOMPARE(canvas->ringPos, QPoint(150, 40));
    QCOMPARE(canvas->recentPoints[0], QPoint(150, 40));
    QCOMPARE(canvas->recentPoints[1], QPoint(80, 90));
    QCOMPARE(canvas->recentPoints[2], QPoint(10, 20));

    // The ring shows where the pointer is now, and no longer where it was.
    const QImage view = canvas->grab().toImage();
    QCOMPARE(view.pixelColor(150, 40 - 8), QColor(Qt::black));
    QCOMPARE(view.pixelColor(80, 90 - 8), QColor(Qt::white));
}

// A wide horizontal stroke over a blue square in layer 1, with a translucent
// red pen; the pixel in the middle of the stroke shows what the tool did.
void TestPenStrokes::tools_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QColor>("layerPixel"); // premultiplied, as the layer holds it
    QTest::addColumn<QColor>("viewPixel");

    QTest::newRow("pencil blends") << int(QPainter::CompositionMode_SourceOver)
                                   << QColor(127, 0, 128, 255) << QColor(127, 0, 128);
    QTest::newRow("brush replaces alpha") << int(QPainter::CompositionMode_Source)
                                          << QColor(127, 0, 0, 127) << QColor(255, 128, 128);
    QTest::newRow("eraser clears the current layer")
            << int(QPainter::CompositionMode_Clear) << QColor(0, 0, 0, 0) << QColor(Qt::white);
}

void TestPenStrokes::tools()
{
    QFETCH(int, mode);
    QFETCH(QColor, layerPixel);
    QFETCH(QColor, viewPixel);

    auto canvas = makeStrokeCanvas();
    canvas->currentLayer->fill(Qt::transparent);
    QPainter(canvas->currentLayer).fillRect(QRect(20, 20, 60, 60), Qt::blue);
    const QImage bottom = canvas->layers[0];
    canvas->compositionMode = mode;
    canvas->penColor = Qt::red;
    canvas->alphaSource = 0;
    canvas->opacityDivisor = 2; // a mouse's pressure 255 gives alpha 127
    canvas->minOpacity = 0;
    canvas->widthSource = 0;
    canvas->minWidth = 9;
    canvas->widthDivisor = 0;

    mouseStroke(canvas.get(), {QPoint(10, 50), QPoint(90, 50)});

    const QColor got = QColor::fromRgba(canvas->currentLayer->pixel(50, 50));
    QVERIFY2(qAbs(got.red() - layerPixel.red()) <= 1 && qAbs(got.green() - layerPixel.green()) <= 1
                     && qAbs(got.blue() - layerPixel.blue()) <= 1
                     && qAbs(got.alpha() - layerPixel.alpha()) <= 1,
             qPrintable(QString::number(got.rgba(), 16)));
    // Outside the stroke the blue square and the other layers are untouched.
    QCOMPARE(QColor::fromRgba(canvas->currentLayer->pixel(50, 70)), QColor(Qt::blue));
    QCOMPARE(canvas->layers[0], bottom);

    const QColor shown = canvas->grab().toImage().pixelColor(50, 50);
    QVERIFY2(qAbs(shown.red() - viewPixel.red()) <= 2
                     && qAbs(shown.green() - viewPixel.green()) <= 2
                     && qAbs(shown.blue() - viewPixel.blue()) <= 2,
             qPrintable(shown.name()));
}

void TestPenStrokes::panDrag()
{
    auto canvas = makeStrokeCanvas();
    canvas->panMode = true;
    canvas->zoomFactor = 2;
    const QImage before = *canvas->currentLayer;
    // The picture follows the pointer: a drag of (-110, -70) view pixels at
    // zoom 2 moves the offset by (55, 35) layer pixels.
    mouseStroke(canvas.get(), {QPoint(120, 80), QPoint(60, 40), QPoint(10, 10)});
    QCOMPARE(canvas->panOffset, QPoint(55, 35));
    QCOMPARE(*canvas->currentLayer, before);
    QCOMPARE(canvas->ringPos, QPoint(10, 10));
}

// Three 21 x 21 dabs at the three recent points, mapped like lines, painted
// over in the pen colour whatever the tool.
void TestPenStrokes::airbrushDabs()
{
    auto canvas = makeStrokeCanvas();
    canvas->deviceKind = 3;
    canvas->zoomFactor = 2;
    canvas->panOffset = QPoint(5, 0);
    canvas->compositionMode = QPainter::CompositionMode_Clear;
    const QImage before = *canvas->currentLayer;

    // Pressure 7 gives the solid pattern.
    tabletStroke(canvas.get(), stylus, {QPoint(40, 40), QPoint(100, 40), QPoint(160, 40)},
                 7.0 / 255.0);

    const QImage &layer = *canvas->currentLayer;
    // After the last move the recent points are view (160,40), (100,40) and
    // (40,40); the move before painted dabs at (100,40), (40,40), (40,40).
    for (const QPoint &centre : {QPoint(25, 20), QPoint(55, 20), QPoint(85, 20)})
        QCOMPARE(QColor::fromRgba(layer.pixel(centre)), QColor(Qt::black));
    // Between the dabs, and where unmapped view positions would have put one.
    for (const QPoint &gap : {QPoint(40, 20), QPoint(70, 20), QPoint(160, 40)})
        QCOMPARE(layer.pixel(gap), before.pixel(gap));
    QVERIFY(dabsFill(changedArea(before, layer), QRect(QPoint(15, 10), QPoint(95, 30))));
    QCOMPARE(canvas->fillBrush.style(), Qt::SolidPattern);
}

void TestPenStrokes::deviceKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<bool>("draws");

    const QString unsupported = "This input device is not supported by the example.";
    const QString unknown = "Unknown tablet device - treating as stylus";
    QTest::newRow("stylus") << int(TabletCanvas::StylusDevice) << QString() << true;
    QTest::newRow("puck") << int(TabletCanvas::PuckDevice) << unsupported << false;
    QTest::newRow("no device") << int(TabletCanvas::NoDevice) << unknown << true;
    QTest::newRow("out of range") << 7 << unknown << true;
}

void TestPenStrokes::deviceKinds()
{
    QFETCH(int, kind);
    QFETCH(QString, tip);
    QFETCH(bool, draws);

    auto canvas = makeStrokeCanvas();
    canvas->deviceKind = kind;
    CanvasSpy spy(canvas.get());
    const QImage before = *canvas->currentLayer;
    mouseStroke(canvas.get(), {QPoint(20, 20), QPoint(60, 20), QPoint(60, 60)});

    QCOMPARE(*canvas->currentLayer != before, draws);
    // One tip per move that paints, none for a press or a release.
    const QStringList tips = tip.isEmpty() ? QStringList() : QStringList{tip, tip};
    QCOMPARE(spy.tips, tips);
}

// Qt reports a quick second press as a double-click: it starts a stroke too.
void TestPenStrokes::doubleClickStartsStroke()
{
    auto canvas = makeStrokeCanvas();
    mouseStroke(canvas.get(), {QPoint(20, 20), QPoint(60, 20)});
    const QImage afterFirst = *canvas->currentLayer;

    sendMouse(canvas.get(), QEvent::MouseButtonDblClick, QPoint(20, 80));
    QVERIFY(canvas->penDown);
    sendMouse(canvas.get(), QEvent::MouseMove, QPoint(60, 80));
    sendMouse(canvas.get(), QEvent::MouseButtonRelease, QPoint(60, 80));
    QCOMPARE(changedArea(afterFirst, *canvas->currentLayer), QRect(QPoint(19, 79), QPoint(60, 80)));
}

// A resize while the pen is down (the window maximized mid-stroke) keeps the
// stroke going from the pen's place, not from the view's corner.
void TestPenStrokes::resizeDuringStrokeContinuesIt()
{
    auto canvas = makeStrokeCanvas();
    canvas->show(); // a hidden widget gets its resize event only when shown
    QVERIFY(QTest::qWaitForWindowExposed(canvas.get()));
    sendMouse(canvas.get(), QEvent::MouseButtonPress, QPoint(150, 100));
    canvas->resize(700, 500);
    QCOMPARE(canvas->layers[1].size(), QSize(700, 500));
    const QImage before = *canvas->currentLayer;
    sendMouse(canvas.get(), QEvent::MouseMove, QPoint(170, 100));
    sendMouse(canvas.get(), QEvent::MouseButtonRelease, QPoint(170, 100));
    QCOMPARE(changedArea(before, *canvas->currentLayer), QRect(QPoint(149, 99), QPoint(170, 100)));
}

// Mouse events Qt synthesized from tablet input, arriving beside the tablet
// events themselves, leave the stroke exactly as the tablet alone draws it.
void TestPenStrokes::synthesizedMouseBesideTabletDrawsOnce()
{
    const QList<QPoint> points{QPoint(20, 20), QPoint(70, 40), QPoint(120, 30)};
    auto tabletOnly = makeStrokeCanvas();
    tabletOnly->alphaSource = 0;
    tabletOnly->opacityDivisor = 1;
    tabletOnly->minOpacity = 0;
    tabletStroke(tabletOnly.get(), stylus, points, 0.4);
    QVERIFY(*tabletOnly->currentLayer != makeStrokeCanvas()->layers[1]);

    auto both = makeStrokeCanvas();
    both->alphaSource = 0;
    both->opacityDivisor = 1;
    both->minOpacity = 0;
    const auto synth = Qt::MouseEventSynthesizedByQt;
    sendTablet(both.get(), stylus, QEvent::TabletPress, points[0], 0.4);
    sendMouse(both.get(), QEvent::MouseButtonPress, points[0] + QPoint(0, 50), synth, stylus);
    for (const QPoint &point : points.mid(1)) {
        sendTablet(both.get(), stylus, QEvent::TabletMove, point, 0.4);
        sendMouse(both.get(), QEvent::MouseMove, point + QPoint(0, 50), synth, stylus);
    }
    sendTablet(both.get(), stylus, QEvent::TabletRelease, points.last(), 0);
    sendMouse(both.get(), QEvent::MouseButtonRelease, points.last() + QPoint(0, 50), synth, stylus);

    QCOMPARE(*both->currentLayer, *tabletOnly->currentLayer);
    QCOMPARE(both->recentPoints[0], points.last());
}

// A touch screen gives only mouse events that Qt made from the touches.
void TestPenStrokes::touchSynthesizedMouseDraws()
{
    auto canvas = makeStrokeCanvas();
    const QImage before = *canvas->currentLayer;
    const auto synth = Qt::MouseEventSynthesizedByQt;
    sendMouse(canvas.get(), QEvent::MouseButtonPress, QPoint(20, 20), synth, touchScreen);
    sendMouse(canvas.get(), QEvent::MouseMove, QPoint(60, 20), synth, touchScreen);
    sendMouse(canvas.get(), QEvent::MouseButtonRelease, QPoint(60, 20), synth, touchScreen);
    QCOMPARE(changedArea(before, *canvas->currentLayer), QRect(QPoint(19, 19), QPoint(60, 20)));
}

// After a move, the repaint covers every view pixel showing a changed layer
// pixel and the ring's old and new places, and not the whole canvas.
void TestPenStrokes::moveRepaintsWhatChanged_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("pan");
    QTest::addColumn<int>("widthDivisor");
    QTest::addColumn<bool>("penDown");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");

    QTest::addColumn<QPoint>("untouched"); // a view point far from all that changed

    QTest::newRow("pen up") << 2 << 1 << QPoint() << 100 << false << QPoint(30, 30)
                            << QPoint(150, 110) << QPoint(100, 60);
    QTest::newRow("long thin segment") << 2 << 1 << QPoint() << 100 << true << QPoint(20, 20)
                                       << QPoint(180, 130) << QPoint(190, 5);
    QTest::newRow("wide segment zoom 2 pan")
            << 2 << 2 << QPoint(7, 3) << 10 << true << QPoint(20, 60) << QPoint(160, 80)
            << QPoint(100, 140);
    QTest::newRow("segment zoom 8 pan") << 2 << 8 << QPoint(2, 1) << 100 << true << QPoint(40, 40)
                                        << QPoint(120, 100) << QPoint(190, 145);
    QTest::newRow("airbrush zoom 4 pan") << 3 << 4 << QPoint(1, 2) << 100 << true << QPoint(20, 30)
                                         << QPoint(100, 70) << QPoint(180, 130);
}

void TestPenStrokes::moveRepaintsWhatChanged()
{
    QFETCH(int, kind);
    QFETCH(int, zoom);
    QFETCH(QPoint, pan);
    QFETCH(int, widthDivisor);
    QFETCH(bool, penDown);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QPoint, untouched);

    auto canvas = shownPenCanvas(kind, zoom, pan, 1, widthDivisor);
    QVERIFY(canvas);

    sendMouse(canvas.get(), QEvent::MouseMove, from);
    if (penDown)
        sendMouse(canvas.get(), QEvent::MouseButtonPress, from);
    CanvasSpy spy(canvas.get());
    canvas->repaint(); // nothing pending any more
    spy.paints.clear();
    const QImage before = *canvas->currentLayer;
    const QPoint oldRing = canvas->ringPos;

    sendMouse(canvas.get(), QEvent::MouseMove, to);
    QVERIFY(QTest::qWaitFor([&] { return !spy.paints.isEmpty(); }, 5000));
    QRegion painted;
    for (const QRegion &region : spy.paints)
        painted += region;

    const QRect ring(-8, -8, 16, 16);
    QVERIFY(covers(painted, ring.translated(oldRing)));
    QVERIFY(covers(painted, ring.translated(to)));
    const QImage &after = *canvas->currentLayer;
    int changed = 0;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            if (after.pixel(x, y) == before.pixel(x, y))
                continue;
            ++changed;
            const QRect shown((QPoint(x, y) - pan) * zoom, QSize(zoom, zoom));
            if (shown.intersects(canvas->rect()))
                QVERIFY2(covers(painted, shown & canvas->rect()),
                         qPrintable(QString("layer pixel %1,%2 not repainted").arg(x).arg(y)));
        }
    }
    QCOMPARE(changed > 0, penDown);
    // Tight: no whole-canvas repaint for a move.
    QVERIFY(!painted.contains(untouched));
}

// What the incremental repaints leave on the screen equals a full repaint
// after every event: strokes show at once, no ring or trail stays behind.
void TestPenStrokes::screenMatchesFullRepaint_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("pan");

    QTest::newRow("stylus zoom 1") << 2 << 1 << QPoint();
    QTest::newRow("stylus zoom 2 pan") << 2 << 2 << QPoint(3, 5);
    QTest::newRow("stylus zoom 4 pan") << 2 << 4 << QPoint(11, 2);
    QTest::newRow("stylus zoom 8 pan") << 2 << 8 << QPoint(1, 1);
    QTest::newRow("airbrush zoom 2") << 3 << 2 << QPoint(4, 4);
}

void TestPenStrokes::screenMatchesFullRepaint()
{
    QFETCH(int, kind);
    QFETCH(int, zoom);
    QFETCH(QPoint, pan);

    auto canvas = shownPenCanvas(kind, zoom, pan, 2, 40); // about 8 layer pixels wide
    QVERIFY(canvas);

    auto screenMatches = [&] {
        QCoreApplication::processEvents();
        const QImage screen = canvas->screen()->grabWindow(canvas->winId()).toImage();
        const QImage full = canvas->grab().toImage();
        return screen.convertToFormat(QImage::Format_RGB32)
                == full.convertToFormat(QImage::Format_RGB32);
    };
    const QList<QPoint> path{{30, 40},  {34, 43},  {60, 45},  {150, 120},
                             {10, 140}, {12, 141}, {190, 10}, {100, 75}};
    sendMouse(canvas.get(), QEvent::MouseMove, QPoint(5, 5));
    QVERIFY2(screenMatches(), "hover");
    sendMouse(canvas.get(), QEvent::MouseMove, path.first());
    QVERIFY2(screenMatches(), "hover to the start");
    sendMouse(canvas.get(), QEvent::MouseButtonPress, path.first());
    QVERIFY2(screenMatches(), "press");
    for (const QPoint &point : path.mid(1)) {
        sendMouse(canvas.get(), QEvent::MouseMove, point);
        QVERIFY2(screenMatches(),
                 qPrintable(QString("move to %1,%2").arg(point.x()).arg(point.y())));
    }
    sendMouse(canvas.get(), QEvent::MouseButtonRelease, path.last());
    QVERIFY2(screenMatches(), "release");
    sendMouse(canvas.get(), QEvent::MouseMove, QPoint(160, 30));
    QVERIFY2(screenMatches(), "hover away");
}

// The route a real tablet takes: the window system hands Qt proximity and
// tablet events, Qt delivers them to the application and to the canvas. The
// canvas sits inside a window as in the program: Qt 6.4 passes hovering tablet
// moves on only to a window's child widgets.
void TestPenStrokes::tabletThroughWindowSystem()
{
    auto *app = qobject_cast<TabletApplication *>(qApp);
    QVERIFY(app);
    QWidget host;
    auto canvas = hostedCanvas(&host);
    QVERIFY(canvas);
    app->canvas = canvas.get();
    auto resetCanvas = qScopeGuard([app] { app->canvas = nullptr; });
    canvas->compositionMode = QPainter::CompositionMode_Source;
    canvas->alphaSource = 0;
    canvas->opacityDivisor = 1;
    canvas->minOpacity = 0;
    canvas->widthSource = 0;
    canvas->minWidth = 4;
    canvas->widthDivisor = 0;
    CanvasSpy spy(canvas.get());
    TabletCanvas *c = canvas.get();

    // An unknown kind draws as a stylus, with a notice.
    canvas->deviceKind = 0;
    windowTablet(c, stylus, QPoint(20, 20), Qt::NoButton, 0); // hovering moves the ring
    QCOMPARE(canvas->ringPos, QPoint(20, 20));
    QVERIFY(!canvas->penDown);
    windowTablet(c, stylus, QPoint(20, 20), Qt::LeftButton, 0.5);
    QVERIFY(canvas->penDown);
    windowTablet(c, stylus, QPoint(80, 20), Qt::LeftButton, 0.5);
    windowTablet(c, stylus, QPoint(80, 20), Qt::NoButton, 0);
    QVERIFY(!canvas->penDown);
    QCOMPARE(spy.tips, QStringList{"Unknown tablet device - treating as stylus"});
    // Pressure 0.5 is 128 of 255, the alpha the brush writes mid-line.
    QCOMPARE(changedArea(makeStrokeCanvas()->layers[1], *canvas->currentLayer),
             QRect(QPoint(18, 18), QPoint(81, 21)));
    QCOMPARE(qAlpha(canvas->currentLayer->pixel(50, 20)), 128);

    // A mouse event that Qt or the platform made from the pen adds nothing.
    const QImage afterLine = *canvas->currentLayer;
    const auto synth = Qt::MouseEventSynthesizedByQt;
    windowMouse(c, QEvent::MouseButtonPress, QPoint(20, 100), Qt::LeftButton, Qt::LeftButton,
                stylus, synth);
    windowMouse(c, QEvent::MouseMove, QPoint(90, 100), Qt::LeftButton, Qt::NoButton, stylus, synth);
    windowMouse(c, QEvent::MouseButtonRelease, QPoint(90, 100), Qt::NoButton, Qt::LeftButton,
                stylus, synth);
    QCOMPARE(*canvas->currentLayer, afterLine);

    // The airbrush comes near and its moves paint dabs.
    windowProximity(c, airbrush, true);
    QCOMPARE(canvas->deviceKind, 3);
    windowTablet(c, airbrush, QPoint(100, 60), Qt::LeftButton, 7.0 / 255.0);
    windowTablet(c, airbrush, QPoint(140, 60), Qt::LeftButton, 7.0 / 255.0);
    windowTablet(c, airbrush, QPoint(140, 60), Qt::NoButton, 0);
    QVERIFY(dabsFill(changedArea(afterLine, *canvas->currentLayer),
                     QRect(QPoint(90, 50), QPoint(150, 70))));

    // The stylus's pen end comes near: plain lines again, without a notice.
    windowProximity(c, stylus, true);
    QCOMPARE(canvas->deviceKind, 2);
    spy.tips.clear();
    const QImage beforeStylus = *canvas->currentLayer;
    windowTablet(c, stylus, QPoint(30, 130), Qt::LeftButton, 1.0);
    windowTablet(c, stylus, QPoint(170, 130), Qt::LeftButton, 1.0);
    windowTablet(c, stylus, QPoint(170, 130), Qt::NoButton, 0);
    QCOMPARE(changedArea(beforeStylus, *canvas->currentLayer),
             QRect(QPoint(28, 128), QPoint(171, 131)));
    QCOMPARE(qAlpha(canvas->currentLayer->pixel(100, 130)), 255);
    QVERIFY(spy.tips.isEmpty());
}

// The canvas accepts its tablet events. Ignored, Qt would offer them to the
// window as well and, where the platform leaves that to Qt (as X11 does),
// make a mouse event of each, which the canvas would be handed too.
void TestPenStrokes::tabletEventsAreAccepted()
{
    QWidget host;
    auto canvas = hostedCanvas(&host);
    QVERIFY(canvas);
    QWindowSystemInterfacePrivate::TabletEvent::setPlatformSynthesizesMouse(false);
    auto restore = qScopeGuard(
            [] { QWindowSystemInterfacePrivate::TabletEvent::setPlatformSynthesizesMouse(true); });
    CanvasSpy canvasInput(canvas.get());
    CanvasSpy hostInput(&host);
    const QImage blank = *canvas->currentLayer;

    TabletCanvas *c = canvas.get();
    windowTablet(c, stylus, QPoint(20, 40), Qt::LeftButton, 1.0);
    windowTablet(c, stylus, QPoint(60, 40), Qt::LeftButton, 1.0);
    windowTablet(c, stylus, QPoint(60, 40), Qt::NoButton, 0);

    const QList<QEvent::Type> tablet{QEvent::TabletPress, QEvent::TabletMove, QEvent::TabletRelease};
    QCOMPARE(canvasInput.input, tablet);
    QCOMPARE(hostInput.input, QList<QEvent::Type>());
    QCOMPARE(changedArea(blank, *canvas->currentLayer), QRect(QPoint(19, 39), QPoint(60, 40)));

    // Sent directly, an event that arrives unaccepted leaves accepted.
    QTabletEvent event(QEvent::TabletMove, stylus, QPointF(70, 40), QPointF(), 0.5, 0, 0, 0, 0, 0,
                       Qt::NoModifier, Qt::NoButton, Qt::NoButton);
    event.setAccepted(false);
    QCoreApplication::sendEvent(canvas.get(), &event);
    QVERIFY(event.isAccepted());
}

void TestPenStrokes::strokeLeavingCanvas_data()
{
    QTest::addColumn<bool>("tablet");
    QTest::newRow("mouse") << false;
    QTest::newRow("stylus") << true;
}

// A stroke that leaves the canvas, and the window, goes on where the pen goes
// (the layers are larger than this canvas: it was built at a widget's default
// size), and the release out there ends it: coming back without a pressed
// button only moves the ring.
void TestPenStrokes::strokeLeavingCanvas()
{
    QFETCH(bool, tablet);
    QWidget host;
    auto canvas = hostedCanvas(&host);
    QVERIFY(canvas);
    TabletCanvas *c = canvas.get();
    const QImage blank = *canvas->currentLayer;
    const auto send = [&](QEvent::Type type, const QPoint &pos) {
        const bool down = type != QEvent::MouseButtonRelease;
        if (tablet)
            windowTablet(c, stylus, pos, down ? Qt::LeftButton : Qt::NoButton, down ? 1.0 : 0);
        else
            windowMouse(c, type, pos, down ? Qt::LeftButton : Qt::NoButton,
                        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton);
    };
    // The canvas is 200 wide; (260, 100) is outside the window too.
    QVERIFY(!host.rect().contains(canvas->mapTo(&host, QPoint(260, 100))));

    send(QEvent::MouseButtonPress, QPoint(150, 100));
    send(QEvent::MouseMove, QPoint(190, 100));
    send(QEvent::MouseMove, QPoint(260, 100));
    QCOMPARE(changedArea(blank, *canvas->currentLayer), QRect(QPoint(149, 99), QPoint(260, 100)));
    send(QEvent::MouseButtonRelease, QPoint(260, 110));
    QVERIFY(!canvas->penDown);

    const QImage afterStroke = *canvas->currentLayer;
    if (tablet) {
        windowTablet(c, stylus, QPoint(100, 50), Qt::NoButton, 0);
        windowTablet(c, stylus, QPoint(80, 60), Qt::NoButton, 0);
    } else {
        windowMouse(c, QEvent::MouseMove, QPoint(100, 50), Qt::NoButton, Qt::NoButton);
        windowMouse(c, QEvent::MouseMove, QPoint(80, 60), Qt::NoButton, Qt::NoButton);
    }
    QCOMPARE(canvas->ringPos, QPoint(80, 60));
    QCOMPARE(*canvas->currentLayer, afterStroke);
}

void TestPenStrokes::focusLossMidStroke_data()
{
    QTest::addColumn<bool>("tablet");
    QTest::addColumn<bool>("modal");
    QTest::newRow("mouse, another window") << false << false;
    QTest::newRow("stylus, another window") << true << false;
    QTest::newRow("mouse, modal dialog") << false << true;
    QTest::newRow("stylus, modal dialog") << true << true;
}

// Another window takes the focus while the pen is down, and the release
// arrives there: Qt hands it to the canvas, where the stroke began, which ends
// the stroke; coming back without a pressed button only moves the ring. Not
// so where a modal dialog takes the mouse's release (a shortcut's dialog, a
// message box): the canvas never learns of it, and the next move over it draws
// with the button up. A stylus's release reaches the canvas even then.
void TestPenStrokes::focusLossMidStroke()
{
    QFETCH(bool, tablet);
    QFETCH(bool, modal);
    QWidget host;
    auto canvas = hostedCanvas(&host);
    QVERIFY(canvas);
    TabletCanvas *c = canvas.get();
    QDialog other;
    other.resize(100, 100);
    other.move(400, 400);

    const auto send = [&](QWidget *target, QEvent::Type type, const QPoint &pos) {
        const bool down = type != QEvent::MouseButtonRelease;
        if (tablet)
            windowTablet(target, stylus, pos, down ? Qt::LeftButton : Qt::NoButton, down ? 1.0 : 0);
        else
            windowMouse(target, type, pos, down ? Qt::LeftButton : Qt::NoButton,
                        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton);
    };
    send(c, QEvent::MouseButtonPress, QPoint(50, 50));
    send(c, QEvent::MouseMove, QPoint(90, 50));
    if (modal)
        other.setWindowModality(Qt::ApplicationModal);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    send(&other, QEvent::MouseButtonRelease, QPoint(50, 50));
    other.close();
    host.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&host));
    const QImage afterStroke = *canvas->currentLayer;
    if (tablet) {
        windowTablet(c, stylus, QPoint(100, 100), Qt::NoButton, 0);
        windowTablet(c, stylus, QPoint(120, 110), Qt::NoButton, 0);
    } else {
        windowMouse(c, QEvent::MouseMove, QPoint(100, 100), Qt::NoButton, Qt::NoButton);
        windowMouse(c, QEvent::MouseMove, QPoint(120, 110), Qt::NoButton, Qt::NoButton);
    }
    QCOMPARE(canvas->ringPos, QPoint(120, 110));
    QCOMPARE(*canvas->currentLayer, afterStroke);
}

void TestPenStrokes::tabletPressureScale_data()
{
    QTest::addColumn<qreal>("pressure");
    QTest::addColumn<int>("scaled");

    QTest::newRow("none") << 0.0 << 0;
    QTest::newRow("half") << 0.5 << 128;
    QTest::newRow("full") << 1.0 << 255;
    QTest::newRow("negative") << -1.0 << 0;
    QTest::newRow("above full") << 2.0 << 255;
    QTest::newRow("far above full") << 1e9 << 255;
    QTest::newRow("infinite") << qInf() << 255;
    QTest::newRow("not a number") << qQNaN() << 0;
}

// A tablet's pressure 0..1 reaches the pen as 0..255, whatever the driver
// reports: with alpha = pressure and width = pressure, both show the value.
void TestPenStrokes::tabletPressureScale()
{
    QFETCH(qreal, pressure);
    QFETCH(int, scaled);

    auto canvas = makeStrokeCanvas();
    canvas->alphaSource = 0;
    canvas->opacityDivisor = 1;
    canvas->minOpacity = 0;
    canvas->widthSource = 0;
    canvas->minWidth = 0;
    canvas->widthDivisor = 1;
    canvas->strokePen.setWidth(7); // a width the pressure cannot give
    tabletStroke(canvas.get(), stylus, {QPoint(20, 20), QPoint(60, 20)}, pressure);
    QCOMPARE(canvas->penColor.alpha(), scaled);
    QCOMPARE(canvas->strokePen.widthF(), qreal(scaled));
}

// Only the primary button (the left one, the stylus's tip) presses the pen;
// the others neither start a stroke nor end one.
void TestPenStrokes::onlyPrimaryButtonDraws_data()
{
    QTest::addColumn<bool>("tablet");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("draws");

    QTest::newRow("mouse left") << false << Qt::LeftButton << true;
    QTest::newRow("mouse right") << false << Qt::RightButton << false;
    QTest::newRow("mouse middle") << false << Qt::MiddleButton << false;
    QTest::newRow("mouse back") << false << Qt::BackButton << false;
    QTest::newRow("stylus tip") << true << Qt::LeftButton << true;
    QTest::newRow("stylus lower barrel button") << true << Qt::MiddleButton << false;
    QTest::newRow("stylus upper barrel button") << true << Qt::RightButton << false;
}

void TestPenStrokes::onlyPrimaryButtonDraws()
{
    QFETCH(bool, tablet);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, draws);

    auto canvas = makeStrokeCanvas();
    canvas->compositionMode = QPainter::CompositionMode_Source; // the brush damages most
    const QImage before = *canvas->currentLayer;
    auto send = [&](QEvent::Type type, const QPoint &pos, Qt::MouseButton changed,
                    Qt::MouseButtons held) {
        const QPointF global = canvas->mapToGlobal(QPointF(pos));
        if (tablet) {
            const QEvent::Type tabletType = type == QEvent::MouseButtonPress ? QEvent::TabletPress
                    : type == QEvent::MouseButtonRelease                     ? QEvent::TabletRelease
                                                                             : QEvent::TabletMove;
            QTabletEvent event(tabletType, stylus, pos, global, 0.8, 0, 0, 0, 0, 0, Qt::NoModifier,
                               changed, held);
            QCoreApplication::sendEvent(canvas.get(), &event);
        } else {
            QMouseEvent event(type, pos, pos, global, changed, held, Qt::NoModifier);
            QCoreApplication::sendEvent(canvas.get(), &event);
        }
    };
    send(QEvent::MouseButtonPress, QPoint(20, 30), button, button);
    QCOMPARE(canvas->penDown, draws);
    send(QEvent::MouseMove, QPoint(120, 30), Qt::NoButton, button);
    send(QEvent::MouseButtonRelease, QPoint(120, 30), button, Qt::NoButton);
    QCOMPARE(*canvas->currentLayer != before, draws);
    QVERIFY(!canvas->penDown);

    // The other button pressed and released during a primary stroke leaves
    // the stroke going.
    if (button == Qt::LeftButton)
        return;
    const QImage afterFirst = *canvas->currentLayer;
    send(QEvent::MouseButtonPress, QPoint(20, 80), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(60, 80), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonPress, QPoint(60, 80), button, Qt::LeftButton | button);
    send(QEvent::MouseButtonRelease, QPoint(60, 80), button, Qt::LeftButton);
    QVERIFY(canvas->penDown);
    send(QEvent::MouseMove, QPoint(120, 80), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(120, 80), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(changedArea(afterFirst, *canvas->currentLayer).right(), 120);
}

// Whatever takes the release away ends the stroke, in the program's window:
// afterwards moves with the button still held draw nothing, and the next
// press starts a stroke as usual.
void TestPenStrokes::penNeverLeftDown_data()
{
    QTest::addColumn<bool>("tablet");
    QTest::addColumn<QString>("interruption");

    QTest::newRow("colour dialog by Ctrl+C") << false << "colour dialog";
    QTest::newRow("colour dialog by Ctrl+C, stylus") << true << "colour dialog";
    QTest::newRow("window deactivated") << false << "other window";
    QTest::newRow("window deactivated, stylus") << true << "other window";
    QTest::newRow("pointer leaves the window") << false << "leave";
    QTest::newRow("mouse moves without its button") << false << "hover";
    QTest::newRow("stylus hovers without a release") << true << "hover";
    QTest::newRow("stylus leaves proximity") << true << "proximity";
}

void TestPenStrokes::penNeverLeftDown()
{
    QFETCH(bool, tablet);
    QFETCH(QString, interruption);

    auto *app = qobject_cast<TabletApplication *>(qApp);
    auto *canvas = new TabletCanvas;
    MainWindow window(canvas);
    app->canvas = canvas;
    auto resetCanvas = qScopeGuard([app] { app->canvas = nullptr; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    canvas->compositionMode = QPainter::CompositionMode_Source;
    canvas->minWidth = 4;

    auto send = [&](const QPoint &pos, Qt::MouseButtons buttons, QEvent::Type mouseType) {
        if (tablet)
            windowTablet(canvas, stylus, pos, buttons, 0.9);
        else
            windowMouse(canvas, mouseType, pos, buttons,
                        mouseType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton);
    };
    // The window system keeps the buttons it was last told of: a row that
    // fails mid-stroke must not leave them held for the next.
    auto releaseAll
            = qScopeGuard([&] { send(QPoint(), Qt::NoButton, QEvent::MouseButtonRelease); });
    if (tablet)
        windowProximity(canvas, stylus, true);
    send(QPoint(40, 40), Qt::LeftButton, QEvent::MouseButtonPress);
    send(QPoint(140, 40), Qt::LeftButton, QEvent::MouseMove);
    QVERIFY(canvas->penDown);

    ModalDialogDriver driver;
    QWidget other;
    if (interruption == "colour dialog") {
        bool downWhileOpen = true;
        driver.expect([&](QDialog *dialog) {
            downWhileOpen = canvas->penDown;
            QTest::keyClick(dialog, Qt::Key_Escape);
            return qobject_cast<QColorDialog *>(dialog) != nullptr;
        });
        QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
        QVERIFY2(driver.allHandled(), "no colour dialog");
        QVERIFY2(driver.problems.isEmpty(), qPrintable(driver.problems.join("; ")));
        QVERIFY(!downWhileOpen);
    } else if (interruption == "other window") {
        other.resize(100, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    } else if (interruption == "leave") {
        QWindowSystemInterface::handleLeaveEvent(window.windowHandle());
        QWindowSystemInterface::flushWindowSystemEvents();
    } else if (interruption == "hover" && !tablet) {
        send(QPoint(150, 40), Qt::NoButton, QEvent::MouseMove);
    } else if (interruption == "hover") {
        // The window system turns a change of buttons into a release, so the
        // move that arrives without one goes to the canvas directly.
        const QPointF at(150, 40);
        QTabletEvent hover(QEvent::TabletMove, stylus, at, canvas->mapToGlobal(at), 0, 0, 0, 0, 0,
                           0, Qt::NoModifier, Qt::NoButton, Qt::NoButton);
        QCoreApplication::sendEvent(canvas, &hover);
    } else if (interruption == "proximity") {
        windowProximity(canvas, stylus, false);
    }
    QVERIFY(!canvas->penDown);

    const QImage ended = *canvas->currentLayer;
    send(QPoint(140, 100), Qt::LeftButton, QEvent::MouseMove);
    send(QPoint(40, 100), Qt::LeftButton, QEvent::MouseMove);
    QVERIFY(!canvas->penDown);
    QCOMPARE(*canvas->currentLayer, ended);
    send(QPoint(40, 100), Qt::NoButton, QEvent::MouseButtonRelease);

    if (window.isActiveWindow() == false) {
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    if (tablet)
        windowProximity(canvas, stylus, true);
    send(QPoint(40, 160), Qt::LeftButton, QEvent::MouseButtonPress);
    send(QPoint(140, 160), Qt::LeftButton, QEvent::MouseMove);
    send(QPoint(140, 160), Qt::NoButton, QEvent::MouseButtonRelease);
    const QRect next = changedArea(ended, *canvas->currentLayer);
    QVERIFY2(next.top() > 150 && next.width() > 100, qPrintable(QString::number(next.top())));
}

// While the stylus's eraser end is near, strokes erase whatever the panel's
// tool; with the tip back, the panel's tool draws again. Drivers that send no
// proximity events tell the end by every tablet event all the same.
void TestPenStrokes::eraserEndErases_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<bool>("proximityEvents");

    QTest::newRow("brush") << int(QPainter::CompositionMode_Source) << true;
    QTest::newRow("pencil") << int(QPainter::CompositionMode_SourceOver) << true;
    QTest::newRow("brush, no proximity events") << int(QPainter::CompositionMode_Source) << false;
    QTest::newRow("pencil, no proximity events")
            << int(QPainter::CompositionMode_SourceOver) << false;
}

void TestPenStrokes::eraserEndErases()
{
    QFETCH(int, tool);
    QFETCH(bool, proximityEvents);

    auto *app = qobject_cast<TabletApplication *>(qApp);
    QWidget host;
    auto canvas = hostedCanvas(&host);
    QVERIFY(canvas);
    app->canvas = canvas.get();
    auto resetCanvas = qScopeGuard([app] { app->canvas = nullptr; });
    canvas->compositionMode = tool;
    canvas->penColor = Qt::red;
    canvas->widthSource = 0;
    canvas->minWidth = 6;
    canvas->widthDivisor = 0;
    canvas->currentLayer->fill(Qt::blue);
    CanvasSpy spy(canvas.get());

    TabletCanvas *c = canvas.get();
    auto stroke = [&](const QPointingDevice *device, int y) {
        if (proximityEvents)
            windowProximity(c, device, true);
        windowTablet(c, device, QPoint(20, y), Qt::LeftButton, 1.0);
        windowTablet(c, device, QPoint(180, y), Qt::LeftButton, 1.0);
        windowTablet(c, device, QPoint(180, y), Qt::NoButton, 0);
        if (proximityEvents)
            windowProximity(c, device, false);
    };

    stroke(eraserEnd, 50);
    QCOMPARE(canvas->deviceKind, 5);
    QCOMPARE(qAlpha(canvas->currentLayer->pixel(100, 50)), 0);
    QCOMPARE(canvas->compositionMode, tool); // the panel's tool is kept, not replaced
    QVERIFY(spy.tips.isEmpty());

    stroke(stylus, 100);
    QCOMPARE(canvas->deviceKind, 2);
    QCOMPARE(QColor::fromRgba(canvas->currentLayer->pixel(100, 100)), QColor(Qt::red));
    QCOMPARE(qAlpha(canvas->currentLayer->pixel(100, 50)), 0);
    QVERIFY(spy.tips.isEmpty());
}

// A tablet's tilt reaches the pen: with the alpha from tilt, a pen leaning
// 60 degrees gives 64 and an upright one 255, as does a mouse.
void TestPenStrokes::tiltFromTabletEvents_data()
{
    QTest::addColumn<bool>("mouse");
    QTest::addColumn<qreal>("xTilt");
    QTest::addColumn<qreal>("yTilt");
    QTest::addColumn<int>("alpha");
    QTest::addColumn<qreal>("width");

    QTest::newRow("upright") << false << 0.0 << 0.0 << 255 << 1.0;
    QTest::newRow("leaning right 60") << false << 60.0 << 0.0 << 64 << 21.0;
    QTest::newRow("leaning back 30") << false << 0.0 << -30.0 << 160 << 11.0;
    QTest::newRow("mouse") << true << 0.0 << 0.0 << 255 << 1.0;
}

void TestPenStrokes::tiltFromTabletEvents()
{
    QFETCH(bool, mouse);
    QFETCH(qreal, xTilt);
    QFETCH(qreal, yTilt);
    QFETCH(int, alpha);
    QFETCH(qreal, width);

    auto canvas = makeStrokeCanvas();
    canvas->alphaSource = 1;
    canvas->widthSource = 1;
    if (mouse) {
        mouseStroke(canvas.get(), {QPoint(20, 20), QPoint(80, 20)});
    } else {
        sendTablet(canvas.get(), stylus, QEvent::TabletPress, QPointF(20, 20), 0.5, xTilt, yTilt);
        sendTablet(canvas.get(), stylus, QEvent::TabletMove, QPointF(80, 20), 0.5, xTilt, yTilt);
        sendTablet(canvas.get(), stylus, QEvent::TabletRelease, QPointF(80, 20), 0, xTilt, yTilt);
    }
    QCOMPARE(canvas->penColor.alpha(), alpha);
    QCOMPARE(canvas->strokePen.widthF(), width);
    // A line one pixel wide covers two rows by half.
    if (width > 2)
        QCOMPARE(qAlpha(canvas->currentLayer->pixel(50, 20)), alpha);
}

// The history keeps the positions a tablet reports finer than a pixel beside
// the rounded ones.
void TestPenStrokes::subPixelPositionsKept()
{
    auto canvas = makeStrokeCanvas();
    const QList<QPointF> path{{10.25, 20.75}, {10.55, 21.05}, {11.3, 21.6}, {11.62, 22.1}};
    sendTablet(canvas.get(), stylus, QEvent::TabletPress, path[0], 0.5);
    QCOMPARE(canvas->recentPositions[2], path[0]);
    QCOMPARE(canvas->recentPoints[2], QPoint(10, 21));
    for (const QPointF &position : path.mid(1))
        sendTablet(canvas.get(), stylus, QEvent::TabletMove, position, 0.5);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(canvas->recentPositions[i], path[3 - i]);
        QCOMPARE(canvas->recentPoints[i], path[3 - i].toPoint());
    }
    QCOMPARE(canvas->ringPos, QPoint(12, 22));

    // A mouse with a fractional position (a scaled screen) keeps it too.
    const QPointF at(40.5, 30.25);
    QMouseEvent move(QEvent::MouseMove, at, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(canvas.get(), &move);
    QCOMPARE(canvas->recentPositions[0], at);
    QCOMPARE(canvas->recentPoints[0], QPoint(41, 30));
}

int main(int argc, char **argv)
{
    TabletApplication app(argc, argv);
    TestPenStrokes test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_penstrokes.moc"
