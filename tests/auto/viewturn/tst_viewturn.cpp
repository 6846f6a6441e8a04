#include "canvas/canvasview.h"
#include "canvas/tabletcanvas.h"
#include "canvas/viewnavigator.h"
#include "canvasinvariants.h"
#include "history/canvashistory.h"
#include "imagediff.h"
#include "noiselayer.h"
#include "pointerinput.h"
#include "showncanvas.h"

#include <QNativeGestureEvent>
#include <QPainter>
#include <QTest>
#include <QTransform>

#include <cmath>
#include <limits>
#include <memory>

// Views beyond the plain zooms of 1 to 8: reduced (down to 1/16), magnified past 8,
// rotated and mirrored. Strokes land under the pointer, pans follow it, the
// picture's pixels are never turned, and a reduced view shows the mean of the
// pixels it reduces.
class TestViewTurn : public QObject
{
    Q_OBJECT

private slots:
    void strokeLandsUnderPointer_data();
    void strokeLandsUnderPointer();
    void panDragFollowsPointer_data();
    void panDragFollowsPointer();
    void fitShowsWholePicture_data();
    void fitShowsWholePicture();
    void reducedViewIsAreaAveraged_data();
    void reducedViewIsAreaAveraged();
    void turnedViewsFollowEdits_data();
    void turnedViewsFollowEdits();
    void farCoordinatesKeepMappingInRange_data();
    void farCoordinatesKeepMappingInRange();
};

namespace {

constexpr QSize CanvasSize(400, 300);

void setStep(TabletCanvas &canvas, int step)
{
    canvas.zoomFactor = step > 0 ? 1 << step : 1;
    canvas.zoomReduction = step < 0 ? 1 << -step : 1;
}

// The view point that shows a layer point, composed here with Qt's own
// transform: the plain mapping x * zoom - offset, then mirrored and rotated about
// the view's centre.
QTransform layerToViewOf(const TabletCanvas &canvas)
{
    const QPointF centre = QPointF(canvas.width(), canvas.height()) / 2;
    const qreal scale = qreal(canvas.zoomFactor) / canvas.zoomReduction;
    QTransform transform;
    transform.translate(centre.x(), centre.y());
    transform.rotate(canvas.viewRotation);
    if (canvas.viewMirrored)
        transform.scale(-1, 1);
    transform.translate(-centre.x(), -centre.y());
    transform.scale(scale, scale);
    transform.translate(-canvas.panOffset.x(), -canvas.panOffset.y());
    return transform;
}

QPointF expectedLayerPoint(const TabletCanvas &canvas, const QPointF &view)
{
    return layerToViewOf(canvas).inverted().map(view);
}

// A white bottom layer of the given size and transparent ones above.
QList<QImage> blankPicture(const QSize &size)
{
    QList<QImage> layers;
    for (int i = 0; i < TabletCanvas::LayerCount; ++i) {
        layers.append(QImage(size, TabletCanvas::LayerFormat));
        layers.last().fill(i == 0 ? Qt::white : Qt::transparent);
    }
    return layers;
}

// A pen that lays an opaque black dot 9 pixels across at a tap.
void setWidePen(TabletCanvas &canvas)
{
    canvas.penColor = Qt::black;
    canvas.alphaSource = 2;
    canvas.widthSource = 0;
    canvas.minWidth = 9;
    canvas.widthDivisor = 0;
}

QImage shown(TabletCanvas &canvas)
{
    return canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void addViewRows()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<bool>("mirrored");
    QTest::addColumn<int>("step");
    QTest::newRow("rotated 15") << 15 << false << 0;
    QTest::newRow("rotated 90") << 90 << false << 0;
    QTest::newRow("mirrored") << 0 << true << 0;
    QTest::newRow("mirrored, rotated 45") << 45 << true << 0;
    QTest::newRow("1/4, rotated 30") << 30 << false << -2;
    QTest::newRow("1/2, mirrored") << 0 << true << -1;
    QTest::newRow("1/8") << 0 << false << -3;
    QTest::newRow("4 times, rotated 15") << 15 << false << 2;
    QTest::newRow("16 times, mirrored, rotated 300") << 300 << true << 4;
}

} // namespace

// A tap in a turned or reduced view paints the layer where the view shows it
// under the pointer; the other layers, and the view's turning itself, change
// no pixel.
void TestViewTurn::strokeLandsUnderPointer_data()
{
    addViewRows();
}

