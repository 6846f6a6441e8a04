// A stroke is one coat: within a stroke every layer pixel gets the stroke's
// paint once, at the strongest coverage any of its pieces gives it, so a
// stroke that crosses itself and doubles back equals the same path drawn by
// Qt as one polyline with round caps and joins, within the difference of two
// antialiasing methods, for every tool, width, alpha and zoom; the layer has
// it as soon as the move event returns. A second stroke adds its own coat. A
// tap paints one round dab; slow strokes keep positions finer than a pixel.

#include "canvas/tabletcanvas.h"
#include "coatreference.h"
#include "document/picturedocument.h"
#include "history/canvashistory.h"
#include "noiselayer.h"
#include "pointerinput.h"
#include "tabletdevice.h"

#include <QUndoStack>
#include <QtTest>

#include <cmath>

namespace {

const QSize LayerSize(301, 233);

void setPen(TabletCanvas &canvas, int tool, qreal width, int alpha)
{
    canvas.compositionMode = tool;
    canvas.penColor = QColor(200, 40, 90);
    canvas.alphaSource = 0;
    canvas.minOpacity = alpha;
    canvas.opacityDivisor = 0; // alpha = minOpacity whatever the pressure
    canvas.saturationSource = 3;
    canvas.widthSource = 0;
    canvas.minWidth = int(width);
    canvas.widthDivisor = width == int(width) ? 0 : int(std::lround(255 / (width - int(width))));
}

QImage stripes(const QSize &size)
{
    QImage image(size, TabletCanvas::LayerFormat);
    for (int y = 0; y < size.height(); ++y) {
        const QColor colour = y / 20 % 3 == 0 ? QColor(255, 0, 0)
                : y / 20 % 3 == 1             ? QColor(Qt::transparent)
                                              : QColor(0, 0, 255, 128);
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qPremultiply(colour.rgba()));
    }
    return image;
}

} // namespace

class tst_StrokePixels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void oneCoatAsOnePolyline_data();
    void oneCoatAsOnePolyline();
    void selfCrossingStrokeNoDarkerThanOneCoat();
    void toolsOnStripes_data();
    void toolsOnStripes();
    void secondStrokeAddsItsCoat();
    void tapPaintsOneRoundDab();
    void slowDiagonalKeepsSubPixelPositions();

private:
    std::unique_ptr<TabletCanvas> makeCanvas(const QImage &layer);

    QPointingDevice *stylus = nullptr;
};

void tst_StrokePixels::initTestCase()
{
    stylus = makeTabletDevice(this, "test stylus", 9101, QInputDevice::DeviceType::Stylus,
                              QPointingDevice::PointerType::Pen);
}

// The view no larger than the layer: a stroke beyond the layer where the view
// shows would grow it.
std::unique_ptr<TabletCanvas> tst_StrokePixels::makeCanvas(const QImage &layer)
{
    auto canvas = std::make_unique<TabletCanvas>();
    canvas->resize(layer.size());
    canvas->layers[1] = layer;
    canvas->document()->setCurrentLayer(1);
    return canvas;
}

void tst_StrokePixels::oneCoatAsOnePolyline_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("alpha");
    QTest::addColumn<int>("zoom");
    const struct
    {
        const char *name;
        int tool;
    } tools[] = {{"pencil", 0}, {"eraser", 2}, {"brush", 3}};
    for (const auto &tool : tools)
        for (qreal width : {1.0, 2.5, 7.5, 17.0, 40.25})
            for (int alpha : {255, 127, 40})
                for (int zoom : {1, 4})
                    QTest::addRow("%s width %g alpha %d zoom %d", tool.name, width, alpha, zoom)
                            << tool.tool << width << alpha << zoom;
}

