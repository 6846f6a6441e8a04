// The picture as a document in the window: which sequences of opens, edits,
// saves, undos, visibility changes and restores leave it saved, what the
// title names, and that a picture keeps its size.

#include "canvas/tabletcanvas.h"
#include "document/picturedocument.h"
#include "io/layeredpicture.h"
#include "io/picturefile.h"
#include "journal/journalpicture.h"
#include "modaldialogdriver.h"
#include "pointerinput.h"
#include "ui/filecommands.h"
#include "ui/mainwindow.h"
#include "ui/recoveryoffer.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <memory>

namespace {

// Answers "Save changes to the picture first?" with a button.
ModalDialogDriver::Handler answerFirst(QMessageBox::StandardButton button)
{
    // Checks the text and the exact set of buttons, so a different message box is not clicked and
    // gets false.
    return [button](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (!box || box->text() != QLatin1String("Save changes to the picture first?")
            || box->standardButtons()
                    != (QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel))
            return false;
        // The set of buttons was checked above, so button() finds Save, Discard or Cancel and does
        // not return null.
        box->button(button)->click();
        return true;
    };
}

// A failed read only prints a warning here. The caller then gets the picture as the read left it,
// and its own comparison has to fail the test.
LayeredPicture readPicture(const QString &fileName)
{
    LayeredPicture picture;
    QStringList notices;
    QString error;
    if (!PictureFile::read(fileName, qint64(1) << 30, &picture, &notices, &error))
        qWarning("%s: %s", qPrintable(fileName), qPrintable(error));
    return picture;
}

} // namespace

// Qt Test runs init() and cleanup() around each test and each data row, so every row starts with a
// new window and an empty folder. Within one test, files, history and the stroke counter carry
// over from one play() to the next.
class PictureDocumentTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void savedStateAndTitle_data();
    void savedStateAndTitle();
    void undoOfOpenCannotWriteOtherPicture();
    void newAsksForSizeAndMakesBlankPicture();
    void openedPictureKeepsItsSize();
    void startPictureFollowsWindowUntilSaved();
    void documentTellsItsListeners();

private:
    // The checks inside return from play() only. A failure is recorded, but the calling test still
    // goes on to its next line.
    void play(const QString &operations);
    QString title() const;
    QString path(const QString &name) const { return dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> dir;
    // Declared after dir, so the window is destroyed before the folder here too, as in cleanup().
    std::unique_ptr<MainWindow> window;
    // Neither pointer is owned here. init() sets both again for each new window, and they must not
    // be used after cleanup() has reset it.
    TabletCanvas *canvas = nullptr;
    PictureDocument *document = nullptr;
    ModalDialogDriver driver;
    int strokes = 0;
};

void PictureDocumentTest::init()
{
    driver.reset();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    canvas = new TabletCanvas; // owned by the window
    window = std::make_unique<MainWindow>(canvas);
    document = canvas->document();
    // The tests send mouse strokes, resize the window and grab its canvas, so they wait until it
    // is on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    strokes = 0;
}

void PictureDocumentTest::cleanup()
{
    QVERIFY2(driver.problems.isEmpty(), qPrintable(driver.problems.join('\n')));
    QVERIFY2(driver.allHandled(), "a dialog expected did not appear");
    // The window goes first, with the canvas it owns, while the folder holding its files still
    // exists.
    window.reset();
    dir.reset();
}

// The window's title as the user reads it: the file's name, marked while
// modified, or "Nibora".
QString PictureDocumentTest::title() const
{
    // An untitled picture gets no mark here even when modified: after a single stroke the result
    // is still "Nibora", and only isSaved() tells the difference.
    if (window->windowFilePath().isEmpty())
        return window->windowTitle();
    return QFileInfo(window->windowFilePath()).fileName()
            + (window->isWindowModified() ? QStringLiteral("*") : QString());
}