void TestViewTurn::strokeLandsUnderPointer()
{
    QFETCH(int, rotation);
    QFETCH(bool, mirrored);
    QFETCH(int, step);
    auto canvas = shownCanvas(CanvasSize);
    QVERIFY(canvas);
    setWidePen(*canvas);
    QList<QImage> picture = blankPicture(QSize(2400, 1600));
    picture[1] = noiseLayer(QSize(2400, 1600), 7);
    QVERIFY(canvas->replacePicture(picture, QList<qint32>(TabletCanvas::LayerCount, 255),
                                   QStringLiteral("Open")));
    canvas->currentLayerIndex = 2;
    canvas->currentLayer = &canvas->layers[2];
    setStep(*canvas, step);
    canvas->viewRotation = rotation;
    canvas->viewMirrored = mirrored;
    canvas->panOffset = QPoint(400, 320);
    shown(*canvas); // the turned view painted once before the tap

    // Wide enough to darken the whole view pixel it is under.
    canvas->minWidth = 9 * canvas->zoomReduction;
    const QPoint tap(230, 110);
    const QPointF layerPoint = expectedLayerPoint(*canvas, QPointF(tap) + QPointF(0.5, 0.5));
    sendMouse(canvas.get(), QEvent::MouseButtonPress, tap);
    sendMouse(canvas.get(), QEvent::MouseButtonRelease, tap);

    // The dot's centre within the layer pixels the tapped view pixel shows.
    const QRect dot = boundsOfPixelsOtherThan(canvas->layers[2], 0);
    QVERIFY(dot.width() <= canvas->minWidth + 1 && dot.height() <= canvas->minWidth + 1);
    const QPointF dotCentre = QRectF(dot).center();
    const qreal reach = canvas->zoomReduction + 1;
    QVERIFY2(std::abs(dotCentre.x() - layerPoint.x()) <= reach
                     && std::abs(dotCentre.y() - layerPoint.y()) <= reach,
             qPrintable(QStringLiteral("a dot at %1,%2 for %3,%4")
                                .arg(dotCentre.x())
                                .arg(dotCentre.y())
                                .arg(layerPoint.x())
                                .arg(layerPoint.y())));
    QCOMPARE(qAlpha(canvas->layers[2].pixel(dotCentre.toPoint())), 255);
    QCOMPARE(canvas->layers[1], picture[1]);
    QCOMPARE(canvas->layers[0], picture[0]);
    // And the view shows it under the pointer: black over the noise.
    QVERIFY(qGray(shown(*canvas).pixel(tap)) < 40);
}

// Space held, a drag moves the picture with the pointer whatever the turn:
// the layer point under the drag's start ends under its end.
void TestViewTurn::panDragFollowsPointer_data()
{
    addViewRows();
}

void TestViewTurn::panDragFollowsPointer()
{
    QFETCH(int, rotation);
    QFETCH(bool, mirrored);
    QFETCH(int, step);
    auto canvas = shownCanvas(CanvasSize);
    QVERIFY(canvas);
    canvas->layers[1] = QImage(QSize(30000, 30000), TabletCanvas::LayerFormat);
    setStep(*canvas, step);
    canvas->viewRotation = rotation;
    canvas->viewMirrored = mirrored;
    canvas->panOffset = QPoint(12000, 11200);
    const QList<QImage> before = canvas->layers;

    const QPoint from(120, 200), to(260, 90);
    const QPointF grabbed = expectedLayerPoint(*canvas, from);
    QTest::keyPress(canvas.get(), Qt::Key_Space);
    mouseStroke(canvas.get(), {from, (from + to) / 2, to});
    QTest::keyRelease(canvas.get(), Qt::Key_Space);

    const QPointF now = expectedLayerPoint(*canvas, to);
    // Within the layer pixels one view pixel shows, and the offset's rounding.
    const qreal reach = 1.5 * canvas->zoomReduction / qMin(canvas->zoomFactor, 2);
    QVERIFY2(std::abs(now.x() - grabbed.x()) <= reach && std::abs(now.y() - grabbed.y()) <= reach,
             qPrintable(QStringLiteral("%1,%2 under the pointer, %3,%4 grabbed")
                                .arg(now.x())
                                .arg(now.y())
                                .arg(grabbed.x())
                                .arg(grabbed.y())));
    QCOMPARE(canvas->layers, before);
}

