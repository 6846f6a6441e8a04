#include "canvas/tabletcanvas.h"
#include "document/picturedocument.h"
#include "history/canvashistory.h"
#include "modaldialogdriver.h"
#include "pointerinput.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QUndoStack>

#include <memory>

// The painter's controls on the real window, driven by keys and pointer
// events as Qt delivers them, their effects read back from the layers.
class TestPainterControls : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sizeKeysScalePaintedWidth_data();
    void sizeKeysScalePaintedWidth();

private:
    void makeWindow();
    void pressKey(const QAction *action);
    // The painted pixels of layer 1 in column x.
    int paintedHeight(int x) const;

    std::unique_ptr<MainWindow> window;
    TabletCanvas *canvas = nullptr;
    ModalDialogDriver driver;
};

void TestPainterControls::init()
{
    driver.reset();
    makeWindow();
}

void TestPainterControls::cleanup()
{
    window.reset();
    canvas = nullptr;
    QVERIFY2(driver.problems.isEmpty(), qPrintable(driver.problems.join(QLatin1Char('\n'))));
}

void TestPainterControls::makeWindow()
{
    canvas = new TabletCanvas;
    window = std::make_unique<MainWindow>(canvas);
    window->setWindowState(Qt::WindowNoState);
    window->resize(900, 700);
    window->show();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    canvas->document()->setCurrentLayer(1);
}

void TestPainterControls::pressKey(const QAction *action)
{
    const QKeySequence key = action->shortcut();
    QVERIFY(!key.isEmpty());
    QTest::keyClick(window->windowHandle(), key[0].key(), key[0].keyboardModifiers());
}

int TestPainterControls::paintedHeight(int x) const
{
    const QImage &layer = canvas->layers.at(1);
    int painted = 0;
    for (int y = 0; y < layer.height(); ++y)
        painted += qAlpha(layer.pixel(x, y)) > 0 ? 1 : 0;
    return painted;
}

void TestPainterControls::sizeKeysScalePaintedWidth_data()
{
    QTest::addColumn<int>("widthSource");
    QTest::addColumn<int>("presses"); // positive: Thicker; negative: Thinner
    QTest::addColumn<double>("width");
    // The mouse presses fully: 5 + 255 / 15 = 22 pixels by pressure.
    QTest::newRow("pressure, as mapped") << 0 << 0 << 22.0;
    QTest::newRow("pressure, three thicker") << 0 << 3 << 22 * 1.728;
    QTest::newRow("pressure, three thinner") << 0 << -3 << 22 / 1.728;
    QTest::newRow("pressure, held at 500") << 0 << 40 << 500.0;
    QTest::newRow("fixed, ten thicker") << 2 << 10 << std::pow(1.2, 10);
    QTest::newRow("fixed, held at 1") << 2 << -4 << 1.0;
    // A mouse has no tilt: 1 pixel upright.
    QTest::newRow("tilt, twelve thicker") << 1 << 12 << std::pow(1.2, 12);
}

void TestPainterControls::sizeKeysScalePaintedWidth()
{
    QFETCH(int, widthSource);
    QFETCH(int, presses);
    QFETCH(double, width);
    canvas->widthSource = widthSource;
    canvas->minWidth = 5;
    canvas->widthDivisor = 15;
    for (int i = 0; i < std::abs(presses); ++i)
        pressKey(presses > 0 ? window->thickerAction : window->thinnerAction);
    const int y = canvas->height() / 2;
    mouseStroke(canvas, {QPoint(100, y), QPoint(300, y)});
    // Antialiased edges add up to a pixel on either side.
    const int painted = paintedHeight(canvas->view().viewToLayer(QPointF(200, y)).x());
    QVERIFY2(
            painted >= qFloor(width) - 1 && painted <= qCeil(width) + 2,
            qPrintable(
                    QStringLiteral("painted %1 pixels, expected about %2").arg(painted).arg(width)));
    // The undo step is the stroke's alone.
    QCOMPARE(canvas->undoStack()->count(), 1);
}

QTEST_MAIN(TestPainterControls)
#include "tst_paintercontrols.moc"
