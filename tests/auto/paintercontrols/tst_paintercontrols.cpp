/*
 * Drives a real main window with shortcut keys, mouse, stylus and drop events, then reads the
 * results back from the canvas: layer pixels, undo count, pen colour, recent files and folders.
 * Each test starts in init(), which empties the stored settings and builds a window with layer 1
 * current, and ends in cleanup(), which destroys it and reports what the dialog driver noted.
 * Modal dialogs are answered by handlers given to the driver, and these must be registered before
 * the action that opens the dialog. Most expectations are compared with a copy of the layers or an
 * undo count taken just before the step under test.
 */
#include "canvas/tabletcanvas.h"
#include "canvas/viewnavigator.h"
#include "dialoganswers.h"
#include "document/picturedocument.h"
#include "history/canvashistory.h"
#include "io/layeredpicture.h"
#include "io/picturefile.h"
#include "modaldialogdriver.h"
#include "pointerinput.h"
#include "tabletdevice.h"
#include "ui/filecommands.h"
#include "ui/mainwindow.h"
#include "ui/recentfiles.h"
#include "ui/tabletdialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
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
    void initTestCase();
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
    void recentMenuOpensNewestFirstAndDropsMissing();
    void recentListKeepsTen();
    void dialogsOfferTypesAndStartInKnownFolder();
    void smoothingNarrowsNoisyLineAndCatchesUp();
    void smoothingStrengthIsChosenAndKept();

private:
    void makeWindow();
    // A picture: white, a translucent blue square on layer 1, an opaque
    // green one on layer 2 and a red one over it on layer 3, hidden.
    void layColouredPicture();
    // A press, moves and release with Ctrl held, from the mouse or a stylus.
    void ctrlDrag(bool tablet, const QList<QPoint> &points);
    // Sends the first key of the action's own shortcut to the window, so a test covers the key
    // binding as well as the action and follows the binding if it is changed.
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
        // Building from iterators copies the elements into fresh storage, where copying the list
        // itself would only add a reference to the canvas's. The images still share their pixels
        // with the canvas until one side is written, so the copy costs little.
        return QList<QImage>(canvas->layers.begin(), canvas->layers.end());
    }

    std::unique_ptr<MainWindow> window;
    // Set by makeWindow() and valid only as long as the window; a test that rebuilds the window
    // must read it again rather than keep an older pointer.
    TabletCanvas *canvas = nullptr;
    // Holds the handlers for expected dialogs. A handler returns true once it has dealt with the
    // dialog and false when it is not the one it was waiting for.
    ModalDialogDriver driver;
};

void TestPainterControls::initTestCase()
{
    // The settings go to a test folder, not the user's.
    QStandardPaths::setTestModeEnabled(true);
}

// The settings are emptied before the window exists, because it may read them while being built.
// Tests rely on this clean start: the recent menu is disabled at first and the smoothing strength
// is 0.
void TestPainterControls::init()
{
    QSettings(QStringLiteral("Nibora"), QStringLiteral("nibora")).clear();
    driver.reset();
    makeWindow();
}

// The check stands last because a failing QVERIFY2 returns at once; by then the window is gone and
// the pointer cleared, so the next test is not disturbed.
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
    // A maximised or full-screen window would not keep the size asked for next, and the strokes
    // are given in view points that need a canvas of about that size.
    window->setWindowState(Qt::WindowNoState);
    window->resize(900, 700);
    window->show();
    // Shortcuts act only in the active window, so without this and the wait below the keys sent by
    // pressKey() would go nowhere.
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // Layer 1 is transparent at the start, so whatever the tests later find painted there comes
    // from their own input.
    canvas->document()->setCurrentLayer(1);
}

void TestPainterControls::pressKey(const QAction *action)
{
    const QKeySequence key = action->shortcut();
    QVERIFY(!key.isEmpty());
    // The key goes to the QWindow and not to a widget, which takes it through Qt's shortcut
    // handling as a real key press would be. Only the first chord is sent; a shortcut of several
    // chords would not be completed.
    QTest::keyClick(window->windowHandle(), key[0].key(), key[0].keyboardModifiers());
}

