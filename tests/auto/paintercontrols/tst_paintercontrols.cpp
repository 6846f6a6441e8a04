#include "canvas/tabletcanvas.h"
#include "canvas/viewnavigator.h"
#include "document/picturedocument.h"
#include "history/canvashistory.h"
#include "io/layeredpicture.h"
#include "io/picturefile.h"
#include "modaldialogdriver.h"
#include "pointerinput.h"
#include "tabletdevice.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <QUrl>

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
    void pasteLandsAtViewCornerAsOneStep();
    void pasteWithoutImageChangesNothing();
    void copyPictureFlattensVisibleLayers();
    void droppedImageOpensIntoCurrentLayer();
    void droppedPictureAsksAndReplacesPicture_data();
    void droppedPictureAsksAndReplacesPicture();
    void dropOfOtherFilesIsRefused();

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

    // A drag entering the window and dropping urls on the canvas; whether
    // the window took the drop.
    bool drop(const QList<QUrl> &urls);
    // The layers as they are, in a list of their own: the canvas's list
    // shares its storage with copies, and the document writes into it.
    QList<QImage> layersNow() const
    {
        return QList<QImage>(canvas->layers.begin(), canvas->layers.end());
    }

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
    const QList<QImage> before = layersNow();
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

bool TestPainterControls::drop(const QList<QUrl> &urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = canvas->mapTo(window.get(), QPoint(100, 100));
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &dropped);
    return dropped.isAccepted();
}

void TestPainterControls::pasteLandsAtViewCornerAsOneStep()
{
    const QList<QImage> before = layersNow();
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    QGuiApplication::clipboard()->setImage(image);
    // Panned, the view's corner shows layer point (40, 25).
    canvas->panOffset = QPoint(40, 25);
    canvas->update();
    const int steps = canvas->undoStack()->count();
    pressKey(window->pasteAction);
    QCOMPARE(canvas->undoStack()->count(), steps + 1);
    const QImage &layer = canvas->layers.at(1);
    QCOMPARE(layer.pixelColor(40, 25).rgb(), QColor(10, 200, 30).rgb());
    QCOMPARE(layer.pixelColor(69, 44).rgb(), QColor(10, 200, 30).rgb());
    QCOMPARE(qAlpha(layer.pixel(39, 25)), 0);
    QCOMPARE(qAlpha(layer.pixel(70, 44)), 0);
    QCOMPARE(qAlpha(layer.pixel(69, 45)), 0);
    QCOMPARE(canvas->layers.at(0), before.at(0));
    QCOMPARE(canvas->undoStack()->undoText(), QStringLiteral("Paste"));

    window->undoAction->trigger();
    QCOMPARE(canvas->layers, before);
    window->redoAction->trigger();
    QCOMPARE(canvas->layers.at(1).pixelColor(50, 30).rgb(), QColor(10, 200, 30).rgb());
}

void TestPainterControls::pasteWithoutImageChangesNothing()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("no picture"));
    const QList<QImage> before = layersNow();
    pressKey(window->pasteAction);
    QCOMPARE(canvas->undoStack()->count(), 0);
    QCOMPARE(canvas->layers, before);
}

void TestPainterControls::copyPictureFlattensVisibleLayers()
{
    layColouredPicture();
    pressKey(window->copyPictureAction);
    const QImage copied = QGuiApplication::clipboard()->image();
    QCOMPARE(copied.size(), canvas->document()->size());
    // The hidden red layer is left out; the green one shows.
    QCOMPARE(copied.pixelColor(250, 50).rgb(), QColor(0, 160, 0).rgb());
    QCOMPARE(copied.pixelColor(500, 300).rgb(), QColor(Qt::white).rgb());
    const QColor blue = copied.pixelColor(50, 50);
    QVERIFY2(blue.blue() == 255 && blue.red() > 100 && blue.red() < 150, qPrintable(blue.name()));
}

void TestPainterControls::droppedImageOpensIntoCurrentLayer()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(QColor(200, 20, 90));
    const QString file = dir.filePath(QStringLiteral("dropped.png"));
    QVERIFY(image.save(file));
    QVERIFY(drop({QUrl::fromLocalFile(file)}));
    QVERIFY(QTest::qWaitFor([&] { return canvas->undoStack()->count() == 1; }));
    QCOMPARE(canvas->undoStack()->undoText(), QStringLiteral("Open"));
    QCOMPARE(canvas->layers.at(1).size(), QSize(40, 30));
    QCOMPARE(canvas->layers.at(1).pixelColor(10, 10).rgb(), QColor(200, 20, 90).rgb());
}

void TestPainterControls::droppedPictureAsksAndReplacesPicture_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("discard") << QMessageBox::Discard;
    QTest::newRow("cancel") << QMessageBox::Cancel;
}

void TestPainterControls::droppedPictureAsksAndReplacesPicture()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QList<QImage> images;
    for (int i = 0; i < TabletCanvas::LayerCount; ++i) {
        QImage layer(120, 80, LayeredPicture::Format);
        layer.fill(i == 0           ? QColor(Qt::white)
                           : i == 2 ? QColor(30, 60, 90)
                                    : QColor(Qt::transparent));
        images.append(layer);
    }
    const QString file = dir.filePath(QStringLiteral("dropped.ora"));
    QString error;
    QVERIFY2(PictureFile::write(LayeredPicture(images, {255, 255, 255, 255, 255}), file, &error),
             qPrintable(error));

    // Unsaved work first: the drop asks as Open does.
    mouseStroke(canvas, {QPoint(20, 20), QPoint(60, 20)});
    const QImage painted = canvas->layers.at(1);
    bool asked = false;
    driver.expect([&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (!box || box->text() != QLatin1String("Save changes to the picture first?"))
            return false;
        asked = true;
        box->button(answer)->click();
        return true;
    });
    QVERIFY(drop({QUrl::fromLocalFile(file)}));
    QVERIFY(QTest::qWaitFor([&] { return asked; }));
    if (answer == QMessageBox::Cancel) {
        QTest::qWait(0);
        QCOMPARE(canvas->layers.at(1), painted);
        QVERIFY(canvas->document()->fileName().isEmpty());
        return;
    }
    QVERIFY(QTest::qWaitFor([&] { return canvas->document()->fileName() == file; }));
    QCOMPARE(canvas->document()->size(), QSize(120, 80));
    QCOMPARE(canvas->layers.at(2).pixelColor(5, 5).rgb(), QColor(30, 60, 90).rgb());
}

void TestPainterControls::dropOfOtherFilesIsRefused()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("notes.txt"));
    QFile text(file);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("text");
    text.close();
    QVERIFY(!drop({QUrl::fromLocalFile(file), QUrl(QStringLiteral("https://example.org/a.png"))}));
    QTest::qWait(0);
    QCOMPARE(canvas->undoStack()->count(), 0);
}

QTEST_MAIN(TestPainterControls)
#include "tst_paintercontrols.moc"
