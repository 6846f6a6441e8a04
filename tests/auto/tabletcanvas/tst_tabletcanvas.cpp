#include "canvas/tabletcanvas.h"
#include "canvasinvariants.h"
#include "canvasspy.h"
#include "document/picturedocument.h"
#include "expectedview.h"
#include "imagediff.h"
#include "pointerinput.h"
#include "showncanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QScreen>
#include <QSet>
#include <QTest>

#include <climits>
#include <memory>

namespace {

const QSize FixtureLayerSize(24, 20);
const QSize FixtureViewSize(40, 30);
const QRgb Sentinel = qRgb(255, 0, 255);

QImage grabImage(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRgb background(const QWidget &widget)
{
    return widget.palette().color(QPalette::Window).rgb();
}

QRgb windowText(const QWidget &widget)
{
    return widget.palette().color(QPalette::WindowText).rgb();
}

// A canvas on screen whose layers carry a pattern in which neighbouring pixels
// differ, smaller than the view so that the background shows right and below
// them. Null if the canvas could not be shown.
std::unique_ptr<TabletCanvas> patternedCanvas()
{
    auto canvas = shownCanvas(FixtureViewSize);
    if (!canvas)
        return nullptr;
    for (int i = 0; i < canvas->layers.size(); ++i) {
        QImage layer(FixtureLayerSize, TabletCanvas::LayerFormat);
        layer.fill(i == 0 ? Qt::white : Qt::transparent);
        for (int y = 0; y < layer.height(); ++y) {
            for (int x = 0; x < layer.width(); ++x) {
                if (i == 0)
                    layer.setPixel(x, y, qRgb(x * 10, y * 12, (x * 7 + y * 3) % 256));
                else if (i == 2 && (x + 2 * y) % 3 == 0)
                    layer.setPixel(x, y, qPremultiply(qRgba(0, 0, 255, 128)));
                else if (i == 4 && x % 5 == 1 && y % 4 == 2)
                    layer.setPixel(x, y, qRgb(0, 255, 0));
            }
        }
        canvas->layers[i] = layer;
    }
    canvas->currentLayer = &canvas->layers[canvas->currentLayerIndex];
    return canvas;
}

// The bottom layer's image as each event reaches the canvas, up to its first
// paint, and the layers' size at that paint.
class FirstPaintWatch : public QObject
{
public:
    explicit FirstPaintWatch(TabletCanvas *canvas) : canvas(canvas)
    {
        canvas->installEventFilter(this);
    }
    QSet<qint64> bottomImages; // cacheKeys
    QSize paintedLayerSize;    // empty until the first paint

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (paintedLayerSize.isEmpty()) {
            bottomImages.insert(canvas->layers[0].cacheKey());
            if (event->type() == QEvent::Paint)
                paintedLayerSize = canvas->layers[0].size();
        }
        return false;
    }

private:
    TabletCanvas *canvas;
};

// A canvas as its own window with layers of 16 x 16 pixels, given a normal
// geometry of three quarters of the screen and then shown maximized, as the
// main window shows itself: Qt lays it out at the normal size before the
// platform gives it the maximized one.
void showMaximizedFromSmallLayers(TabletCanvas &canvas)
{
    canvas.resize(16, 16);
    canvas.initPixmap();
    const QRect available = canvas.screen()->availableGeometry();
    QRect normal(QPoint(0, 0), available.size() * 3 / 4);
    normal.moveCenter(available.center());
    canvas.setGeometry(normal);
    canvas.showMaximized();
}

} // namespace

class TestTabletCanvas : public QObject
{
    Q_OBJECT

private slots:
    void startValuesDraw_data();
    void startValuesDraw();
    void layerStack_data();
    void layerStack();
    void display_data();
    void display();
    void panBeyondLayer_data();
    void panBeyondLayer();
    void layerVisibility_data();
    void layerVisibility();
    void ring_data();
    void ring();
    void resizeKeepsDrawing();
    void resizeAfterSmallerPicture_data();
    void resizeAfterSmallerPicture();
    void maximizedWindowMadeLayersTwice();
    void pictureLoadedAtStartKeepsItsSize();
};