// Fit Picture shows all of a picture larger (or smaller) than the view,
// centred, at the largest zoom step that holds it as turned: its four corners
// are in view, and what it covers of the view is the picture's size scaled.
void TestViewTurn::fitShowsWholePicture_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<int>("step");
    QTest::newRow("2000 x 1500") << QSize(2000, 1500) << 0 << -3;
    QTest::newRow("2000 x 1500, rotated 90") << QSize(2000, 1500) << 90 << -3;
    QTest::newRow("2000 x 1500, rotated 30") << QSize(2000, 1500) << 30 << -3;
    QTest::newRow("6000 x 4000") << QSize(6000, 4000) << 0 << -4;
    QTest::newRow("1000 x 700") << QSize(1000, 700) << 0 << -2;
    QTest::newRow("100 x 60, magnified") << QSize(100, 60) << 0 << 2;
}

void TestViewTurn::fitShowsWholePicture()
{
    QFETCH(QSize, picture);
    QFETCH(int, rotation);
    QFETCH(int, step);
    auto canvas = shownCanvas(CanvasSize);
    QVERIFY(canvas);
    // A dark picture with a corner of its own colour in each corner.
    const QRgb corners[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
    QList<QImage> layers;
    layers.append(QImage(picture, TabletCanvas::LayerFormat));
    layers[0].fill(qRgb(40, 40, 40));
    {
        QPainter painter(&layers[0]);
        const int side = qMax(16, picture.width() / 20);
        painter.fillRect(0, 0, side, side, QColor(corners[0]));
        painter.fillRect(picture.width() - side, 0, side, side, QColor(corners[1]));
        painter.fillRect(0, picture.height() - side, side, side, QColor(corners[2]));
        painter.fillRect(picture.width() - side, picture.height() - side, side, side,
                         QColor(corners[3]));
    }
    for (int i = 1; i < TabletCanvas::LayerCount; ++i) {
        layers.append(QImage(picture, TabletCanvas::LayerFormat));
        layers.last().fill(Qt::transparent);
    }
    QVERIFY(canvas->replacePicture(layers, QList<qint32>(TabletCanvas::LayerCount, 255),
                                   QStringLiteral("Open")));
    canvas->viewRotation = rotation;
    canvas->panOffset = QPoint(picture.width() - 10, picture.height() - 10); // nearly out of view

    canvas->navigation()->fitPicture();
    QCOMPARE(canvas->navigation()->zoomStep(), step);

    const QImage view = shown(*canvas);
    const QRgb background = view.pixel(0, 0);
    const QRect covered = boundsOfPixelsOtherThan(view, background);
    const QRectF expected = QTransform().rotate(rotation).mapRect(
            QRectF(QPointF(0, 0), QSizeF(picture) * std::ldexp(1.0, step)));
    if (step > -4) { // all of it fits
        QVERIFY2(
                std::abs(covered.width() - expected.width()) <= 2
                        && std::abs(covered.height() - expected.height()) <= 2,
                qPrintable(
                        QStringLiteral("covers %1 x %2").arg(covered.width()).arg(covered.height())));
        // Centred, to a layer pixel or so.
        const int slack = qMax(2, canvas->zoomFactor);
        QVERIFY(std::abs(covered.left() - (CanvasSize.width() - 1 - covered.right())) <= slack);
        QVERIFY(std::abs(covered.top() - (CanvasSize.height() - 1 - covered.bottom())) <= slack);
    }
    for (QRgb corner : corners) {
        int found = 0;
        for (int y = 0; y < view.height(); ++y) {
            for (int x = 0; x < view.width(); ++x) {
                const QRgb pixel = view.pixel(x, y);
                found += std::abs(qRed(pixel) - qRed(corner)) < 8
                        && std::abs(qGreen(pixel) - qGreen(corner)) < 8
                        && std::abs(qBlue(pixel) - qBlue(corner)) < 8;
            }
        }
        QVERIFY2(found > 0, qPrintable(QStringLiteral("corner %1 not in view").arg(corner, 0, 16)));
    }
}

// Reduced 2, 4, 8 and 16 times, each view pixel is the mean of the block of
// composited pixels it shows (to one level per halving), not one of them.
void TestViewTurn::reducedViewIsAreaAveraged_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QPoint>("offset");
    QTest::newRow("1/2") << -1 << QPoint(0, 0);
    QTest::newRow("1/4, panned") << -2 << QPoint(64, 32);
    QTest::newRow("1/8") << -3 << QPoint(0, 0);
    QTest::newRow("1/16, panned") << -4 << QPoint(-640, 160);
}