// Counts each pixel with any alpha at all, so faint antialiased edge pixels count as whole ones;
// callers have to allow for that in their bounds.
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
    // Each press multiplies or divides by 1.2, and 1.2 cubed is 1.728: three presses take 22
    // pixels to about 38.0, or down to about 12.7.
    QTest::newRow("pressure, three thicker") << 0 << 3 << 22 * 1.728;
    QTest::newRow("pressure, three thinner") << 0 << -3 << 22 / 1.728;
    // Unbounded, 40 presses would multiply the width by about 1470, so this row shows the upper
    // limit.
    QTest::newRow("pressure, held at 500") << 0 << 40 << 500.0;
    // The fixed width starts at 1 pixel, which ten presses bring to about 6.2.
    QTest::newRow("fixed, ten thicker") << 2 << 10 << std::pow(1.2, 10);
    // Four presses down from 1 would give about 0.48; the width stops at 1 instead.
    QTest::newRow("fixed, held at 1") << 2 << -4 << 1.0;
    // A mouse has no tilt: 1 pixel upright.
    QTest::newRow("tilt, twelve thicker") << 1 << 12 << std::pow(1.2, 12);
}

void TestPainterControls::sizeKeysScalePaintedWidth()
{
    QFETCH(int, widthSource);
    QFETCH(int, presses);
    QFETCH(double, width);
    // These three set up the formula the data rows count on: the least width 5 plus the pressure,
    // 255 for a mouse, divided by 15. They are set before the keys are pressed, so the scaling
    // applies to them.
    canvas->widthSource = widthSource;
    canvas->minWidth = 5;
    canvas->widthDivisor = 15;
    for (int i = 0; i < std::abs(presses); ++i)
        pressKey(presses > 0 ? window->thickerAction : window->thinnerAction);
    // A level stroke makes the painted height of one column equal to the pen's width. It runs at
    // mid-height because the widest row needs 250 pixels above and below it.
    const int y = canvas->height() / 2;
    mouseStroke(canvas, {QPoint(100, y), QPoint(300, y)});
    // Antialiased edges add up to a pixel on either side.
    const int painted = paintedHeight(canvas->view().viewToLayer(QPointF(200, y)).x());
    // For the row at 38.016 this accepts 37 to 41 pixels: one less than the floor of 38, two more
    // than the ceiling of 39.
    QVERIFY2(
            painted >= qFloor(width) - 1 && painted <= qCeil(width) + 2,
            qPrintable(
                    QStringLiteral("painted %1 pixels, expected about %2").arg(painted).arg(width)));
    // The undo step is the stroke's alone.
    QCOMPARE(canvas->undoStack()->count(), 1);
}

// Replaces the whole picture through the canvas, so tests that count undo steps or compare layers
// must take their starting values after this call.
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
    // Each painter is a temporary that ends with its statement, so none is still open on an image
    // when the list is handed to the canvas.
    QPainter(&images[1]).fillRect(QRect(20, 20, 100, 100), QColor(0, 0, 255, 128));
    QPainter(&images[2]).fillRect(QRect(200, 20, 100, 100), QColor(0, 160, 0));
    QPainter(&images[3]).fillRect(QRect(200, 20, 100, 100), QColor(255, 0, 0));
    // The values go with the layers by index; the negative one, -255, is what hides the red layer
    // 3.
    QVERIFY(canvas->replacePicture(images, {255, 255, 255, -255, 255}, QStringLiteral("Lay")));
}