// A figure eight run once and a half, crossing itself, with a long jump
// across and past the layer's edge, then doubling back over its own points.
void tst_StrokePixels::oneCoatAsOnePolyline()
{
    QFETCH(int, tool);
    QFETCH(qreal, width);
    QFETCH(int, alpha);
    QFETCH(int, zoom);
    auto canvas = makeCanvas(noiseLayer(LayerSize, 5));
    setPen(*canvas, tool, width, alpha);
    canvas->zoomFactor = zoom;
    canvas->panOffset = zoom > 1 ? QPoint(-7, 11) : QPoint(0, 0);
    const QImage before = canvas->layers[1].copy();
    const auto toLayer
            = [&](const QPoint &view) { return QPointF(view) / zoom + QPointF(canvas->panOffset); };
    const auto toView = [&](const QPointF &layer) {
        return ((layer - QPointF(canvas->panOffset)) * zoom).toPoint();
    };
    QList<QPoint> views;
    for (int i = 0; i <= 90; ++i) {
        const double t = i * 2 * M_PI / 60;
        views << toView(QPointF(150 + 110 * std::sin(t), 116 + 70 * std::sin(2 * t)));
    }
    views << toView(QPointF(320, 250)) << toView(QPointF(150, 116));
    for (int i = int(views.size()) - 1; i >= 40; --i)
        views << views[i];

    QList<QPointF> path{toLayer(views.first())};
    sendMouse(canvas.get(), QEvent::MouseButtonPress, views.first());
    QPoint view = views.first();
    for (qsizetype move = 1; move < views.size(); ++move) {
        view = views[move];
        sendMouse(canvas.get(), QEvent::MouseMove, view);
        path << toLayer(view);
        // Painted by the time the event returns, not later.
        if (move % 40 == 0 || move == views.size() - 1) {
            const QString mismatch
                    = coatMismatch(canvas->layers[1],
                                   polylineReference(before, path, width, canvas->penColor, tool));
            QVERIFY2(mismatch.isEmpty(),
                     qPrintable(QStringLiteral("after move %1: %2").arg(move).arg(mismatch)));
        }
    }
    sendMouse(canvas.get(), QEvent::MouseButtonRelease, view);
    QCOMPARE(canvas->strokePen.widthF(), width);
    QCOMPARE(canvas->penColor.alpha(), alpha);
    QCOMPARE(canvas->undoStack()->count(), 1);
}

// A translucent figure eight, drawn twice over in one stroke: nowhere darker
// than one coat of its colour over white.
void tst_StrokePixels::selfCrossingStrokeNoDarkerThanOneCoat()
{
    QImage white(LayerSize, TabletCanvas::LayerFormat);
    white.fill(Qt::white);
    auto canvas = makeCanvas(white);
    setPen(*canvas, 0, 9, 100);
    canvas->penColor = QColor(0, 0, 0, 100);
    const QPointF centre(150, 116);
    sendMouse(canvas.get(), QEvent::MouseButtonPress, centre.toPoint());
    for (int i = 1; i <= 240; ++i) {
        const double t = i * 4 * M_PI / 240; // twice around
        sendMouse(canvas.get(), QEvent::MouseMove,
                  (centre + QPointF(100 * std::sin(t), 60 * std::sin(2 * t))).toPoint());
    }
    sendMouse(canvas.get(), QEvent::MouseButtonRelease, centre.toPoint());

    const int oneCoat = 255 - 100; // black at alpha 100 over white, fully covered
    int covered = 0;
    for (int y = 0; y < LayerSize.height(); ++y) {
        for (int x = 0; x < LayerSize.width(); ++x) {
            const int grey = qGray(canvas->layers[1].pixel(x, y));
            QVERIFY2(grey >= oneCoat - 1,
                     qPrintable(QStringLiteral("(%1, %2) is %3, darker than one coat (%4)")
                                        .arg(x)
                                        .arg(y)
                                        .arg(grey)
                                        .arg(oneCoat)));
            covered += grey <= oneCoat + 1;
        }
    }
    QVERIFY(covered > 2000); // the body of the stroke is one even coat
}

