// Undo and redo through the canvas's history: every sequence of strokes,
// loads, layer sheets and whole-picture replacements, undone and redone in
// any order, gives back every pixel of all five layers, their sizes and
// opacities exactly; the memory cap drops the oldest steps; a new step drops
// the redo steps; undo during a stroke waits for its end; the Edit menu.

#include "canvas/tabletcanvas.h"
#include "document/picturedocument.h"
#include "history/canvashistory.h"
#include "imagediff.h"
#include "noiselayer.h"
#include "raster/memorybudget.h"
#include "raster/tileset.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

namespace {

struct Snapshot
{
    QList<QImage> layers;
    QList<qint32> opacity;
};

Snapshot snapshot(const TabletCanvas &canvas)
{
    Snapshot shot{canvas.layers, canvas.layerOpacity};
    for (QImage &layer : shot.layers)
        layer = layer.copy(); // no sharing with the canvas's own
    return shot;
}

QString difference(const TabletCanvas &canvas, const Snapshot &expected)
{
    for (int i = 0; i < TabletCanvas::LayerCount; ++i) {
        const QImage &layer = canvas.layers[i];
        if (layer.size() != expected.layers[i].size())
            return QStringLiteral("layer %1 is %2x%3, not %4x%5")
                    .arg(i)
                    .arg(layer.width())
                    .arg(layer.height())
                    .arg(expected.layers[i].width())
                    .arg(expected.layers[i].height());
        const QString pixels = firstDifference(layer, expected.layers[i]);
        if (!pixels.isEmpty())
            return QStringLiteral("layer %1 %2").arg(i).arg(pixels);
    }
    if (canvas.layerOpacity != expected.opacity)
        return QStringLiteral("opacities differ");
    if (canvas.currentLayer != &canvas.layers[canvas.currentLayerIndex])
        return QStringLiteral("currentLayer is not the indexed layer");
    return {};
}

// A patterned picture, so that a misplaced or missing tile shows.
QImage picture(const QSize &size, int seed)
{
    QImage image(size, TabletCanvas::LayerFormat);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           qPremultiply(qRgba((x * 7 + seed) & 255, (y * 5 + seed) & 255,
                                              (x ^ y) & 255, 128 + ((x + y + seed) & 127))));
    return image;
}

void drag(TabletCanvas &canvas, const QPoint &from, const QPoint &to, int moves)
{
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= moves; ++i)
        QTest::mouseMove(&canvas, from + (to - from) * i / moves);
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, to);
}

} // namespace

class tst_History : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sequences_data();
    void sequences();
    void strokeAcrossGrownEdgeUndoesExactly();
    void tilesOfOneColourShareTheirCopy();
    void strokeEndedByLayerStepUndoesExactly_data();
    void strokeEndedByLayerStepUndoesExactly();
    void replacePictureRejectsWrongShapes();
    void capDropsOldestSteps();
    void capKeepsCleanState();
    void strokeCaptureBeyondBudgetDropsOldestSteps();
    void sheetBeyondBudgetWasLaidAnyway();
    void newStepDiscardsRedo();
    void undoDuringStrokeWaitsForRelease();
    void editMenuActions();

private:
    void run(const QString &operation);

    QTemporaryDir dir;
    std::unique_ptr<TabletCanvas> canvas;
    int strokes = 0;
};

void tst_History::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(picture(QSize(420, 260), 1).save(dir.filePath("big.png")));
    QVERIFY(picture(QSize(97, 61), 2).save(dir.filePath("small.png")));
}

void tst_History::init()
{
    canvas = std::make_unique<TabletCanvas>();
    canvas->resize(300, 200);
    canvas->show();
    QVERIFY(QTest::qWaitForWindowExposed(canvas.get()));
    // Translucent, wide enough to reach several tiles.
    canvas->penColor = QColor(20, 90, 200);
    canvas->alphaSource = 0;
    canvas->opacityDivisor = 2;
    canvas->minOpacity = 0;
    canvas->minWidth = 9;
    canvas->widthDivisor = 50;
    strokes = 0;
}

void tst_History::cleanup()
{
    canvas.reset();
}