// Sends one event more than there are points, the release repeating the last point. One point
// gives a press and a release on the spot; three give a press, two moves and a release. The list
// must not be empty, since the press reads its first point.
void TestPainterControls::ctrlDrag(bool tablet, const QList<QPoint> &points)
{
    std::unique_ptr<QPointingDevice> stylus;
    // The device has no parent and is owned here, since the tablet events only point to it and it
    // has to outlive the last of them.
    if (tablet)
        stylus.reset(makeTabletDevice(nullptr, "stylus", 31, QInputDevice::DeviceType::Stylus,
                                      QPointingDevice::PointerType::Pen));
    for (qsizetype i = 0; i < points.size() + 1; ++i) {
        const bool press = i == 0;
        const bool release = i == points.size();
        const QPointF pos = points.at(release ? i - 1 : i);
        // Qt tells the button that caused an event from the buttons held during it: a move has no
        // causing button but the left one held, a release is caused by the left one with none held
        // any more.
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
            // It carries no Ctrl, so a canvas that took it for a mouse press of its own would
            // start an ordinary stroke, and the test would see changed layers or a new undo step.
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
    // The blue square covers x from 20 to 119 and the green one 200 to 299, so points at x 50 and
    // 60 hit blue and those at 250 hit green. In the dragged rows the colour under the last point
    // inside the picture is the one expected.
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
    // The data rows use the squares' layer coordinates as view points, which holds only when the
    // picture is shown at its actual size.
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
    // This stroke lies clear of the blue square on layer 1, so the colour read back is the pen's
    // alone and not a blend.
    mouseStroke(canvas, {QPoint(400, 300), QPoint(440, 300)});
    QCOMPARE(canvas->undoStack()->count(), steps + 1);
    // QColor::rgb() leaves the alpha out, so only the hue of the paint is compared, not how opaque
    // it is.
    QCOMPARE(canvas->layers.at(1).pixelColor(canvas->view().viewToLayer(QPointF(420, 300))).rgb(),
             picked.rgb());
}

// Follows the order of a real drag: the drop is delivered only if the enter event was accepted.
// The events go to the window, not the canvas, hence the mapped point. The mime data dies with
// this call, so whatever opens the files later must have taken the urls by then.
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
    // RGB32 has no alpha, so every pasted pixel is opaque and can be told from the empty layer
    // around it.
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
    // Pasted at (40, 25), the 30 by 20 image covers x 40 to 69 and y 25 to 44. The first and last
    // covered pixels are checked, then the neighbours just outside: left, right and below.
    QCOMPARE(layer.pixelColor(40, 25).rgb(), QColor(10, 200, 30).rgb());
    QCOMPARE(layer.pixelColor(69, 44).rgb(), QColor(10, 200, 30).rgb());
    QCOMPARE(qAlpha(layer.pixel(39, 25)), 0);
    QCOMPARE(qAlpha(layer.pixel(70, 44)), 0);
    QCOMPARE(qAlpha(layer.pixel(69, 45)), 0);
    QCOMPARE(canvas->layers.at(0), before.at(0));
    QCOMPARE(canvas->undoStack()->undoText(), QStringLiteral("Paste"));

    window->undoAction->trigger();
    // Works because the list was taken as a separate one; it still holds the layers from before
    // the paste.
    QCOMPARE(canvas->layers, before);
    window->redoAction->trigger();
    QCOMPARE(canvas->layers.at(1).pixelColor(50, 30).rgb(), QColor(10, 200, 30).rgb());
}