// Operations separated by spaces: "stroke" (a mouse stroke, somewhere new
// each time), "save:F" (F.ora), "open:F" (F.ora, or F.png into the current
// layer), "png:F" (Save As F.png), "export:F" (F.png), "undo", "redo",
// "hide:N" (the V button of layer N), "restore" (a picture from the journal)
// and "new". An open of "gone" fails. An open or new answered by the question first has "?d"
// (Discard) or "?c" (Cancel) at its end.
void PictureDocumentTest::play(const QString &operations)
{
    // Each operation is a copy because the answer's suffix is cut off below. An empty string gives
    // no operations at all, which is the "blank start" row.
    for (QString op : operations.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (op.endsWith(QLatin1String("?d")) || op.endsWith(QLatin1String("?c"))) {
            // The answer is queued before the operation runs, because the modal question appears
            // while the operation is still under way.
            driver.expect(answerFirst(op.endsWith(QLatin1Char('d')) ? QMessageBox::Discard
                                                                    : QMessageBox::Cancel));
            // Without its suffix "open:a?d" becomes "open:a", so the name taken next is "a" and
            // not "a?d".
            op.chop(2);
        }
        const QString name = op.section(QLatin1Char(':'), 1);
        if (op == QLatin1String("stroke")) {
            // Gives y = 20, 35, 50 and so on up to 155, then starts again at 20, so the first ten
            // strokes of a test have different places.
            const int y = 20 + 15 * (strokes++ % 10);
            mouseStroke(canvas, {{20, y}, {120, y + 10}});
        } else if (op.startsWith(QLatin1String("save:"))) {
            QVERIFY(window->fileCommands->saveFile(path(name + QStringLiteral(".ora"))));
        } else if (op.startsWith(QLatin1String("open:"))) {
            // A name with a dot is kept, so "layer.png" stays as it is, while "a" becomes "a.ora".
            const QString file = path(name.contains(QLatin1Char('.')) ? name : name + ".ora");
            // For "open:gone?d" this is queued after the answer to the question, the order in
            // which the two boxes come.
            if (name == QLatin1String("gone")) // no such file: the error box comes
                driver.expect([](QDialog *dialog) {
                    auto *box = qobject_cast<QMessageBox *>(dialog);
                    if (!box || box->text() != QLatin1String("Could not open picture"))
                        return false;
                    box->accept();
                    return true;
                });
            // Not checked for success here, since some rows cancel the open or let it fail. Their
            // saved, title and steps columns judge the outcome.
            window->fileCommands->openFile(file);
        } else if (op.startsWith(QLatin1String("png:"))) {
            QVERIFY(window->fileCommands->saveFile(path(name + QStringLiteral(".png"))));
        } else if (op.startsWith(QLatin1String("export:"))) {
            QVERIFY(window->fileCommands->exportFile(path(name + QStringLiteral(".png"))));
        } else if (op == QLatin1String("undo")) {
            window->undoAction->trigger();
        } else if (op == QLatin1String("redo")) {
            window->redoAction->trigger();
        } else if (op.startsWith(QLatin1String("hide:"))) {
            // The number is used as the index, so layers count from 0 and "hide:2" clicks the
            // third button.
            window->visibilityButtons[name.toInt()]->click();
        } else if (op == QLatin1String("restore")) {
            JournalPicture picture = JournalPicture::blank(QSize(90, 70));
            picture.layers[1].fill(Qt::blue);
            QString reason;
            QVERIFY2(RecoveryOffer::restoreInto(window.get(), picture, &reason),
                     qPrintable(reason));
        } else if (op == QLatin1String("new")) {
            // The size is passed in, so a question about unsaved changes is the only dialog a row
            // has to answer. The size dialog belongs to newAction, tested further down.
            window->fileCommands->newFile(QSize(120, 80));
        } else {
            // A misspelt operation fails the row instead of being skipped.
            QFAIL(qPrintable(op));
        }
        // Checked after each operation, so an answer nobody asked for is reported with the
        // operation's name and is not left for a later dialog.
        QVERIFY2(driver.allHandled(), qPrintable(QStringLiteral("no question at ") + op));
    }
}