// One operation of a sequence: "<tool> <layer>" a stroke with pencil,
// eraser, brush or airbrush; "load <layer> big|small"; "sheet <layer>
// <opacity>"; "picture"; "resize <w> <h>"; "undo"; "redo".
void tst_History::run(const QString &operation)
{
    const QStringList words = operation.split(QLatin1Char(' '));
    const QString &verb = words[0];
    const auto selectLayer
            = [this](const QString &word) { canvas->document()->setCurrentLayer(word.toInt()); };
    if (verb == "undo") {
        canvas->history()->undo();
    } else if (verb == "redo") {
        canvas->history()->redo();
    } else if (verb == "resize") {
        canvas->resize(words[1].toInt(), words[2].toInt());
    } else if (verb == "load") {
        selectLayer(words[1]);
        QVERIFY(canvas->loadImage(dir.filePath(words[2] + ".png")));
    } else if (verb == "sheet") {
        selectLayer(words[1]);
        canvas->laySheet(words[2].toInt());
    } else if (verb == "picture") {
        QList<QImage> layers;
        for (int i = 0; i < TabletCanvas::LayerCount; ++i)
            layers << picture(QSize(150 + 10 * i, 90), 10 + i);
        QVERIFY(canvas->replacePicture(layers, {255, 40, ~100, 0, 200}, "Open"));
    } else {
        const QHash<QString, int> tools{{"pencil", 0}, {"eraser", 2}, {"brush", 3}};
        selectLayer(words[1]);
        canvas->compositionMode = tools.value(verb, 0);
        canvas->deviceKind = verb == "airbrush" ? 3 : 2;
        // Strokes differ in place and slant, and cross tile borders.
        const int k = strokes++;
        drag(*canvas, QPoint(20 + 23 * k % 60, 20 + 37 * k % 30),
             QPoint(250 - 31 * k % 180, 170 - 17 * k % 100), 12);
    }
}

void tst_History::sequences_data()
{
    QTest::addColumn<QStringList>("operations");
    const auto row = [](const char *name, const char *operations) {
        QTest::newRow(name) << QString::fromLatin1(operations).split(QLatin1String(", "));
    };
    row("each tool",
        "pencil 0, eraser 0, brush 1, airbrush 2, pencil 4, undo, undo, undo, undo, "
        "undo, redo, redo, redo, redo, redo");
    row("strokes on one layer",
        "pencil 1, pencil 1, brush 1, eraser 1, undo, undo, redo, pencil "
        "1, undo, undo, undo, redo, redo");
    row("loads",
        "pencil 2, load 2 big, pencil 2, load 3 small, brush 3, undo, undo, undo, redo, "
        "redo, redo, undo, undo, undo, undo");
    row("sheets",
        "pencil 1, sheet 1 120, pencil 1, sheet 3 0, sheet 3 255, undo, undo, undo, "
        "redo, undo, undo, redo, redo, redo");
    row("whole picture",
        "pencil 0, sheet 2 99, picture, eraser 1, pencil 2, undo, undo, undo, "
        "undo, redo, redo, redo");
    row("resize in between",
        "pencil 0, brush 3, resize 380 240, pencil 3, eraser 0, undo, undo, "
        "resize 200 150, undo, redo, pencil 4, undo, undo, redo");
    row("undo everything then new steps",
        "pencil 0, load 1 small, sheet 4 77, undo, undo, undo, "
        "undo, redo, airbrush 2, undo, redo");
}