void TestViewTurn::reducedViewIsAreaAveraged()
{
    QFETCH(int, step);
    QFETCH(QPoint, offset);
    auto canvas = shownCanvas(CanvasSize);
    QVERIFY(canvas);
    const QSize size(1600, 1280);
    QList<QImage> layers{QImage(size, TabletCanvas::LayerFormat), noiseLayer(size, 11)};
    layers[0].fill(Qt::white);
    for (int i = 2; i < TabletCanvas::LayerCount; ++i) {
        layers.append(QImage(size, TabletCanvas::LayerFormat));
        layers.last().fill(Qt::transparent);
    }
    QVERIFY(canvas->replacePicture(layers, QList<qint32>(TabletCanvas::LayerCount, 255),
                                   QStringLiteral("Open")));
    // The composite, as the layers blend over white.
    QImage composite = layers[0].convertToFormat(QImage::Format_RGB32);
    QPainter(&composite).drawImage(0, 0, layers[1]);

    setStep(*canvas, step);
    canvas->panOffset = offset;
    const QImage view = shown(*canvas);
    const int block = 1 << -step;
    const int tolerance = -step;
    int compared = 0;
    for (int y = 0; y < view.height(); y += 7) {
        for (int x = 0; x < view.width(); x += 5) {
            const QRect area(offset + QPoint(x, y) * block, QSize(block, block));
            if (!composite.rect().contains(area))
                continue;
            qint64 sum[3] = {};
            for (int v = area.top(); v <= area.bottom(); ++v) {
                for (int u = area.left(); u <= area.right(); ++u) {
                    const QRgb pixel = composite.pixel(u, v);
                    sum[0] += qRed(pixel);
                    sum[1] += qGreen(pixel);
                    sum[2] += qBlue(pixel);
                }
            }
            const QRgb pixel = view.pixel(x, y);
            const int count = block * block;
            const int channels[] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
            for (int c = 0; c < 3; ++c) {
                const qreal mean = qreal(sum[c]) / count;
                if (std::abs(channels[c] - mean) > tolerance + 0.5)
                    QFAIL(qPrintable(QStringLiteral("view %1,%2 channel %3: %4, the mean is %5")
                                             .arg(x)
                                             .arg(y)
                                             .arg(c)
                                             .arg(channels[c])
                                             .arg(mean)));
            }
            ++compared;
        }
    }
    QVERIFY(compared > 100);
}

// What a reduced or turned view shows follows every change of the picture: a
// stroke, its undo, a layer hidden.
void TestViewTurn::turnedViewsFollowEdits_data()
{
    addViewRows();
}

void TestViewTurn::turnedViewsFollowEdits()
{
    QFETCH(int, rotation);
    QFETCH(bool, mirrored);
    QFETCH(int, step);
    auto canvas = shownCanvas(CanvasSize);
    QVERIFY(canvas);
    setWidePen(*canvas);
    QVERIFY(canvas->replacePicture(blankPicture(QSize(1600, 1200)),
                                   QList<qint32>(TabletCanvas::LayerCount, 255),
                                   QStringLiteral("Open")));
    canvas->currentLayerIndex = 1;
    canvas->currentLayer = &canvas->layers[1];
    setStep(*canvas, step);
    canvas->viewRotation = rotation;
    canvas->viewMirrored = mirrored;
    canvas->minWidth = qMax(2, 40 / canvas->zoomFactor);
    // Layer point 800, 600 at the view's centre; the stroke across it.
    const qreal scale = qreal(canvas->zoomFactor) / canvas->zoomReduction;
    canvas->panOffset = QPoint(800 - qRound(200 / scale), 600 - qRound(150 / scale));
    const QImage blank = shown(*canvas);

    const QTransform toView = layerToViewOf(*canvas);
    const QPoint from = toView.map(QPointF(800 - 30 / scale, 600)).toPoint();
    const QPoint to = toView.map(QPointF(800 + 30 / scale, 600)).toPoint();
    mouseStroke(canvas.get(), {from, (from + to) / 2, to});
    QEvent leave(QEvent::Leave); // the ring out of the picture
    QCoreApplication::sendEvent(canvas.get(), &leave);
    const QImage stroked = shown(*canvas);
    QVERIFY(qGray(stroked.pixel((from + to) / 2)) < 60);

    canvas->history()->undo();
    QCOMPARE(firstDifference(shown(*canvas), blank), QString());
    canvas->history()->redo();
    QCOMPARE(firstDifference(shown(*canvas), stroked), QString());
    // The white bottom layer hidden: the background shows, the stroke stays.
    canvas->setLayerOpacity(0, ~canvas->layerOpacity[0]);
    const QImage hidden = shown(*canvas);
    const QPoint beside = toView.map(QPointF(800, 600 + 3 * canvas->minWidth)).toPoint();
    QCOMPARE(blank.pixel(beside), qRgb(255, 255, 255));
    QCOMPARE(hidden.pixel(beside), canvas->palette().color(canvas->backgroundRole()).rgb());
    QVERIFY(qGray(hidden.pixel((from + to) / 2)) < 60);
}

