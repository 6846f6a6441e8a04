// The canvas paints pencil and eraser segments through a mask, so that Qt's
// raster engine never hands their blends to its thread pool: the layer must
// get exactly the pixels a plain QPainter::drawLine with the same pen gives,
// at every width and alpha, for short and long segments and at the layer's
// edges, and it must have them as soon as the move event returns.

#include "canvas/tabletcanvas.h"
#include "imagediff.h"
#include "noiselayer.h"
#include "pointerinput.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

namespace {

const QSize LayerSize(301, 233);

} // namespace

class tst_StrokePixels : public QObject
{
    Q_OBJECT

private slots:
    void sameAsPlainDrawLine_data();
    void sameAsPlainDrawLine();
};

void tst_StrokePixels::sameAsPlainDrawLine_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<int>("widthSource");
    QTest::addColumn<int>("minWidth");
    QTest::addColumn<int>("widthDivisor");
    QTest::addColumn<int>("opacityDivisor");
    QTest::addColumn<int>("zoom");

    // A mouse presses at 255: width = minWidth + 255 / widthDivisor, alpha =
    // 255 / opacityDivisor. Source 1 is the cosmetic line, source 2 width 1.
    struct Width
    {
        const char *name;
        int source, min, divisor;
    };
    const Width widths[] = {{"cosmetic", 1, 0, 1}, {"1", 2, 0, 1},    {"2.55", 0, 0, 100},
                            {"7.5", 0, 6, 170},    {"17", 0, 14, 85}, {"40.25", 0, 40, 1020}};
    const struct
    {
        const char *name;
        int tool;
    } tools[] = {{"pencil", 0}, {"eraser", 2}, {"brush", 3}};
    for (const auto &tool : tools) {
        for (const Width &width : widths) {
            for (int opacityDivisor : {1, 2, 255}) {
                for (int zoom : {1, 4}) {
                    QTest::addRow("%s width %s alpha %d zoom %d", tool.name, width.name,
                                  255 / opacityDivisor, zoom)
                            << tool.tool << width.source << width.min << width.divisor
                            << opacityDivisor << zoom;
                }
            }
        }
    }
}

void tst_StrokePixels::sameAsPlainDrawLine()
{
    QFETCH(int, tool);
    QFETCH(int, widthSource);
    QFETCH(int, minWidth);
    QFETCH(int, widthDivisor);
    QFETCH(int, opacityDivisor);
    QFETCH(int, zoom);

    // The view no larger than the layer: a stroke beyond the layer where the
    // view shows would grow it.
    TabletCanvas canvas;
    canvas.resize(LayerSize);
    canvas.layers[1] = noiseLayer(LayerSize, 5);
    canvas.currentLayerIndex = 1;
    canvas.currentLayer = &canvas.layers[1];
    canvas.compositionMode = tool;
    canvas.penColor = QColor(200, 40, 90);
    canvas.alphaSource = 0;
    canvas.minOpacity = 0;
    canvas.opacityDivisor = opacityDivisor;
    canvas.saturationSource = 3;
    canvas.widthSource = widthSource;
    canvas.minWidth = minWidth;
    canvas.widthDivisor = widthDivisor;
    canvas.zoomFactor = zoom;
    canvas.panOffset = zoom > 1 ? QPoint(-7, 11) : QPoint(0, 0);

    QImage expected = canvas.layers[1].copy();
    auto toLayer = [&](const QPoint &view) {
        return QPoint(view.x() / zoom, view.y() / zoom) + canvas.panOffset;
    };

    // Short steps and long jumps, some reaching past the layer's edges.
    QRandomGenerator random(quint32(tool * 1000 + minWidth * 10 + opacityDivisor + zoom));
    const QRect reach(-40 * zoom, -40 * zoom, (LayerSize.width() + 80) * zoom,
                      (LayerSize.height() + 80) * zoom);
    QPoint view(60 * zoom, 50 * zoom);
    sendMouse(&canvas, QEvent::MouseButtonPress, view);
    for (int move = 0; move < 120; ++move) {
        const bool jump = move % 15 == 14;
        const int step = (jump ? 180 : 5) * zoom;
        QPoint next
                = view + QPoint(random.bounded(-step, step + 1), random.bounded(-step, step + 1));
        next.setX(qBound(reach.left(), next.x(), reach.right()));
        next.setY(qBound(reach.top(), next.y(), reach.bottom()));
        sendMouse(&canvas, QEvent::MouseMove, next);

        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode(tool));
        painter.setPen(canvas.strokePen);
        painter.drawLine(toLayer(view), toLayer(next));
        painter.end();
        view = next;

        // Painted by the time the event returns, not later.
        if (canvas.layers[1] != expected)
            QFAIL(qPrintable(QStringLiteral("after move %1: %2")
                                     .arg(move)
                                     .arg(firstDifference(canvas.layers[1], expected))));
    }
    sendMouse(&canvas, QEvent::MouseButtonRelease, view);
    if (widthSource == 0)
        QCOMPARE(canvas.strokePen.widthF(), qreal(float(minWidth) + 255.0f / float(widthDivisor)));
    QCOMPARE(canvas.strokePen.color().alpha(), 255 / opacityDivisor);
}

QTEST_MAIN(tst_StrokePixels)
#include "tst_strokepixels.moc"