// The model: one snapshot per state, the index of the current one. A step
// drops the states after the current one; undo and redo move the index; a
// resize grows the layers of the current state, and strokes restore onto
// grown layers, so every state's layers grow with it (the sequences resize
// only where no whole-layer step lies before).
void tst_History::sequences()
{
    QFETCH(QStringList, operations);
    QList<Snapshot> states{snapshot(*canvas)};
    int index = 0;
    for (const QString &operation : operations) {
        run(operation);
        if (QTest::currentTestFailed())
            return;
        if (operation == "undo") {
            index = qMax(0, index - 1);
        } else if (operation == "redo") {
            index = qMin(int(states.size()) - 1, index + 1);
        } else if (operation.startsWith("resize")) {
            for (Snapshot &state : states) {
                for (int i = 0; i < TabletCanvas::LayerCount; ++i) {
                    QImage &layer = state.layers[i];
                    const QSize grown = layer.size().expandedTo(canvas->size());
                    QImage bigger(grown, TabletCanvas::LayerFormat);
                    bigger.fill(i == 0 ? Qt::white : Qt::transparent);
                    for (int y = 0; y < layer.height(); ++y)
                        memcpy(bigger.scanLine(y), layer.constScanLine(y),
                               size_t(layer.bytesPerLine()));
                    layer = bigger;
                }
            }
        } else {
            states.resize(index + 1);
            states.append(snapshot(*canvas));
            ++index;
        }
        QCOMPARE(canvas->undoStack()->index(), index);
        const QString broken = difference(*canvas, states[index]);
        QVERIFY2(broken.isEmpty(), qPrintable(operation + ": " + broken));
    }
}

// A stroke that goes on across the layer's old edge after the window grew:
// the tile cut short by the old edge is completed before it first changes.
void tst_History::strokeAcrossGrownEdgeUndoesExactly()
{
    canvas->resize(100, 100); // tiles at x 64..99 end at the layer's edge
    const Snapshot before = snapshot(*canvas);
    QTest::mousePress(canvas.get(), Qt::LeftButton, Qt::NoModifier, QPoint(70, 50));
    QTest::mouseMove(canvas.get(), QPoint(90, 50));
    canvas->resize(160, 100);
    QTest::mouseMove(canvas.get(), QPoint(120, 60));
    QTest::mouseRelease(canvas.get(), Qt::LeftButton, Qt::NoModifier, QPoint(120, 60));
    const Snapshot after = snapshot(*canvas);

    canvas->history()->undo();
    Snapshot grownBefore = snapshot(*canvas);
    // What was there before, in the old area; blank beyond it.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x)
            QCOMPARE(grownBefore.layers[0].pixel(x, y),
                     x < 100 ? before.layers[0].pixel(x, y) : qRgb(255, 255, 255));
    canvas->history()->redo();
    const QString broken = difference(*canvas, after);
    QVERIFY2(broken.isEmpty(), qPrintable(broken));
}

// Tiles of one colour throughout share one copy of that colour and size;
// restored, every tile gets back its own colour and size, and a tile that
// differs in one pixel only is copied as it is.
void tst_History::tilesOfOneColourShareTheirCopy()
{
    constexpr int T = TileSet::TileSize;
    // Seven tiles a row, the last 8 pixels wide; two rows, the second 20 high.
    QImage layer(6 * T + 8, T + 20, TabletCanvas::LayerFormat);
    layer.fill(Qt::white);
    const auto paintTile = [&](const QPoint &index, QRgb colour) {
        const QRect tile = TileSet::tileRect(index) & layer.rect();
        for (int y = tile.top(); y <= tile.bottom(); ++y)
            for (int x = tile.left(); x <= tile.right(); ++x)
                layer.setPixel(x, y, colour);
    };
    paintTile(QPoint(2, 0), qRgba(0, 0, 0, 0));
    paintTile(QPoint(4, 0), qRgb(200, 10, 10));
    layer.setPixel(5 * T + 63, 63, qRgb(254, 255, 255)); // tile (5, 0), its last pixel
    const QImage original = layer.copy();

    TileSet before;
    before.capture(layer, layer.rect());
    QCOMPARE(before.count(), 14);
    // One white copy of each of the four sizes, one transparent, one red, the
    // odd tile.
    const qint64 pixels = 4 * T * T + 8 * T + T * 20 + 8 * 20;
    QCOMPARE(before.byteCount(), pixels * 4);

    layer = noiseLayer(layer.size(), 5);
    before.restore(layer);
    const QString broken = firstDifference(layer, original);
    QVERIFY2(broken.isEmpty(), qPrintable(broken));
}