void TestTabletCanvas::startValuesDraw_data()
{
    QTest::addColumn<qreal>("pressure"); // negative for the mouse
    QTest::addColumn<qreal>("width");

    // The width is 5 + pressure / 15, the pressure 0..255.
    QTest::newRow("mouse") << -1.0 << 22.0;
    QTest::newRow("stylus, full pressure") << 1.0 << 22.0;
    QTest::newRow("stylus, half pressure") << 0.5 << 5 + 128 / 15.0;
    QTest::newRow("stylus, light touch") << 0.1 << 5 + 26 / 15.0;
}

// A canvas on its own, before any main window adjusts it, draws a stylus's
// stroke (and the mouse's) with the pencil in opaque red, as wide as the
// pressure makes it, into the bottom layer, one layer pixel per view pixel,
// without a notice; a hovering mouse moves the ring.
void TestTabletCanvas::startValuesDraw()
{
    QFETCH(qreal, pressure);
    QFETCH(qreal, width);

    auto canvas = shownCanvas(QSize(200, 150));
    QVERIFY(canvas);
    const QList<QImage> blank = canvas->layers;
    CanvasSpy spy(canvas.get());
    const QList<QPoint> points{QPoint(30, 75), QPoint(170, 75)};
    const QPointingDevice stylus(
            "test stylus", 1, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
            QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 2);
    if (pressure < 0)
        mouseStroke(canvas.get(), points);
    else
        tabletStroke(canvas.get(), &stylus, points, pressure);

    // Red over white: each pixel's loss of green is the pen's coverage there.
    const QImage &bottom = canvas->layers[0];
    qreal covered = 0;
    for (int y = 0; y < bottom.height(); ++y) {
        const QRgb pixel = bottom.pixel(100, y);
        QCOMPARE(qRed(pixel), 255);
        QCOMPARE(qBlue(pixel), qGreen(pixel));
        covered += (255 - qGreen(pixel)) / 255.0;
    }
    QVERIFY2(qAbs(covered - width) < 0.1, qPrintable(QString::number(covered)));
    QCOMPARE(bottom.pixel(100, 75), qRgb(255, 0, 0));
    for (int i = 1; i < TabletCanvas::LayerCount; ++i)
        QCOMPARE(canvas->layers[i], blank[i]);
    QCOMPARE(grabImage(*canvas).pixel(100, 75), qRgb(255, 0, 0));
    QVERIFY(spy.tips.isEmpty());

    // Qt passes on no move to where the pointer already is.
    QTest::mouseMove(canvas->windowHandle(), QPoint(41, 31));
    QTest::mouseMove(canvas->windowHandle(), QPoint(40, 30));
    QCOMPARE(canvas->ringPos, QPoint(40, 30));
}

void TestTabletCanvas::layerStack_data()
{
    QTest::addColumn<bool>("reinitialise");
    QTest::newRow("constructed") << false;
    QTest::newRow("initPixmap again") << true;
}

// Five layers of the canvas's size: opaque white at the bottom, transparent
// above. initPixmap rebuilds them blank but keeps the recorded opacities.
void TestTabletCanvas::layerStack()
{
    QFETCH(bool, reinitialise);

    TabletCanvas canvas;
    QList<qint32> opacities(5, 255);
    if (reinitialise) {
        canvas.resize(33, 17);
        canvas.layers[0].fill(Qt::black);
        canvas.layers[2].fill(Qt::blue);
        canvas.document()->setCurrentLayer(2);
        canvas.compositionMode = 3;
        opacities = {255, -1, 0, -128, 77};
        canvas.layerOpacity = opacities;
        canvas.initPixmap();
    }

    QCOMPARE(canvas.layers.size(), 5);
    QCOMPARE(canvas.layerOpacity, opacities);
    QCOMPARE(canvas.currentLayerIndex, 0);
    QCOMPARE(canvas.currentLayer, &canvas.layers[canvas.currentLayerIndex]);
    QCOMPARE(canvas.compositionMode, 0);
    for (int i = 0; i < canvas.layers.size(); ++i) {
        const QImage &layer = canvas.layers.at(i);
        QCOMPARE(layer.size(), canvas.size());
        QCOMPARE(layer.format(), QImage::Format_ARGB32_Premultiplied);
        QImage blank(layer.size(), layer.format());
        blank.fill(i == 0 ? Qt::white : Qt::transparent);
        QVERIFY2(layer == blank, qPrintable(QString("layer %1 is not blank").arg(i)));
    }
}