void PictureDocumentTest::savedStateAndTitle_data()
{
    QTest::addColumn<QString>("operations");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("title");
    // QUndoStack::count() includes undone steps, so "save:a stroke undo" still expects 1.
    QTest::addColumn<int>("steps"); // in the history

    QTest::newRow("blank start") << "" << true << "Nibora" << 0;
    QTest::newRow("a stroke") << "stroke" << false << "Nibora" << 1;
    QTest::newRow("stroke, saved") << "stroke save:a" << true << "a.ora" << 1;
    QTest::newRow("saved, stroke") << "save:a stroke" << false << "a.ora*" << 1;
    QTest::newRow("undo back to the save") << "save:a stroke undo" << true << "a.ora" << 1;
    QTest::newRow("undo past the save") << "stroke save:a undo" << false << "a.ora*" << 1;
    QTest::newRow("undo and redo to the save") << "stroke save:a undo redo" << true << "a.ora" << 1;
    // The second stroke discards the undone one, and the saved state goes with it. The last undo
    // returns to the blank picture, which was never saved, so no position in the history counts as
    // saved any more.
    QTest::newRow("new step after undoing past the save")
            << "stroke save:a undo stroke undo" << false << "a.ora*" << 1;
    // Visibility is no step in the history, yet it makes the picture unsaved. Showing the layer
    // again does not take that back, as the next row expects.
    QTest::newRow("a hidden layer") << "save:a hide:2" << false << "a.ora*" << 0;
    QTest::newRow("hidden and shown again") << "save:a hide:2 hide:2" << false << "a.ora*" << 0;
    QTest::newRow("hidden layer, saved") << "hide:2 save:a" << true << "a.ora" << 0;
    // A single image does not hold the layered picture, so saving or exporting one leaves the
    // document's name and its unsaved state as they were.
    QTest::newRow("stroke, saved as a single image")
            << "save:a stroke png:layer" << false << "a.ora*" << 1;
    QTest::newRow("stroke, exported") << "save:a stroke export:flat" << false << "a.ora*" << 1;
    QTest::newRow("untitled stroke, exported") << "stroke export:flat" << false << "Nibora" << 1;
    // A PNG goes into the current layer as one undoable step and the document stays a.ora, whereas
    // opening an .ora replaces the picture and empties the history.
    QTest::newRow("a single image opened is a step")
            << "png:layer save:a open:layer.png" << false << "a.ora*" << 1;
    QTest::newRow("single image opened, undone")
            << "png:layer save:a open:layer.png undo" << true << "a.ora" << 1;
    QTest::newRow("saved picture opened: no question")
            << "stroke save:a open:a" << true << "a.ora" << 0;
    QTest::newRow("open over a stroke, discarded")
            << "save:a stroke open:a?d" << true << "a.ora" << 0;
    QTest::newRow("open over a stroke, cancelled")
            << "save:a stroke open:a?c" << false << "a.ora*" << 1;
    QTest::newRow("open over a hidden layer, discarded")
            << "save:a hide:1 open:a?d" << true << "a.ora" << 0;
    QTest::newRow("open of another file") << "save:a stroke save:b open:a" << true << "a.ora" << 0;
    // Discard was already answered, but the picture, its name and its step must survive when the
    // file cannot be opened.
    QTest::newRow("failed open changes nothing")
            << "save:a stroke open:gone?d" << false << "a.ora*" << 1;
    // The restored picture drops the name a.ora and counts as unsaved although its history is
    // empty. The question therefore has to follow the saved state and not the number of steps,
    // which "restored, open asks" checks.
    QTest::newRow("restored picture") << "save:a restore" << false << "Nibora" << 0;
    QTest::newRow("restored, then saved") << "restore save:b" << true << "b.ora" << 0;
    QTest::newRow("restored, open asks") << "save:a restore open:a?c" << false << "Nibora" << 0;
    QTest::newRow("new over a saved picture") << "stroke save:a new" << true << "Nibora" << 0;
    QTest::newRow("new over a stroke, discarded") << "save:a stroke new?d" << true << "Nibora" << 0;
    QTest::newRow("new over a stroke, cancelled")
            << "save:a stroke new?c" << false << "a.ora*" << 1;
}

void PictureDocumentTest::savedStateAndTitle()
{
    QFETCH(QString, operations);
    QFETCH(bool, saved);
    QFETCH(QString, title);
    QFETCH(int, steps);

    QSignalSpy savedChanges(document, &PictureDocument::savedChanged);
    play(operations);
    QCOMPARE(document->isSaved(), saved);
    // The fetched title hides the method of the same name, hence this->.
    QCOMPARE(this->title(), title);
    QCOMPARE(canvas->undoStack()->count(), steps);
    // The title's mark and the close prompt follow the same state.
    if (!savedChanges.isEmpty())
        QCOMPARE(savedChanges.last().at(0).toBool(), saved);
    // Cuts the mark off, so "a.ora*" is compared as "a.ora". Untitled rows have no path to
    // compare.
    if (title != QLatin1String("Nibora"))
        QCOMPARE(document->fileName(), path(title.section(QLatin1Char('*'), 0, 0)));
}