void tst_History::strokeEndedByLayerStepUndoesExactly_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("sheet") << "sheet 0 120";
    QTest::newRow("load") << "load 0 big";
    QTest::newRow("picture") << "picture";
}

// A step on the stroke's layer while the pen is down ends the stroke on the
// layer as the stroke left it, not as the step made it: undone, the stroke
// gives back the blank layer; redone, its own pixels.
void tst_History::strokeEndedByLayerStepUndoesExactly()
{
    QFETCH(QString, step);
    const Snapshot blank = snapshot(*canvas);
    QTest::mousePress(canvas.get(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    QTest::mouseMove(canvas.get(), QPoint(150, 90));
    QTest::mouseMove(canvas.get(), QPoint(260, 60));
    const Snapshot stroked = snapshot(*canvas);
    run(step);
    QTest::mouseRelease(canvas.get(), Qt::LeftButton, Qt::NoModifier, QPoint(260, 60));
    QCOMPARE(canvas->undoStack()->count(), 2);

    canvas->history()->undo();
    QString broken = difference(*canvas, stroked);
    QVERIFY2(broken.isEmpty(), qPrintable("the step undone: " + broken));
    canvas->history()->undo();
    broken = difference(*canvas, blank);
    QVERIFY2(broken.isEmpty(), qPrintable("the stroke undone: " + broken));
    canvas->history()->redo();
    broken = difference(*canvas, stroked);
    QVERIFY2(broken.isEmpty(), qPrintable("the stroke redone: " + broken));
}

void tst_History::replacePictureRejectsWrongShapes()
{
    const Snapshot before = snapshot(*canvas);
    const QImage layer = picture(QSize(40, 30), 3);
    const QList<QImage> four(4, layer);
    const QList<QImage> five(5, layer);
    QVERIFY(!canvas->replacePicture(four, {1, 2, 3, 4}, "Open"));
    QVERIFY(!canvas->replacePicture(five, {1, 2, 3, 4}, "Open"));
    QVERIFY(!canvas->replacePicture({layer, layer, QImage(), layer, layer}, {1, 2, 3, 4, 5},
                                    "Open"));
    QCOMPARE(canvas->undoStack()->count(), 0);
    QVERIFY(difference(*canvas, before).isEmpty());

    // Another format is converted; the step has the name given.
    QList<QImage> rgb(5, layer.convertToFormat(QImage::Format_RGB32));
    QVERIFY(canvas->replacePicture(rgb, {1, 2, 3, 4, 5}, "Recover"));
    QCOMPARE(canvas->layers[2].format(), TabletCanvas::LayerFormat);
    QCOMPARE(canvas->undoStack()->undoText(), QStringLiteral("Recover"));
}

void tst_History::capDropsOldestSteps()
{
    // Each stroke inside a tile of its own: a step holds that tile twice.
    const QPoint tiles[] = {{0, 0}, {64, 0}, {128, 0}, {192, 0}, {0, 64}};
    const qint64 tileBytes = 64 * 64 * 4;
    QList<Snapshot> states{snapshot(*canvas)};
    for (int i = 0; i < 5; ++i) {
        if (i == 4) // room for three and a half steps: the two oldest go at the next
            canvas->history()->setMemoryCap(7 * tileBytes);
        const qint64 held = canvas->history()->byteCount();
        drag(*canvas, tiles[i] + QPoint(20, 20), tiles[i] + QPoint(44, 40), 5);
        if (i < 4)
            QCOMPARE(canvas->history()->byteCount() - held, 2 * tileBytes);
        states << snapshot(*canvas);
    }
    QCOMPARE(canvas->undoStack()->count(), 3);
    QCOMPARE(canvas->undoStack()->index(), 3);
    QCOMPARE(canvas->history()->byteCount(), 6 * tileBytes);
    QVERIFY(!canvas->undoStack()->isClean());

    for (int state = 5; state > 2; --state) {
        QCOMPARE(difference(*canvas, states[state]), QString());
        canvas->history()->undo();
    }
    QCOMPARE(difference(*canvas, states[2]), QString());
    QVERIFY(!canvas->undoStack()->canUndo());
    for (int state = 3; state <= 5; ++state) {
        canvas->history()->redo();
        QCOMPARE(difference(*canvas, states[state]), QString());
    }
}

// The clean state survives the dropping where its step stays.
void tst_History::capKeepsCleanState()
{
    drag(*canvas, QPoint(20, 20), QPoint(40, 40), 3);
    drag(*canvas, QPoint(84, 20), QPoint(104, 40), 3);
    canvas->undoStack()->setClean();
    QSignalSpy cleanChanged(canvas->undoStack(), &QUndoStack::cleanChanged);
    canvas->history()->setMemoryCap(canvas->history()->byteCount());
    drag(*canvas, QPoint(148, 20), QPoint(168, 40), 3);
    QCOMPARE(canvas->undoStack()->count(), 2);
    QCOMPARE(cleanChanged.count(), 1); // left clean by the new step, once
    canvas->history()->undo();
    QVERIFY(canvas->undoStack()->isClean());
}

// A stroke's tiles copied before they change count in the picture's budget:
// where it has no room left, the oldest steps give theirs up, mid-stroke.
void tst_History::strokeCaptureBeyondBudgetDropsOldestSteps()
{
    const QPoint tiles[] = {{0, 0}, {64, 0}, {128, 0}, {192, 0}};
    for (const QPoint &tile : tiles)
        drag(*canvas, tile + QPoint(20, 20), tile + QPoint(44, 40), 5);
    QCOMPARE(canvas->undoStack()->count(), 4);
    MemoryBudget &budget = canvas->memoryBudget();
    budget.setLimit(budget.bytesInUse());

    const QPoint from(20, 84), to(44, 104);
    QTest::mousePress(canvas.get(), Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 5; ++i)
        QTest::mouseMove(canvas.get(), from + (to - from) * i / 5);
    QVERIFY2(budget.bytesInUse() <= budget.limit(),
             qPrintable(QStringLiteral("%1 bytes in use, limit %2")
                                .arg(budget.bytesInUse())
                                .arg(budget.limit())));
    QCOMPARE(canvas->undoStack()->count(), 3);
    QTest::mouseRelease(canvas.get(), Qt::LeftButton, Qt::NoModifier, to);
    QVERIFY(budget.bytesInUse() <= budget.limit());
    QVERIFY(canvas->undoStack()->count() >= 1);
    // The stroke itself stays undoable.
    const QRgb painted = canvas->layers.at(0).pixel(32, 94);
    canvas->history()->undo();
    QVERIFY(canvas->layers.at(0).pixel(32, 94) != painted);
}

// The sheet replaces the layer, which the step keeps: where the budget has
// no room for a second layer of that size, nothing changes and the window is
// told why; with room beside the rest of the picture, older steps give
// theirs up.
void tst_History::sheetBeyondBudgetWasLaidAnyway()
{
    drag(*canvas, QPoint(20, 20), QPoint(44, 40), 5);
    MemoryBudget &budget = canvas->memoryBudget();
    const qint64 layerBytes
            = MemoryBudget::imageBytes(canvas->layers.at(0).size(), TabletCanvas::LayerFormat);
    QSignalSpy refused(&budget, &MemoryBudget::refused);
    const Snapshot before = snapshot(*canvas);
    budget.setLimit(budget.bytesInUse() + layerBytes / 2);
    canvas->laySheet(90);
    QCOMPARE(refused.count(), 1);
    QCOMPARE(difference(*canvas, before), QString());
    QCOMPARE(canvas->undoStack()->count(), 1);
    QVERIFY(budget.bytesInUse() <= budget.limit());

    budget.setLimit(budget.bytesInUse() - canvas->history()->byteCount() + layerBytes);
    canvas->laySheet(90);
    QCOMPARE(refused.count(), 1);
    QCOMPARE(qAlpha(canvas->layers.at(0).pixel(5, 5)), 90);
    QCOMPARE(canvas->undoStack()->count(), 1); // the stroke's step made room
    QVERIFY(budget.bytesInUse() <= budget.limit());
}

void tst_History::newStepDiscardsRedo()
{
    const Snapshot blank = snapshot(*canvas);
    drag(*canvas, QPoint(20, 20), QPoint(200, 150), 8);
    const Snapshot first = snapshot(*canvas);
    const qint64 firstBytes = canvas->history()->byteCount();
    drag(*canvas, QPoint(200, 20), QPoint(20, 150), 8);
    canvas->history()->undo();
    QVERIFY(canvas->undoStack()->canRedo());
    canvas->laySheet(60);
    QVERIFY(!canvas->undoStack()->canRedo());
    QCOMPARE(canvas->undoStack()->count(), 2);
    // The discarded stroke's bytes are gone; the sheet keeps the layer it replaced.
    QCOMPARE(canvas->history()->byteCount(), firstBytes + first.layers[0].sizeInBytes());
    canvas->history()->undo();
    QCOMPARE(difference(*canvas, first), QString());
    canvas->history()->undo();
    QCOMPARE(difference(*canvas, blank), QString());
}

void tst_History::undoDuringStrokeWaitsForRelease()
{
    drag(*canvas, QPoint(30, 30), QPoint(120, 40), 6);
    const Snapshot first = snapshot(*canvas);

    QTest::mousePress(canvas.get(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 150));
    QTest::mouseMove(canvas.get(), QPoint(120, 120));
    const Snapshot midway = snapshot(*canvas);
    canvas->history()->undo();
    // Nothing happens yet: the first stroke is there, the second goes on.
    QCOMPARE(canvas->undoStack()->index(), 1);
    QCOMPARE(difference(*canvas, midway), QString());
    QTest::mouseMove(canvas.get(), QPoint(250, 60));
    QTest::mouseRelease(canvas.get(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 60));

    // At the release the second stroke is recorded, then undone.
    QCOMPARE(canvas->undoStack()->count(), 2);
    QCOMPARE(canvas->undoStack()->index(), 1);
    QCOMPARE(difference(*canvas, first), QString());
    QCOMPARE(canvas->undoStack()->redoText(), QStringLiteral("Stroke"));
}

void tst_History::editMenuActions()
{
    auto *windowCanvas = new TabletCanvas; // owned by the window
    MainWindow window(windowCanvas);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QAction *undo = window.undoAction;
    QAction *redo = window.redoAction;
    QCOMPARE(window.editMenu->actions().mid(0, 2), (QList<QAction *>{undo, redo}));
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());

    const Snapshot blank = snapshot(*windowCanvas);
    drag(*windowCanvas, QPoint(100, 100), QPoint(300, 200), 5);
    const Snapshot drawn = snapshot(*windowCanvas);
    QVERIFY(undo->isEnabled());
    QCOMPARE(undo->text(), QStringLiteral("&Undo Stroke"));
    QVERIFY(!redo->isEnabled());

    // The keys, as the window gets them.
    QTest::keySequence(&window, QKeySequence(QKeySequence::Undo));
    QCOMPARE(difference(*windowCanvas, blank), QString());
    QVERIFY(!undo->isEnabled());
    QVERIFY(redo->isEnabled());
    QCOMPARE(redo->text(), QStringLiteral("&Redo Stroke"));
    QTest::keySequence(&window, QKeySequence(QKeySequence::Redo));
    QCOMPARE(difference(*windowCanvas, drawn), QString());

    // A hidden layer's button follows the visibility an undone picture had.
    windowCanvas->document()->setLayerOpacity(3, ~windowCanvas->layerOpacity[3]);
    window.visibilityButtons[3]->setStyleSheet("background-color: grey;");
    QList<QImage> layers = windowCanvas->layers;
    QVERIFY(windowCanvas->replacePicture(layers, {255, 255, 255, 255, 255}, "Open"));
    undo->trigger();
    QCOMPARE(window.visibilityButtons[3]->styleSheet(), QStringLiteral("background-color: grey;"));
    redo->trigger();
    QCOMPARE(window.visibilityButtons[3]->styleSheet(), QStringLiteral("background-color: white;"));
    QCOMPARE(undo->text(), QStringLiteral("&Undo Open"));
}

QTEST_MAIN(tst_History)
#include "tst_history.moc"
