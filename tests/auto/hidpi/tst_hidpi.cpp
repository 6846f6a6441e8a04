#include "canvas/tabletcanvas.h"
#include "coatreference.h"
#include "pointerinput.h"
#include "strokecanvas.h"
#include "ui/mainwindow.h"

#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <memory>

// At a device pixel ratio of 2 the layers hold the screen's pixels: input
// maps to device pixels, zoom 1 shows one layer pixel on one device pixel,
// and the panel fits the smaller window.
class TestHiDpi : public QObject
{
    Q_OBJECT

public:
    static void initMain() { qputenv("QT_SCALE_FACTOR", "2"); }

private slots:
    void initTestCase();
    void layersHoldDevicePixels();
    void strokeMapsToDevicePixels_data();
    void strokeMapsToDevicePixels();
    void viewShowsLayerPixelsOneToOne();
    void ringIsOneDevicePixelThin();
    void panelFitsTheWindow();
};

void TestHiDpi::initTestCase()
{
    auto canvas = makeStrokeCanvas();
    QCOMPARE(canvas->devicePixelRatioF(), 2.0);
}

// Covering the canvas in device pixels (they never shrink); a file saved
// from a layer has them too.
void TestHiDpi::layersHoldDevicePixels()
{
    auto canvas = makeStrokeCanvas();
    canvas->resize(700, 501);
    canvas->show();
    QVERIFY(QTest::qWaitForWindowExposed(canvas.get()));
    QCOMPARE(canvas->size(), QSize(700, 501));
    for (const QImage &layer : canvas->layers)
        QCOMPARE(layer.size(), QSize(1400, 1002));
}

void TestHiDpi::strokeMapsToDevicePixels_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("pan");
    QTest::addColumn<QPointF>("from"); // view points, finer than a view pixel
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QPointF>("layerFrom");
    QTest::addColumn<QPointF>("layerTo");

    QTest::newRow("zoom 1") << 1 << QPoint() << QPointF(10, 20) << QPointF(60, 45)
                            << QPointF(20, 40) << QPointF(120, 90);
    QTest::newRow("zoom 1, half pixels") << 1 << QPoint() << QPointF(10.5, 20) << QPointF(60, 45.5)
                                         << QPointF(21, 40) << QPointF(120, 91);
    QTest::newRow("zoom 2") << 2 << QPoint() << QPointF(10, 10) << QPointF(21, 10)
                            << QPointF(10, 10) << QPointF(21, 10);
    QTest::newRow("zoom 4, panned") << 4 << QPoint(100, 40) << QPointF(3, 3) << QPointF(7.5, 7)
                                    << QPointF(101.5, 41.5) << QPointF(103.75, 43.5);
}

// The segment lands where the reference line through the mapped points does.
void TestHiDpi::strokeMapsToDevicePixels()
{
    QFETCH(int, zoom);
    QFETCH(QPoint, pan);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(QPointF, layerFrom);
    QFETCH(QPointF, layerTo);
    auto canvas = makeStrokeCanvas();
    canvas->zoomFactor = zoom;
    canvas->panOffset = pan;
    QImage expected = *canvas->currentLayer;

    sendMouse(canvas.get(), QEvent::MouseButtonPress, from);
    sendMouse(canvas.get(), QEvent::MouseMove, to);
    sendMouse(canvas.get(), QEvent::MouseButtonRelease, to);

    const QString mismatch
            = coatMismatch(*canvas->currentLayer,
                           polylineReference(expected, {layerFrom, layerTo}, 1.0, Qt::black, 0));
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// Zoom 1: the view's device pixels are the layers' pixels, composited, so a
// stroke is as sharp on screen as in the layer (not drawn in 2 x 2 blocks).
void TestHiDpi::viewShowsLayerPixelsOneToOne()
{
    auto canvas = makeStrokeCanvas();
    mouseStroke(canvas.get(), {QPoint(20, 30), QPoint(150, 110), QPoint(180, 20)});
    canvas->ringPos = QPoint(-100, -100);
    QImage composite = canvas->layers[0];
    QPainter(&composite).drawImage(0, 0, canvas->layers[1]);
    const QImage view = canvas->grab().toImage();
    QCOMPARE(view.size(), QSize(400, 300));
    // The ring is at the last point; the rest is the composite.
    const QRect ring(QPoint(360, 40) - QPoint(20, 20), QSize(40, 40));
    int differing = 0;
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 400; ++x) {
            if (!ring.contains(x, y) && view.pixel(x, y) != composite.pixel(x, y))
                ++differing;
        }
    }
    QCOMPARE(differing, 0);
}

void TestHiDpi::ringIsOneDevicePixelThin()
{
    auto canvas = makeStrokeCanvas();
    sendMouse(canvas.get(), QEvent::MouseMove, QPoint(50, 50));
    const QImage view = canvas->grab().toImage();
    // Across the ring's middle row: two outlines, each one device pixel.
    QList<int> dark;
    for (int x = 60; x < 140; ++x) {
        if (qGray(view.pixel(x, 100)) < 128)
            dark << x;
    }
    QCOMPARE(dark.size(), 2);
    QVERIFY(dark[1] - dark[0] >= 28);
}

// Maximized on the offscreen screen, half its size in view pixels: every
// button on the canvas, none over another.
void TestHiDpi::panelFitsTheWindow()
{
    auto *canvas = new TabletCanvas;
    MainWindow window(canvas);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(window.isMaximized());
    const QRect area = canvas->geometry();
    QVERIFY(area.width() < 742);
    const QList<QPushButton *> buttons = window.findChildren<QPushButton *>();
    QCOMPARE(buttons.size(), 27);
    for (QPushButton *button : buttons) {
        QVERIFY2(area.contains(button->geometry()), qPrintable(button->text()));
        for (QPushButton *other : buttons)
            QVERIFY(other == button || !other->geometry().intersects(button->geometry()));
    }
    QVERIFY(canvas->layers[0].width() >= area.width() * 2);
    QVERIFY(canvas->layers[0].height() >= area.height() * 2);
}

QTEST_MAIN(TestHiDpi)
#include "tst_hidpi.moc"