// Open a.ora, open b.ora, Undo, Save: a.ora's picture must not be written
// over b.ora. Opening is no step, so there is nothing to undo.
void PictureDocumentTest::undoOfOpenCannotWriteOtherPicture()
{
    play(QStringLiteral("stroke save:a"));
    // A deep copy, so it keeps these pixels whatever later happens to the canvas's layer.
    const QImage aLayer = canvas->layers[0].copy();
    play(QStringLiteral("new stroke stroke save:b open:a open:b"));
    const QImage bLayer = canvas->layers[0].copy();
    // If both pictures looked alike, the last comparison would pass whichever was written. They
    // differ because a.ora has the stroke at y = 20 and b.ora those at 35 and 50.
    QVERIFY(aLayer != bLayer);
    QVERIFY(!window->undoAction->isEnabled());
    // Triggering a disabled action does nothing, so the save below must write b.ora's own picture.
    window->undoAction->trigger();
    window->saveAction->trigger();
    const LayeredPicture written = readPicture(path(QStringLiteral("b.ora")));
    // QImage's comparison also looks at the format, so the image read back is converted to the
    // layers' format first.
    QCOMPARE(written.layers.at(0).image.convertToFormat(TabletCanvas::LayerFormat), bLayer);
}

// File > New, first in the menu: a width and a height, starting at the
// canvas's size in layer pixels, then a blank picture of that size.
void PictureDocumentTest::newAsksForSizeAndMakesBlankPicture()
{
    QCOMPARE(window->fileMenu->actions().first(), window->newAction);
    // The stroke, the hidden layer 3 and the current layer 2 are all states that New has to clear,
    // and each has its check below.
    play(QStringLiteral("stroke hide:3"));
    canvas->document()->setCurrentLayer(2);
    const QSize start = canvas->view().toDevice(canvas->rect()).size();
    QList<QSpinBox *> shown;
    // The question about unsaved changes comes before the dialog for the size, so the answers are
    // queued in that order.
    driver.expect(answerFirst(QMessageBox::Discard));
    driver.expect([&](QDialog *dialog) {
        const QList<QSpinBox *> boxes = dialog->findChildren<QSpinBox *>();
        if (boxes.size() != 2)
            return false;
        // Only the number of boxes is used after the dialog closes. The boxes belong to the
        // dialog, so these pointers must not be followed later.
        shown = boxes;
        if (boxes[0]->value() != start.width() || boxes[1]->value() != start.height()
            || boxes[0]->minimum() != 1 || boxes[0]->maximum() < 10000)
            return false;
        // Two different numbers, so a width and height swapped on the way would show in the size
        // check.
        boxes[0]->setValue(321);
        boxes[1]->setValue(123);
        dialog->accept();
        return true;
    });
    window->newAction->trigger();
    QVERIFY(driver.allHandled());
    QCOMPARE(shown.size(), 2);
    QCOMPARE(document->size(), QSize(321, 123));
    for (int i = 0; i < PictureDocument::LayerCount; ++i) {
        QImage expected(321, 123, PictureDocument::LayerFormat);
        expected.fill(i == 0 ? Qt::white : Qt::transparent);
        QCOMPARE(canvas->layers[i], expected);
        QVERIFY(canvas->layerOpacity[i] >= 0);
    }
    QCOMPARE(canvas->currentLayerIndex, 0);
    QVERIFY(window->layerButtons[0]->isChecked());
    QVERIFY(document->isSaved());
    QCOMPARE(title(), QStringLiteral("Nibora"));
    QCOMPARE(canvas->undoStack()->count(), 0);
}

// A 400 x 300 picture keeps its size through window resizes and saves; the
// view beyond it shows the window's background, and strokes land only in it.
void PictureDocumentTest::openedPictureKeepsItsSize()
{
    const QSize small(400, 300);
    play(QStringLiteral("new"));
    QVERIFY(document->newPicture(small));
    play(QStringLiteral("save:small"));
    window->resize(window->size() + QSize(60, 40));
    QTRY_VERIFY(canvas->width() > small.width() && canvas->height() > small.height());
    play(QStringLiteral("open:small"));
    window->resize(window->size() + QSize(30, 30));
    // No change is expected to wait for, so the events of the resize are simply delivered before
    // going on.
    QCoreApplication::processEvents();
    // A stroke from inside to well outside the picture.
    mouseStroke(canvas, {{300, 200}, {small.width() + 150, small.height() + 100}});
    for (const QImage &layer : std::as_const(canvas->layers))
        QCOMPARE(layer.size(), small);
    // The stroke runs from (300, 200) to (550, 400), falling 0.8 pixels for each one across. At x
    // = 325 it is at y = 200 + 25 * 0.8 = 220, well inside the picture.
    QVERIFY(canvas->layers[0].pixelColor(325, 220) != QColor(Qt::white));
    play(QStringLiteral("save:again"));
    const LayeredPicture written = readPicture(path(QStringLiteral("again.ora")));
    QCOMPARE(written.size(), small);

    const QImage shown = canvas->grab().toImage();
    const QColor background = canvas->palette().color(canvas->backgroundRole());
    const qreal ratio = shown.devicePixelRatio();
    // The grabbed image is in device pixels, so positions in the view are multiplied by the ratio.
    // At ratio 1 this is (500, 350), outside the 400 x 300 picture.
    const QPoint beyond((small.width() + 100) * ratio, (small.height() + 50) * ratio);
    QCOMPARE(shown.pixelColor(beyond), background);
    QCOMPARE(shown.pixelColor(QPoint(390, 20) * ratio), QColor(Qt::white));
}