void tst_StrokePixels::toolsOnStripes_data()
{
    QTest::addColumn<int>("tool");
    QTest::newRow("pencil lays the coat over") << 0;
    QTest::newRow("eraser takes the coat out") << 2;
    QTest::newRow("brush replaces under the coat") << 3;
}

// Across opaque red, transparent and translucent blue stripes, a wide
// translucent stroke with many overlapping moves: in its body each stripe
// gets exactly one coat by the tool's rule.
void tst_StrokePixels::toolsOnStripes()
{
    QFETCH(int, tool);
    const QImage striped = stripes(LayerSize);
    auto canvas = makeCanvas(striped);
    setPen(*canvas, tool, 15, 128);
    sendMouse(canvas.get(), QEvent::MouseButtonPress, QPoint(100, 5));
    for (int y = 7; y <= 225; y += 2) // a move every two pixels, each overlapping the last
        sendMouse(canvas.get(), QEvent::MouseMove, QPoint(100 + (y % 4), y));
    sendMouse(canvas.get(), QEvent::MouseButtonRelease, QPoint(100, 225));

    // Premultiplied, as the layer holds them: pencil = colour * 128 + under *
    // 127, eraser = nothing, brush = the colour at alpha 128.
    const QRgb pen = canvas->penColor.rgba(); // (200, 40, 90), alpha 128
    const auto at = [](const QImage &image, int x, int y) {
        return reinterpret_cast<const QRgb *>(image.constScanLine(y))[x];
    };
    for (int y = 10; y < 220; ++y) {
        if (y % 20 < 2 || y % 20 > 17)
            continue; // near a stripe's edge
        const QRgb under = at(striped, 100, y);
        QRgb expected = 0;
        if (tool == 0) {
            const auto mix
                    = [&](int paint, int below) { return (paint * 128 + below * 127) / 255; };
            expected = qRgba(mix(qRed(pen), qRed(under)), mix(qGreen(pen), qGreen(under)),
                             mix(qBlue(pen), qBlue(under)), mix(255, qAlpha(under)));
        } else if (tool == 3) {
            expected = qPremultiply(pen);
        }
        const QRgb actual = at(canvas->layers[1], 102, y);
        for (int shift = 0; shift < 32; shift += 8)
            QVERIFY2(std::abs(int((actual >> shift) & 0xff) - int((expected >> shift) & 0xff)) <= 2,
                     qPrintable(QStringLiteral("at y %1: %2, expected %3")
                                        .arg(y)
                                        .arg(actual, 8, 16, QLatin1Char('0'))
                                        .arg(expected, 8, 16, QLatin1Char('0'))));
    }
}

// Build-up between strokes stays: a second translucent stroke over the first
// darkens where they cross, and undoing it gives the first back exactly.
void tst_StrokePixels::secondStrokeAddsItsCoat()
{
    QImage white(LayerSize, TabletCanvas::LayerFormat);
    white.fill(Qt::white);
    auto canvas = makeCanvas(white);
    setPen(*canvas, 0, 11, 100);
    canvas->penColor = QColor(0, 0, 0);
    mouseStroke(canvas.get(), {QPoint(20, 100), QPoint(150, 100), QPoint(280, 100)});
    const QImage first = canvas->layers[1].copy();
    mouseStroke(canvas.get(), {QPoint(150, 20), QPoint(150, 100), QPoint(150, 200)});
    const int one = qGray(first.pixel(60, 100));
    const int two = qGray(canvas->layers[1].pixel(150, 100));
    QCOMPARE(one, 255 - 100);
    QVERIFY2(two < one - 50, qPrintable(QStringLiteral("%1 over %2").arg(two).arg(one)));
    canvas->history()->undo();
    QCOMPARE(canvas->layers[1], first);
}