void TestTabletCanvas::display_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("pan");
    QTest::addColumn<QRegion>("dirty");

    QTest::newRow("zoom 1") << 1 << QPoint(0, 0) << QRegion(3, 5, 7, 4);
    QTest::newRow("zoom 1, panned, over the layer's edge")
            << 1 << QPoint(3, 2) << QRegion(15, 11, 13, 9);
    QTest::newRow("zoom 2, odd left edge") << 2 << QPoint(0, 0) << QRegion(3, 2, 6, 7);
    QTest::newRow("zoom 2, odd single pixel") << 2 << QPoint(0, 0) << QRegion(5, 7, 1, 1);
    QTest::newRow("zoom 2, odd corners, panned") << 2 << QPoint(3, 1) << QRegion(7, 9, 5, 3);
    QTest::newRow("zoom 2, two rectangles")
            << 2 << QPoint(1, 1) << (QRegion(1, 3, 3, 3) + QRegion(11, 13, 7, 2));
    QTest::newRow("zoom 2, negative pan") << 2 << QPoint(-3, -2) << QRegion(1, 1, 9, 9);
    QTest::newRow("zoom 4") << 4 << QPoint(2, 2) << QRegion(5, 3, 10, 11);
    QTest::newRow("zoom 8") << 8 << QPoint(21, 0) << QRegion(13, 7, 3, 17);
}

// The whole view shows the layers magnified z times from the pan offset, and
// repainting only a dirty region shows there exactly what the whole view shows.
void TestTabletCanvas::display()
{
    QFETCH(int, zoom);
    QFETCH(QPoint, pan);
    QFETCH(QRegion, dirty);

    auto canvas = patternedCanvas();
    QVERIFY(canvas);
    canvas->zoomFactor = zoom;
    canvas->panOffset = pan;

    const QImage full = grabImage(*canvas);
    QCOMPARE(full, expectedView(*canvas).convertToFormat(QImage::Format_RGB32));

    QImage partial(canvas->size(), QImage::Format_RGB32);
    partial.fill(Sentinel);
    canvas->render(&partial, dirty.boundingRect().topLeft(), dirty);
    for (int y = 0; y < partial.height(); ++y) {
        for (int x = 0; x < partial.width(); ++x) {
            const QRgb expected = dirty.contains(QPoint(x, y)) ? full.pixel(x, y) : Sentinel;
            if (partial.pixel(x, y) != expected)
                QFAIL(qPrintable(QString("view pixel (%1, %2) is %3, expected %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(partial.pixel(x, y), 8, 16)
                                         .arg(expected, 8, 16)));
        }
    }
}

void TestTabletCanvas::panBeyondLayer_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("pan");

    QTest::newRow("right of the layer") << 1 << QPoint(FixtureLayerSize.width(), 0);
    QTest::newRow("below the layer") << 2 << QPoint(0, FixtureLayerSize.height());
    QTest::newRow("far beyond") << 4 << QPoint(100000, 100000);
    QTest::newRow("far before") << 2 << QPoint(-100000, 3);
}