void TestPainterControls::pasteWithoutImageChangesNothing()
{
    // Puts text in place of any image an earlier test left on the clipboard, which would otherwise
    // be pasted here.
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
    // Half blue over white gives red near 127. A range is checked because the exact value depends
    // on rounding when the layers are blended.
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
    // The drop can be accepted before the file has been opened, so the undo step is waited for
    // rather than checked at once.
    QVERIFY(QTest::qWaitFor([&] { return canvas->undoStack()->count() == 1; }));
    QCOMPARE(canvas->undoStack()->undoText(), QStringLiteral("Open"));
    // The opened image replaces the layer with one of its own size instead of being painted into
    // the old one.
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
    // The text is compared too, so another message box, such as an error about the file, is not
    // taken for the question. The captured flag must outlive the wait that follows.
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
        // Lets events already queued run first, so that a load started in spite of Cancel has a
        // chance to show before the layers are compared.
        QTest::qWait(0);
        QCOMPARE(canvas->layers.at(1), painted);
        QVERIFY(canvas->document()->fileName().isEmpty());
        return;
    }
    // The file name is the sign that loading is done; size and pixels are read only after it has
    // changed.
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
    // Two different reasons for refusal in one drop: a local file of the wrong type, and an image
    // name that is not a local file.
    QVERIFY(!drop({QUrl::fromLocalFile(file), QUrl(QStringLiteral("https://example.org/a.png"))}));
    QTest::qWait(0);
    QCOMPARE(canvas->undoStack()->count(), 0);
}

// A small PNG of one colour at path.
static bool writeImage(const QString &path, const QColor &colour)
{
    QImage image(16, 12, QImage::Format_ARGB32);
    image.fill(colour);
    return image.save(path);
}

// Reads the full paths kept in the actions' data; the visible text has only the file name behind a
// numbered mnemonic.
static QStringList entryPaths(const QMenu *menu)
{
    QStringList paths;
    for (const QAction *action : menu->actions())
        paths.append(action->data().toString());
    return paths;
}

void TestPainterControls::recentMenuOpensNewestFirstAndDropsMissing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("first.png"));
    const QString second = dir.filePath(QStringLiteral("second.png"));
    QVERIFY(writeImage(first, QColor(250, 0, 0)));
    QVERIFY(writeImage(second, QColor(0, 0, 250)));
    QVERIFY(!window->recentMenu->isEnabled());
    // Opened directly, with no file dialog, so the order of these two calls alone decides the
    // order in the menu.
    QVERIFY(window->fileCommands->openFile(first));
    QVERIFY(window->fileCommands->openFile(second));
    QCOMPARE(entryPaths(window->recentMenu), (QStringList{second, first}));
    QVERIFY(window->recentMenu->isEnabled());
    QCOMPARE(window->recentMenu->actions().at(0)->text(), QStringLiteral("&1 second.png"));

    // An entry opens its file.
    window->recentMenu->actions().at(1)->trigger();
    // Entry 1 was the older file, the red one; opening it again moves it to the front, so the list
    // below is turned round.
    QCOMPARE(canvas->layers.at(1).pixelColor(3, 3).rgb(), QColor(250, 0, 0).rgb());
    QCOMPARE(entryPaths(window->recentMenu), (QStringList{first, second}));

    // Kept between runs: a new window shows the same list.
    {
        // The second window is built while the first still lives, so the list must already have
        // been stored when the files were opened, not only when a window closes.
        auto *otherCanvas = new TabletCanvas;
        MainWindow other(otherCanvas);
        QCOMPARE(entryPaths(other.recentMenu), (QStringList{first, second}));
    }

    // A file that is gone is reported and taken off the list.
    QVERIFY(QFile::remove(second));
    QString reported;
    driver.expect([&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (!box)
            return false;
        reported = box->text();
        box->accept();
        return true;
    });
    // The red file is at the front by now, so entry 1 is the one just deleted. The failed opening
    // must leave no undo step.
    const int steps = canvas->undoStack()->count();
    window->recentMenu->actions().at(1)->trigger();
    QVERIFY(driver.allHandled());
    QVERIFY2(reported.contains(QStringLiteral("second.png")), qPrintable(reported));
    QCOMPARE(canvas->undoStack()->count(), steps);
    QCOMPARE(window->fileCommands->recentFiles()->files(), QStringList{first});
    // The stored list is checked at once but the menu is given time, as its entries may be rebuilt
    // only after the triggered one has returned.
    QVERIFY(QTest::qWaitFor([&] { return entryPaths(window->recentMenu) == QStringList{first}; }));
}