// Input far outside the view (a Ctrl+wheel at x = 1e10, a pinch there, a pan
// dragged there) in any view maps within range: the mapping saturates, the
// layers still cover the canvas and part of the picture stays in view.
void TestViewTurn::farCoordinatesKeepMappingInRange_data()
{
    QTest::addColumn<QPointF>("far");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<int>("step");
    const qreal infinity = std::numeric_limits<qreal>::infinity();
    QTest::newRow("1e10, zoom 1") << QPointF(1e10, 20) << 0 << 0;
    QTest::newRow("-1e10, zoom 32") << QPointF(-1e10, -1e10) << 0 << 5;
    QTest::newRow("1e10, 1/16") << QPointF(1e10, 1e10) << 0 << -4;
    QTest::newRow("1e10, rotated 15") << QPointF(20, 1e10) << 15 << 0;
    QTest::newRow("beyond int, rotated 45, 1/4")
            << QPointF(2147483648.0, -2147483649.0) << 45 << -2;
    QTest::newRow("infinite") << QPointF(infinity, -infinity) << 30 << 1;
    QTest::newRow("not a number") << QPointF(std::numeric_limits<qreal>::quiet_NaN(), 5) << 0 << -1;
}

void TestViewTurn::farCoordinatesKeepMappingInRange()
{
    QFETCH(QPointF, far);
    QFETCH(int, rotation);
    QFETCH(int, step);
    auto canvas = shownCanvas(CanvasSize);
    QVERIFY(canvas);
    setStep(*canvas, step);
    canvas->viewRotation = rotation;
    const auto pictureInView = [&] {
        const CanvasView view = canvas->view();
        return view.deviceToLayer(view.toDevice(canvas->rect())).intersects(canvas->layers[0].rect());
    };

    for (int notches : {1, -1, 3, -5}) {
        QWheelEvent wheel(far, far, QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(canvas.get(), &wheel);
        QVERIFY(pictureInView());
    }
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2,
                              far, far, far, 1.0, QPointF());
    QCoreApplication::sendEvent(canvas.get(), &pinch);
    QVERIFY(pictureInView());
    QTest::keyPress(canvas.get(), Qt::Key_Space);
    mouseStroke(canvas.get(), {QPoint(10, 10), QPoint(20, 20)});
    sendMouse(canvas.get(), QEvent::MouseButtonPress, QPointF(10, 10));
    sendMouse(canvas.get(), QEvent::MouseMove, far);
    sendMouse(canvas.get(), QEvent::MouseButtonRelease, far);
    QTest::keyRelease(canvas.get(), Qt::Key_Space);
    QVERIFY(pictureInView());
    // A stroke there paints nothing that does not cover the view.
    mouseStroke(canvas.get(), {QPoint(30, 30), QPoint(40, 40)});
    sendMouse(canvas.get(), QEvent::MouseButtonPress, QPointF(50, 50));
    sendMouse(canvas.get(), QEvent::MouseMove, far);
    sendMouse(canvas.get(), QEvent::MouseButtonRelease, far);
    canvas->grab();
    QCOMPARE(brokenCanvasInvariant(*canvas), QString());
}

QTEST_MAIN(TestViewTurn)
#include "tst_viewturn.moc"