// Beyond the layers the view shows only the background and the ring.
void TestTabletCanvas::panBeyondLayer()
{
    QFETCH(int, zoom);
    QFETCH(QPoint, pan);

    auto canvas = patternedCanvas();
    QVERIFY(canvas);
    canvas->zoomFactor = zoom;
    canvas->panOffset = pan;
    canvas->ringPos = QPoint(20, 15);

    const QImage view = grabImage(*canvas);
    QCOMPARE(boundsOfPixelsOtherThan(view, background(*canvas)), QRect(12, 7, 16, 16));
    for (int y = 7; y < 23; ++y)
        for (int x = 12; x < 28; ++x)
            QVERIFY(view.pixel(x, y) == background(*canvas)
                    || view.pixel(x, y) == windowText(*canvas));
}

void TestTabletCanvas::layerVisibility_data()
{
    QTest::addColumn<int>("layer");
    QTest::addColumn<int>("opacity");
    QTest::addColumn<bool>("shown");

    QTest::newRow("full opacity") << 3 << 255 << true;
    QTest::newRow("opacity 1") << 3 << 1 << true;
    QTest::newRow("opacity 0") << 3 << 0 << true;
    QTest::newRow("-1") << 3 << -1 << false;
    QTest::newRow("-255") << 3 << -255 << false;
    QTest::newRow("most negative") << 3 << INT_MIN << false;
    QTest::newRow("bottom, opacity 0") << 0 << 0 << true;
    QTest::newRow("bottom hidden") << 0 << -1 << false;
}

// Any value of layerOpacity from 0 up draws the layer at its full alpha; only
// a negative value hides it.
void TestTabletCanvas::layerVisibility()
{
    QFETCH(int, layer);
    QFETCH(int, opacity);
    QFETCH(bool, shown);

    TabletCanvas canvas;
    canvas.resize(FixtureViewSize);
    canvas.ringPos = QPoint(-100, -100);
    const QColor colour = layer == 0 ? QColor(Qt::yellow) : QColor(0, 0, 255, 255);
    canvas.layers[layer].fill(colour);
    canvas.document()->setLayerOpacity(layer, opacity);

    QImage expected(FixtureViewSize, QImage::Format_RGB32);
    expected.fill(shown ? colour.rgb() : layer == 0 ? background(canvas) : qRgb(255, 255, 255));
    QCOMPARE(grabImage(canvas), expected);
}

void TestTabletCanvas::ring_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("pan");

    QTest::newRow("zoom 1") << QPoint(30, 40) << 1 << QPoint(0, 0);
    QTest::newRow("zoom 2, panned") << QPoint(30, 40) << 2 << QPoint(5, 7);
    QTest::newRow("zoom 8, odd position") << QPoint(33, 21) << 8 << QPoint(1, 1);
}

// A 16 x 16 circle from (x - 8, y - 8) to (x + 7, y + 7) in view coordinates,
// outlined in the window-text colour, not filled, unaffected by zoom and pan.
void TestTabletCanvas::ring()
{
    QFETCH(QPoint, pos);
    QFETCH(int, zoom);
    QFETCH(QPoint, pan);

    TabletCanvas canvas;
    canvas.resize(64, 64);
    canvas.zoomFactor = zoom;
    canvas.panOffset = pan;
    // The ring shows where the pointer moved to.
    QMouseEvent move(QEvent::MouseMove, pos, canvas.mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&canvas, &move);
    QCOMPARE(canvas.ringPos, pos);

    const QImage view = grabImage(canvas);
    const QRgb white = qRgb(255, 255, 255);
    QCOMPARE(boundsOfPixelsOtherThan(view, white), QRect(pos - QPoint(8, 8), QSize(16, 16)));
    for (int y = pos.y() - 8; y <= pos.y() + 7; ++y)
        for (int x = pos.x() - 8; x <= pos.x() + 7; ++x)
            QVERIFY(view.pixel(x, y) == white || view.pixel(x, y) == windowText(canvas));
    QCOMPARE(view.pixel(pos), white);
    QCOMPARE(view.pixel(pos - QPoint(8, 8)), white);
    QCOMPARE(view.pixel(pos + QPoint(7, 7)), white);
    QCOMPARE(view.pixel(pos + QPoint(0, 7)), windowText(canvas));
}