void TestPainterControls::recentListKeepsTen()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    RecentFiles *recent = window->fileCommands->recentFiles();
    // Prepending keeps the newest first: p11 down to p0. The files are never written, so adding
    // does not depend on their being there.
    QStringList added;
    for (int i = 0; i < 12; ++i) {
        added.prepend(dir.filePath(QStringLiteral("p%1.ora").arg(i)));
        recent->add(added.first());
    }
    // Added again, a file moves to the front instead of showing twice.
    recent->add(added.at(5));
    QStringList expected = added.mid(0, 10);
    expected.move(5, 0);
    QCOMPARE(recent->files(), expected);
    QCOMPARE(window->recentMenu->actions().size(), 10);
}

void TestPainterControls::dialogsOfferTypesAndStartInKnownFolder()
{
    QTemporaryDir last;
    QTemporaryDir current;
    QVERIFY(last.isValid() && current.isValid());
    QStringList filters;
    QString folder;
    // Notes what the file dialog offers and then closes it with Escape, so it can be used for
    // Open, Save As and Export alike without any file being touched. Both noted values are
    // overwritten each time.
    const auto look = [&](QDialog *dialog) {
        auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
        if (!fileDialog)
            return false;
        filters = fileDialog->nameFilters();
        folder = fileDialog->directory().absolutePath();
        return pressEscape(dialog);
    };

    // Opened from a folder, Open starts there the next time, in a new run too.
    const QString image = last.filePath(QStringLiteral("image.png"));
    QVERIFY(writeImage(image, Qt::green));
    driver.expect([&](QDialog *dialog) { return typeFileName(dialog, image); });
    window->openAction->trigger();
    QCOMPARE(canvas->layers.at(1).pixelColor(1, 1).rgb(), QColor(Qt::green).rgb());
    // Stands for a new run: the settings are cleared only in init(), so the new window finds the
    // folder stored by the old one.
    window.reset();
    makeWindow();
    driver.expect(look);
    window->openAction->trigger();
    QVERIFY(driver.allHandled());
    QCOMPARE(folder, QDir(last.path()).absolutePath());
    QCOMPARE(filters.size(), 3);
    QCOMPARE(filters.at(0), QStringLiteral("OpenRaster pictures (*.ora)"));
    QVERIFY2(filters.at(1).startsWith(QStringLiteral("Images (")) && filters.at(1).contains("*.png")
                     && filters.at(1).contains("*.jpg") && !filters.at(1).contains("*.ora"),
             qPrintable(filters.at(1)));
    QCOMPARE(filters.at(2), QStringLiteral("All files (*)"));

    // With a file of its own, the picture's folder comes first.
    const QString saved = current.filePath(QStringLiteral("work.ora"));
    QVERIFY(window->fileCommands->saveFile(saved));
    QVERIFY(window->fileCommands->recentFiles()->lastFolder()
            == QDir(current.path()).absolutePath());
    // Saving has just made the picture's folder the last one used. Setting it back to the other
    // folder makes the two differ, so the next checks can tell which of them the dialogs prefer.
    window->fileCommands->recentFiles()->setLastFolder(last.path());
    driver.expect(look);
    window->saveAsAction->trigger();
    QVERIFY(driver.allHandled());
    QCOMPARE(folder, QDir(current.path()).absolutePath());
    QCOMPARE(filters.at(0), QStringLiteral("OpenRaster pictures (*.ora)"));
    driver.expect(look);
    window->exportAction->trigger();
    QVERIFY(driver.allHandled());
    QCOMPARE(folder, QDir(current.path()).absolutePath());
    QCOMPARE(filters.size(), 2);
    QVERIFY(filters.at(0).startsWith(QStringLiteral("Images (")));
}

