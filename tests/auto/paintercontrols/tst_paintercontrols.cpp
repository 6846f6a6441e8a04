#include "canvas/tabletcanvas.h"
#include "canvas/viewnavigator.h"
#include "document/picturedocument.h"
#include "history/canvashistory.h"
#include "modaldialogdriver.h"
#include "pointerinput.h"
#include "tabletdevice.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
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
    void ctrlPressPicksShownColourWithoutPainting_data();
    void ctrlPressPicksShownColourWithoutPainting();

private:
    void makeWindow();
    // A picture: white, a translucent blue square on layer 1, an opaque
    // green one on layer 2 and a red one over it on layer 3, hidden.
    void layColouredPicture();
    // A press, moves and release with Ctrl held, from the mouse or a stylus.
    void ctrlDrag(bool tablet, const QList<QPoint> &points);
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

void TestPainterControls::layColouredPicture()
{
    QList<QImage> images;
    const QSize size = canvas->layers.at(0).size();
    for (int i = 0; i < TabletCanvas::LayerCount; ++i) {
        QImage layer(size, TabletCanvas::LayerFormat);
        layer.fill(i == 0 ? Qt::white : Qt::transparent);
        images.append(layer);
    }
    images[1].fill(Qt::transparent);
    QPainter(&images[1]).fillRect(QRect(20, 20, 100, 100), QColor(0, 0, 255, 128));
    QPainter(&images[2]).fillRect(QRect(200, 20, 100, 100), QColor(0, 160, 0));
    QPainter(&images[3]).fillRect(QRect(200, 20, 100, 100), QColor(255, 0, 0));
    QVERIFY(canvas->replacePicture(images, {255, 255, 255, -255, 255}, QStringLiteral("Lay")));
}

void TestPainterControls::ctrlDrag(bool tablet, const QList<QPoint> &points)
{
    std::unique_ptr<QPointingDevice> stylus;
    if (tablet)
        stylus.reset(makeTabletDevice(nullptr, "stylus", 31, QInputDevice::DeviceType::Stylus,
                                      QPointingDevice::PointerType::Pen));
    for (qsizetype i = 0; i < points.size() + 1; ++i) {
        const bool press = i == 0;
        const bool release = i == points.size();
        const QPointF pos = points.at(release ? i - 1 : i);
        const Qt::MouseButton button = press || release ? Qt::LeftButton : Qt::NoButton;
        const Qt::MouseButtons buttons = release ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        if (tablet) {
            const QEvent::Type type = press ? QEvent::TabletPress
                    : release               ? QEvent::TabletRelease
                                            : QEvent::TabletMove;
            QTabletEvent event(type, stylus.get(), pos, canvas->mapToGlobal(pos), 0.8, 0, 0, 0, 0,
                               0, Qt::ControlModifier, button, buttons);
            QCoreApplication::sendEvent(canvas, &event);
            // The mouse event a driver makes of it beside, which is ignored.
            const QEvent::Type mouseType = press ? QEvent::MouseButtonPress
                    : release                    ? QEvent::MouseButtonRelease
                                                 : QEvent::MouseMove;
            QMouseEvent synthesized(mouseType, pos, pos, canvas->mapToGlobal(pos), button, buttons,
                                    Qt::NoModifier, Qt::MouseEventSynthesizedByQt);
            QCoreApplication::sendEvent(canvas, &synthesized);
        } else {
            const QEvent::Type type = press ? QEvent::MouseButtonPress
                    : release               ? QEvent::MouseButtonRelease
                                            : QEvent::MouseMove;
            QMouseEvent event(type, pos, pos, canvas->mapToGlobal(pos), button, buttons,
                              Qt::ControlModifier);
            QCoreApplication::sendEvent(canvas, &event);
        }
    }
}

void TestPainterControls::ctrlPressPicksShownColourWithoutPainting_data()
{
    QTest::addColumn<bool>("tablet");
    QTest::addColumn<QList<QPoint>>("points");
    QTest::addColumn<QColor>("picked");
    // Half blue over white, as the view composes it.
    const QColor blueOverWhite = [] {
        QImage pixel(1, 1, QImage::Format_RGB32);
        pixel.fill(Qt::white);
        QPainter(&pixel).fillRect(pixel.rect(), QColor(0, 0, 255, 128));
        return pixel.pixelColor(0, 0);
    }();
    QTest::newRow("mouse, press") << false << QList<QPoint>{{50, 50}} << blueOverWhite;
    // The red layer above the green is hidden.
    QTest::newRow("mouse, dragged on")
            << false << QList<QPoint>{{50, 50}, {120, 60}, {250, 60}} << QColor(0, 160, 0);
    QTest::newRow("stylus, press") << true << QList<QPoint>{{250, 50}} << QColor(0, 160, 0);
    QTest::newRow("stylus, dragged on")
            << true << QList<QPoint>{{250, 50}, {60, 60}} << blueOverWhite;
    QTest::newRow("dragged beyond the picture keeps the last")
            << false << QList<QPoint>{{250, 50}, {5000, 60}} << QColor(0, 160, 0);
}

void TestPainterControls::ctrlPressPicksShownColourWithoutPainting()
{
    QFETCH(bool, tablet);
    QFETCH(QList<QPoint>, points);
    QFETCH(QColor, picked);
    layColouredPicture();
    canvas->navigation()->actualPixels();
    const QList<QImage> before = canvas->layers;
    const int steps = canvas->undoStack()->count();
    ctrlDrag(tablet, points);
    QCOMPARE(canvas->penColor.rgb(), picked.rgb());
    QCOMPARE(canvas->layers, before);
    QCOMPARE(canvas->undoStack()->count(), steps);
    QVERIFY(!canvas->penDown);

    // Without Ctrl the pen paints again, in the colour taken.
    canvas->alphaSource = 2;
    mouseStroke(canvas, {QPoint(400, 300), QPoint(440, 300)});
    QCOMPARE(canvas->undoStack()->count(), steps + 1);
    QCOMPARE(canvas->layers.at(1).pixelColor(canvas->view().viewToLayer(QPointF(420, 300))).rgb(),
             picked.rgb());
}

QTEST_MAIN(TestPainterControls)
#include "tst_paintercontrols.moc"
