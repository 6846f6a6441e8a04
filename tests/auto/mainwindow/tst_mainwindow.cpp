#include "canvas/tabletcanvas.h"
#include "ui/mainwindow.h"

#include <QPointer>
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
    void canvasStartValues();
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

// The window's start values override the canvas's own defaults; the others
// stay as the canvas set them.
void TestMainWindow::canvasStartValues()
{
    QCOMPARE(window->canvas, canvas.data());
    QCOMPARE(canvas->penColor, QColor(Qt::black));
    QCOMPARE(canvas->saturationSource, 3);
    QCOMPARE(canvas->widthSource, 0);
    QCOMPARE(canvas->alphaSource, 0);
    QCOMPARE(canvas->minOpacity, 0);
    QCOMPARE(canvas->minWidth, 0);
    QCOMPARE(canvas->opacityDivisor, 1);
    QCOMPARE(canvas->widthDivisor, 100);

    QCOMPARE(canvas->compositionMode, 0);
    QCOMPARE(canvas->currentLayerIndex, 0);
    QCOMPARE(canvas->currentLayer, &canvas->layers[0]);
    QCOMPARE(canvas->zoomFactor, 1);
    QCOMPARE(canvas->panOffset, QPoint(0, 0));
    QCOMPARE(canvas->panMode, false);
    QCOMPARE(canvas->deviceKind, 2);
    QCOMPARE(canvas->layerOpacity, QList<qint32>(5, 255));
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