// The untitled picture of the start grows with the window until it is saved.
void PictureDocumentTest::startPictureFollowsWindowUntilSaved()
{
    QVERIFY(document->followsWindow());
    const QSize before = document->size();
    // A maximized window might not take the new size, so it is made a normal one first.
    window->showNormal();
    window->resize(window->size() + QSize(80, 60));
    QTRY_VERIFY(document->size().width() > before.width());
    play(QStringLiteral("save:start"));
    QVERIFY(!document->followsWindow());
    const QSize saved = document->size();
    window->resize(window->size() + QSize(80, 60));
    QCoreApplication::processEvents();
    QCOMPARE(document->size(), saved);
}

// What each operation tells: a listener learns of every change.
void PictureDocumentTest::documentTellsItsListeners()
{
    // A document on its own, without window or canvas, so each signal counted comes from the calls
    // below.
    PictureDocument picture;
    QSignalSpy layers(&picture, &PictureDocument::layersChanged);
    QSignalSpy opacity(&picture, &PictureDocument::layerOpacityChanged);
    QSignalSpy current(&picture, &PictureDocument::currentLayerChanged);
    QSignalSpy size(&picture, &PictureDocument::sizeChanged);
    QSignalSpy file(&picture, &PictureDocument::fileNameChanged);
    QSignalSpy replaced(&picture, &PictureDocument::pictureReplaced);

    QVERIFY(picture.newPicture(QSize(50, 40)));
    QCOMPARE(size.size(), 1);
    QCOMPARE(size.last().at(0).toSize(), QSize(50, 40));
    QCOMPARE(replaced.size(), 1);
    picture.setCurrentLayer(3);
    QCOMPARE(current.last().at(0).toInt(), 3);
    // ~255 is -256, a negative value like none that a new picture's layers may have. Changing it
    // alone makes the picture unsaved.
    picture.setLayerOpacity(3, ~255);
    QCOMPARE(opacity.last().at(0).toInt(), 3);
    QVERIFY(!picture.isSaved());
    // Forgets the signals of newPicture() and the calls after it, so the count below is that of
    // the load alone.
    layers.clear();
    QImage wide(80, 10, PictureDocument::LayerFormat);
    wide.fill(Qt::red);
    QVERIFY(picture.loadIntoCurrentLayer(wide));
    QCOMPARE(layers.size(), 1);
    QCOMPARE(layers.last().at(0).toInt(), 3);
    // Each side grows only where the image is larger: the width from 50 to 80, while the height
    // stays 40 because the image is only 10 high. Undo has to take the growth back as well.
    QCOMPARE(picture.size(), QSize(80, 40));
    QCOMPARE(size.last().at(0).toSize(), QSize(80, 40));
    picture.undo();
    QCOMPARE(picture.size(), QSize(50, 40));
    QVERIFY(!picture.loadIntoCurrentLayer(QImage()));
    picture.markSaved(QStringLiteral("/somewhere/p.ora"));
    QCOMPARE(file.last().at(0).toString(), QStringLiteral("/somewhere/p.ora"));
    QVERIFY(picture.isSaved());
    // A picture of the wrong shape changes nothing.
    QVERIFY(!picture.openPicture({wide}, {255}, 0, QStringLiteral("/x.ora")));
    // The refused picture had one layer where LayerCount are needed, so the name set by
    // markSaved() must still stand.
    QCOMPARE(picture.fileName(), QStringLiteral("/somewhere/p.ora"));
}

// Creates the QApplication that the widgets need. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(PictureDocumentTest)
#include "tst_picturedocument.moc"