// The rows layer 1 holds paint in, over columns from x0 to x1.
static int paintedBand(const QImage &layer, int x0, int x1)
{
    // Both bounds start beyond the opposite edge, so the first painted pixel sets them both. With
    // nothing painted the result is minus the height, for 600 rows -600, which is why the caller
    // also asks for a value above 0.
    int top = layer.height();
    int bottom = -1;
    for (int x = x0; x <= x1; ++x)
        for (int y = 0; y < layer.height(); ++y)
            if (qAlpha(layer.pixel(x, y)) > 0) {
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
    return bottom - top + 1;
}

void TestPainterControls::smoothingNarrowsNoisyLineAndCatchesUp()
{
    canvas->widthSource = 2; // a 1-pixel pen
    // A level line with the hand's jitter: up to 8 pixels either way.
    QList<QPoint> noisy;
    // A fixed seed and unsigned arithmetic, which wraps round by definition, give the same jitter
    // on every run.
    quint32 seed = 12345;
    for (int x = 100; x <= 500; x += 4) {
        seed = seed * 1103515245u + 12345u;
        // The remainder is 0 to 16, so y runs from 292 to 308 and the unsmoothed band can span
        // about 17 rows.
        noisy.append(QPoint(x, 300 + int((seed >> 16) % 17) - 8));
    }
    noisy.append(QPoint(520, 300));
    // Draws the same line on a fresh picture at the given strength and returns the height of its
    // band, or -1 if the stroke stopped short of the pen's last place. Layer 1 is chosen again
    // after the reset, since that is the layer measured.
    const auto band = [&](int strength) {
        canvas->smoother.setStrength(strength);
        canvas->initPixmap();
        canvas->document()->setCurrentLayer(1);
        mouseStroke(canvas, noisy);
        const QImage &layer = canvas->layers.at(1);
        const QPoint end = canvas->view().viewToLayer(QPointF(520, 300));
        // Caught up: the stroke reaches the pen's last place.
        bool reached = false;
        // One pixel of tolerance each way allows for rounding between view and layer.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                reached = reached || qAlpha(layer.pixel(end + QPoint(dx, dy))) > 0;
        if (!reached)
            return -1;
        // Only the middle, x 200 to 420, is measured, which leaves out the start of the stroke and
        // the stretch where it catches up.
        const QPoint from = canvas->view().viewToLayer(QPointF(200, 300));
        const QPoint to = canvas->view().viewToLayer(QPointF(420, 300));
        return paintedBand(layer, from.x(), to.x());
    };
    const int off = band(0);
    const int on = band(60);
    // Makes sure the raw line is really noisy, so that halving it means something: from 17 rows,
    // the smoothed line may take up 8 at most.
    QVERIFY2(off >= 12, qPrintable(QString::number(off)));
    QVERIFY2(on > 0 && on * 2 <= off, qPrintable(QStringLiteral("%1 against %2").arg(on).arg(off)));
    QCOMPARE(canvas->undoStack()->count(), 1);
}

void TestPainterControls::smoothingStrengthIsChosenAndKept()
{
    QCOMPARE(canvas->smoother.strength(), 0); // off by default
    driver.expect([](QDialog *dialog) {
        auto *input = qobject_cast<QInputDialog *>(dialog);
        // The limits 0 and 100 are part of what is tested: a dialog with another range is not
        // accepted as the expected one.
        if (!input || input->intMinimum() != 0 || input->intMaximum() != 100)
            return false;
        input->setIntValue(35);
        input->accept();
        return true;
    });
    window->tabletDialogs->smoothingAction->trigger();
    QVERIFY(driver.allHandled());
    QCOMPARE(canvas->smoother.strength(), 35);
    QCOMPARE(TabletDialogs::savedSmoothing(), 35);

    // Leaving the dialog with Escape must keep the strength chosen before, 35, and not fall back
    // to the default of 0.
    driver.expect([](QDialog *dialog) { return pressEscape(dialog); });
    window->tabletDialogs->smoothingAction->trigger();
    QCOMPARE(canvas->smoother.strength(), 35);
}

QTEST_MAIN(TestPainterControls)
#include "tst_paintercontrols.moc"