// A press and release without a move: one round dab of the pen's width at the
// press's pressure (a tablet pressing at 0.4: width 5 + 102 / 15 = 11.8),
// one step.
void tst_StrokePixels::tapPaintsOneRoundDab()
{
    QImage clear(LayerSize, TabletCanvas::LayerFormat);
    clear.fill(Qt::transparent);
    auto canvas = makeCanvas(clear);
    canvas->penColor = Qt::black;
    canvas->alphaSource = 2;
    canvas->saturationSource = 3;
    canvas->widthSource = 0;
    canvas->minWidth = 5;
    canvas->widthDivisor = 15;
    const QPointF at(100.5, 80.5);
    sendTablet(canvas.get(), stylus, QEvent::TabletPress, at, 0.4);
    sendTablet(canvas.get(), stylus, QEvent::TabletRelease, at, 0);
    const qreal width = 5.0f + 102.0f / 15.0f; // in float, as updateBrush computes it
    QCOMPARE(canvas->strokePen.widthF(), width);
    QCOMPARE(canvas->undoStack()->count(), 1);

    const QImage &layer = canvas->layers[1];
    const QString mismatch
            = coatMismatch(layer, polylineReference(clear, {at}, width, Qt::black, 0));
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // Round: full in the middle, empty at the corners of its square.
    QCOMPARE(qAlpha(layer.pixel(100, 80)), 255);
    const int r = int(width / 2);
    for (const QPoint &corner : {QPoint(-r, -r), QPoint(r, -r), QPoint(-r, r), QPoint(r, r)})
        QCOMPARE(qAlpha(layer.pixel(QPoint(100, 80) + corner)), 0);
    QCOMPARE(qAlpha(layer.pixel(100 + r - 1, 80)), 255);
    canvas->history()->undo();
    QCOMPARE(canvas->layers[1], clear);
}

// A slow diagonal, 0.3 pixel a move at a slope of 0.4: in every column the
// stroke's centre lies within a pixel of the ideal line, and from column to
// column it rises by the slope, never by a whole-pixel step.
void tst_StrokePixels::slowDiagonalKeepsSubPixelPositions()
{
    QImage clear(LayerSize, TabletCanvas::LayerFormat);
    clear.fill(Qt::transparent);
    auto canvas = makeCanvas(clear);
    canvas->penColor = Qt::black;
    canvas->alphaSource = 2;
    canvas->saturationSource = 3;
    canvas->widthSource = 2; // width 1
    const QPointF start(30.2, 40.7);
    const QPointF step = QPointF(1, 0.4) * (0.3 / std::hypot(1, 0.4));
    sendTablet(canvas.get(), stylus, QEvent::TabletPress, start, 0.5);
    for (int i = 1; i <= 500; ++i)
        sendTablet(canvas.get(), stylus, QEvent::TabletMove, start + step * i, 0.5);
    sendTablet(canvas.get(), stylus, QEvent::TabletRelease, start + step * 500, 0);

    const QImage &layer = canvas->layers[1];
    double previous = -1;
    for (int x = 40; x <= 160; ++x) {
        double sum = 0, weighted = 0;
        for (int y = 0; y < layer.height(); ++y) {
            sum += qAlpha(layer.pixel(x, y));
            weighted += qAlpha(layer.pixel(x, y)) * (y + 0.5);
        }
        QVERIFY2(sum > 0, qPrintable(QStringLiteral("column %1 is empty").arg(x)));
        const double centre = weighted / sum;
        const double ideal = start.y() + (x + 0.5 - start.x()) * 0.4;
        QVERIFY2(std::abs(centre - ideal) < 1.0,
                 qPrintable(QStringLiteral("column %1: centre %2, line %3")
                                    .arg(x)
                                    .arg(centre)
                                    .arg(ideal)));
        if (previous >= 0)
            QVERIFY2(std::abs(centre - previous - 0.4) < 0.25,
                     qPrintable(
                             QStringLiteral("column %1 steps by %2").arg(x).arg(centre - previous)));
        previous = centre;
    }
}

QTEST_MAIN(tst_StrokePixels)
#include "tst_strokepixels.moc"
