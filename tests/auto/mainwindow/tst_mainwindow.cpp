#include "canvas/tabletcanvas.h"
#include "canvasspy.h"
#include "pointerinput.h"
#include "ui/mainwindow.h"

#include <QPointer>
#include <QPointingDevice>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <memory>

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void canvasStartValuesDraw_data();
    void canvasStartValuesDraw();
    void frame();
    void canvasFillsWindow();
    void restoresToNormalWindow();
    void canvasDeletedWithWindow();

private:
    QPointer<TabletCanvas> canvas;
    std::unique_ptr<MainWindow> window;
};

void TestMainWindow::init()
{
    canvas = new TabletCanvas;
    window = std::make_unique<MainWindow>(canvas);
}

void TestMainWindow::cleanup()
{
    window.reset();
}

void TestMainWindow::canvasStartValuesDraw_data()
{
    QTest::addColumn<qreal>("pressure"); // negative for the mouse
    QTest::addColumn<qreal>("ink");      // width times alpha (0..1) across the stroke

    // The width is pressure / 100, the alpha the pressure, both 0..255.
    QTest::newRow("mouse") << -1.0 << 2.55;
    QTest::newRow("stylus, full pressure") << 1.0 << 2.55;
    QTest::newRow("stylus, half pressure") << 0.5 << 1.28 * 128 / 255;
}

// The window's start values override the canvas's own defaults: a stroke right
// after start is black, as wide as pressure / 100 and as opaque as the
// pressure, drawn with the pencil into the bottom layer, a layer pixel per
// view pixel, without a notice.
void TestMainWindow::canvasStartValuesDraw()
{
    QFETCH(qreal, pressure);
    QFETCH(qreal, ink);

    QCOMPARE(window->canvas, canvas.data());
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QList<QImage> blank = canvas->layers;
    CanvasSpy spy(canvas);
    const QList<QPoint> points{QPoint(50, 100), QPoint(250, 100)};
    const QPointingDevice stylus(
            "test stylus", 1, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
            QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 2);
    if (pressure < 0)
        mouseStroke(canvas, points);
    else
        tabletStroke(canvas, &stylus, points, pressure);

    // Black over white: each pixel's loss of brightness is the ink there.
    const QImage &bottom = canvas->layers[0];
    qreal sum = 0;
    for (int y = 0; y < bottom.height(); ++y) {
        const QRgb pixel = bottom.pixel(150, y);
        QCOMPARE(qGreen(pixel), qRed(pixel));
        QCOMPARE(qBlue(pixel), qRed(pixel));
        sum += (255 - qRed(pixel)) / 255.0;
    }
    QVERIFY2(qAbs(sum - ink) < 0.01, qPrintable(QString::number(sum, 'g', 8)));
    for (int i = 1; i < TabletCanvas::LayerCount; ++i)
        QCOMPARE(canvas->layers[i], blank[i]);
    QCOMPARE(canvas->grab().toImage().pixel(150, 100), bottom.pixel(150, 100));
    QVERIFY(spy.tips.isEmpty());
}

void TestMainWindow::frame()
{
    QCOMPARE(window->windowTitle(), QString("Nibora"));
    QCOMPARE(window->centralWidget(), canvas.data());
    QCOMPARE(canvas->parentWidget(), window.get());
    QVERIFY(window->isVisible());
    QVERIFY(window->windowState() & Qt::WindowMaximized);
    QCOMPARE(window->cursor().shape(), Qt::CrossCursor);
    QCOMPARE(canvas->cursor().shape(), Qt::CrossCursor);
    QVERIFY(!window->findChild<QStatusBar *>());
    QVERIFY(!window->findChild<QToolBar *>());
}

// Maximized, the window covers the screen's available area, and the canvas's
// layers cover the canvas wherever the layout put it.
void TestMainWindow::canvasFillsWindow()
{
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_COMPARE(window->frameGeometry().size(), window->screen()->availableGeometry().size());
    QVERIFY(canvas->isVisible());
    QVERIFY(!canvas->size().isEmpty());
    for (const QImage &layer : canvas->layers) {
        QVERIFY(layer.width() >= canvas->width());
        QVERIFY(layer.height() >= canvas->height());
    }
    const QImage view = canvas->grab().toImage();
    QCOMPARE(view.pixel(canvas->width() - 1, canvas->height() - 1), qRgb(255, 255, 255));
}

// Restored from maximized, the window is a normal one: smaller than the
// screen, centred on it, its frame (the title bar with it) on the screen.
void TestMainWindow::restoresToNormalWindow()
{
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->showNormal();
    QTRY_VERIFY(!(window->windowState() & Qt::WindowMaximized));
    const QRect available = window->screen()->availableGeometry();
    QTRY_VERIFY(window->width() < available.width());
    QVERIFY(window->height() < available.height());
    QVERIFY(available.contains(window->frameGeometry()));
    QVERIFY((window->geometry().center() - available.center()).manhattanLength() <= 2);
}

void TestMainWindow::canvasDeletedWithWindow()
{
    QVERIFY(canvas);
    window.reset();
    QVERIFY(!canvas);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
