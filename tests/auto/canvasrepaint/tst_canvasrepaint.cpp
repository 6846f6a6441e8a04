// The canvas's display: a repaint of any part of the view, at any zoom and pan
// offset, shows exactly the pixels a repaint of the whole view shows there, and
// the whole view shows each layer pixel as a zoom x zoom block, composited
// bottom first over the background.

#include "canvas/tabletcanvas.h"
#include "expectedview.h"
#include "imagediff.h"
#include "noiselayer.h"
#include "showncanvas.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

namespace {

const QSize ViewSize(203, 157);
const QColor Background(40, 90, 160);

// Renders region of the canvas at its own place into an image that starts out
// filled with a colour no layer or background has in its corner pixel.
QImage renderRegion(TabletCanvas &canvas, const QRegion &region)
{
    QImage image(canvas.size(), TabletCanvas::LayerFormat);
    image.fill(Qt::transparent);
    canvas.render(&image, region.boundingRect().topLeft(), region);
    return image;
}

} // namespace

class tst_CanvasRepaint : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void partialMatchesFull_data();
    void partialMatchesFull();
    void zoomOnEveryLayerSize();

private:
    std::unique_ptr<TabletCanvas> canvas;
};

void tst_CanvasRepaint::init()
{
    canvas = shownCanvas(ViewSize);
    QVERIFY(canvas);
    QPalette palette = canvas->palette();
    palette.setColor(canvas->backgroundRole(), Background);
    canvas->setPalette(palette);

    // Layers of the view's size, one smaller (as a loaded picture keeps its
    // size) and one larger, all with holes down to the background.
    const QSize sizes[TabletCanvas::LayerCount]
            = {ViewSize, ViewSize, QSize(90, 70), ViewSize, QSize(331, 244)};
    for (int i = 0; i < TabletCanvas::LayerCount; ++i)
        canvas->layers[i] = noiseLayer(sizes[i], 17 + i);
}

void tst_CanvasRepaint::cleanup()
{
    canvas.reset();
}

void tst_CanvasRepaint::partialMatchesFull_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("pan");
    QTest::addColumn<int>("hiddenLayer");

    const QPoint pans[] = {QPoint(0, 0), QPoint(7, 3), QPoint(-13, -5), QPoint(250, 190)};
    for (int zoom : {1, 2, 4, 8}) {
        for (const QPoint &pan : pans) {
            for (int hidden : {-1, 0, 2}) {
                QTest::addRow("zoom %d pan %d,%d hidden %d", zoom, pan.x(), pan.y(), hidden)
                        << zoom << pan << hidden;
            }
        }
    }
}

// Every dirty region, repainted alone, shows what a full repaint shows there;
// the full repaint itself is checked against the independently built view.
void tst_CanvasRepaint::partialMatchesFull()
{
    QFETCH(int, zoom);
    QFETCH(QPoint, pan);
    QFETCH(int, hiddenLayer);
    canvas->zoomFactor = zoom;
    canvas->panOffset = pan;
    if (hiddenLayer >= 0)
        canvas->layerOpacity[hiddenLayer] = -canvas->layerOpacity[hiddenLayer];

    const QImage full = renderRegion(*canvas, canvas->rect());
    const QImage expected = expectedView(*canvas);
    QVERIFY2(full == expected, qPrintable(firstDifference(full, expected, canvas->rect())));

    const QRegion regions[] = {
            QRect(0, 0, 1, 1),
            QRect(1, 1, 1, 1),
            QRect(3, 5, 17, 9),
            QRect(61, 33, 100, 100), // the square one move schedules
            QRect(ViewSize.width() - 7, ViewSize.height() - 5, 7, 5), // the odd corner
            QRegion(QRect(9, 11, 31, 3)) + QRect(100, 120, 13, 29),   // two rectangles apart
            QRegion(QRect(40, 30, 34, 34)) + QRect(31, 22, 18, 18)
                    + QRect(66, 58, 18, 18), // a move
            QRect(5, 0, ViewSize.width() - 9, ViewSize.height()),
    };
    for (const QRegion &region : regions) {
        const QImage partial = renderRegion(*canvas, region);
        for (const QRect &rect : region) {
            const QString difference = firstDifference(partial, full, rect);
            QVERIFY2(difference.isEmpty(),
                     qPrintable(QStringLiteral("region %1,%2 %3x%4: %5")
                                        .arg(rect.x())
                                        .arg(rect.y())
                                        .arg(rect.width())
                                        .arg(rect.height())
                                        .arg(difference)));
        }
    }
}

// Strokes land in a layer between repaints: each repaint shows the layers as
// they are now, whether the rectangle before was larger or smaller.
void tst_CanvasRepaint::zoomOnEveryLayerSize()
{
    canvas->zoomFactor = 4;
    canvas->panOffset = QPoint(3, 2);
    const QRect big(0, 0, 180, 150);
    const QRect small(50, 40, 20, 20);
    renderRegion(*canvas, big);
    canvas->layers[1] = noiseLayer(ViewSize, 99);
    QImage partial = renderRegion(*canvas, small);
    QImage expected = expectedView(*canvas);
    QVERIFY2(firstDifference(partial, expected, small).isEmpty(),
             qPrintable(firstDifference(partial, expected, small)));
    canvas->layers[1].fill(Qt::transparent);
    partial = renderRegion(*canvas, big);
    expected = expectedView(*canvas);
    QVERIFY2(firstDifference(partial, expected, big).isEmpty(),
             qPrintable(firstDifference(partial, expected, big)));
}

QTEST_MAIN(tst_CanvasRepaint)
#include "tst_canvasrepaint.moc"