// Resizing grows the layers to cover the canvas and keeps every pixel at its
// layer coordinates; the layers never shrink; the current layer, the tool and
// the visibility stay as they were.
void TestTabletCanvas::resizeKeepsDrawing()
{
    QWidget window;
    auto *canvas = new TabletCanvas;
    canvas->setParent(&window);
    window.resize(1000, 1000);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    canvas->resize(64, 48);
    const QSize start = canvas->layers[0].size();
    QPainter painter(&canvas->layers[0]);
    painter.fillRect(5, 5, 3, 3, Qt::red);
    painter.fillRect(start.width() - 1, start.height() - 1, 1, 1, Qt::blue);
    // A row of the bottom layer erased to transparent is kept too.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillRect(0, 10, start.width(), 1, Qt::transparent);
    painter.end();
    painter.begin(&canvas->layers[3]);
    painter.fillRect(start.width() - 2, 0, 2, start.height(), QColor(0, 255, 0, 100));
    painter.end();
    canvas->document()->setCurrentLayer(3);
    canvas->compositionMode = 2;
    canvas->document()->setLayerOpacity(1, -1);
    canvas->document()->setLayerOpacity(2, 0);
    const QList<qint32> opacities = canvas->layerOpacity;

    struct Step
    {
        QSize canvasSize;
        QSize layerSize;
    };
    const Step steps[] = {
            {start + QSize(60, 45), start + QSize(60, 45)},
            {QSize(30, 20), start + QSize(60, 45)},
            {QSize(start.width(), start.height() + 80), start + QSize(60, 80)},
    };
    QList<QImage> before = canvas->layers;
    for (const Step &step : steps) {
        canvas->recentPoints[1] = QPoint(9, 9);
        canvas->resize(step.canvasSize);
        QCOMPARE(canvas->size(), step.canvasSize);

        QCOMPARE(canvas->layers.size(), 5);
        for (int i = 0; i < 5; ++i) {
            const QImage &layer = canvas->layers.at(i);
            QCOMPARE(layer.size(), step.layerSize);
            QCOMPARE(layer.format(), QImage::Format_ARGB32_Premultiplied);
            QVERIFY2(layer.copy(before.at(i).rect()) == before.at(i),
                     qPrintable(QString("layer %1 lost pixels").arg(i)));
            const QRgb added = i == 0 ? qRgb(255, 255, 255) : 0;
            for (const QPoint corner :
                 {QPoint(step.layerSize.width() - 1, 0), QPoint(0, step.layerSize.height() - 1)}) {
                if (!before.at(i).rect().contains(corner))
                    QCOMPARE(layer.pixel(corner), added);
            }
        }
        QCOMPARE(canvas->currentLayerIndex, 3);
        QCOMPARE(canvas->currentLayer, &canvas->layers[3]);
        QCOMPARE(canvas->compositionMode, 2);
        QCOMPARE(canvas->layerOpacity, opacities);
        QCOMPARE(canvas->recentPoints[1], QPoint(0, 0));
        before = canvas->layers;
    }
    QCOMPARE(canvas->layers[0].pixel(6, 6), qRgb(255, 0, 0));
    QCOMPARE(canvas->layers[0].pixel(start.width() - 1, start.height() - 1), qRgb(0, 0, 255));
}

void TestTabletCanvas::resizeAfterSmallerPicture_data()
{
    QTest::addColumn<int>("layer");
    QTest::addColumn<QSize>("resized");
    QTest::addColumn<QRgb>("added"); // what the grown layer holds beyond the picture

    const QRgb white = qRgb(255, 255, 255);
    QTest::newRow("bottom layer, canvas larger") << 0 << QSize(300, 200) << white;
    QTest::newRow("bottom layer, canvas smaller") << 0 << QSize(100, 70) << white;
    QTest::newRow("layer 3, canvas larger") << 3 << QSize(300, 200) << QRgb(0);
    QTest::newRow("layer 3, canvas smaller") << 3 << QSize(100, 70) << QRgb(0);
}

// A picture smaller than the canvas, loaded into a layer, keeps its size when
// the canvas is resized, larger or smaller, while the other layers follow the
// canvas. A stroke beyond the picture grows its layer to cover the canvas,
// white or transparent beyond the picture as a new layer would be, with the
// picture's pixels at its top left, and lands there.
void TestTabletCanvas::resizeAfterSmallerPicture()
{
    QFETCH(int, layer);
    QFETCH(QSize, resized);
    QFETCH(QRgb, added);

    QWidget window;
    auto *canvas = new TabletCanvas;
    canvas->setParent(&window);
    window.resize(600, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    canvas->resize(120, 90);
    canvas->document()->setCurrentLayer(layer);
    const QString file = QFINDTESTDATA("../../data/pngsuite/basn6a08.png"); // 32 x 32, with alpha
    QVERIFY(!file.isEmpty());
    const QImage picture = QImage(file).convertToFormat(TabletCanvas::LayerFormat);
    QCOMPARE(picture.size(), QSize(32, 32));
    QVERIFY(canvas->loadImage(file));

    canvas->resize(resized);
    QCOMPARE(canvas->layers[layer].size(), picture.size());
    for (int i = 0; i < TabletCanvas::LayerCount; ++i) {
        if (i != layer)
            QVERIFY(QRect(QPoint(0, 0), canvas->layers[i].size()).contains(canvas->rect()));
    }

    canvas->penColor = Qt::black;
    const QPoint corner(resized.width() - 1, resized.height() - 1);
    mouseStroke(canvas, {corner - QPoint(40, 10), corner - QPoint(5, 10)});
    QCOMPARE(brokenCanvasInvariant(*canvas), QString());
    const QImage &grown = canvas->layers[layer];
    QCOMPARE(grown.pixel(corner - QPoint(20, 10)), qRgb(0, 0, 0));
    const QString moved = firstDifference(grown.copy(picture.rect()), picture);
    QVERIFY2(moved.isEmpty(), qPrintable(moved));
    for (const QPoint &beyond :
         {QPoint(32, 0), QPoint(0, 32), QPoint(50, 40), QPoint(corner.x(), 0)})
        QCOMPARE(grown.pixel(beyond), added);
}

// The layers of a window shown maximized are made once, at the size of its
// first frame, not first at the normal size it is laid out at.
void TestTabletCanvas::maximizedWindowMadeLayersTwice()
{
    TabletCanvas canvas;
    FirstPaintWatch watch(&canvas);
    showMaximizedFromSmallLayers(canvas);
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    QTRY_VERIFY(!watch.paintedLayerSize.isEmpty());
    QCOMPARE(watch.paintedLayerSize, canvas.view().toDevice(canvas.rect()).size());
    QCOMPARE(watch.bottomImages.size(), 2); // the 16 x 16 one, then the final one
    QCOMPARE(brokenCanvasInvariant(canvas), QString());
}

// A picture loaded while the maximized window is still to show its first
// frame keeps its size when smaller than the canvas, and the other layers
// follow the window.
void TestTabletCanvas::pictureLoadedAtStartKeepsItsSize()
{
    TabletCanvas canvas;
    showMaximizedFromSmallLayers(canvas);
    const QString file = QFINDTESTDATA("../../data/pngsuite/basn6a08.png"); // 32 x 32
    QVERIFY(!file.isEmpty());
    QVERIFY(canvas.loadImage(file));
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    QTRY_COMPARE(canvas.layers[1].size(), canvas.view().toDevice(canvas.rect()).size());
    QCOMPARE(canvas.layers[0].size(), QSize(32, 32));
    QCOMPARE(canvas.layers[4].size(), canvas.layers[1].size());
}

QTEST_MAIN(TestTabletCanvas)
#include "tst_tabletcanvas.moc"
