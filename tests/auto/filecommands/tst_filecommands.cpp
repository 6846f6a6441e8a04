// The File menu's whole-picture commands in the window: an OpenRaster file
// opens as the whole picture, Save keeps writing to the file it knows,
// Export writes what the canvas shows, and every failure says which file and
// why, changing nothing.

#include "app/commandline.h"
#include "canvas/tabletcanvas.h"
#include "document/picturedocument.h"
#include "io/backgroundload.h"
#include "io/layeredpicture.h"
#include "io/openrasterreader.h"
#include "io/openrasterwriter.h"
#include "io/ziparchivereader.h"
#include "raster/memorybudget.h"
#include "ui/filecommands.h"
#include "ui/mainwindow.h"

#include "dialoganswers.h"
#include "imagediff.h"
#include "modaldialogdriver.h"
#include "noiselayer.h"

#include <QAction>
#include <QDir>
#include <QMessageBox>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <memory>

namespace {

// Each image is deep-copied. Copying the list alone would leave the entries sharing pixel data
// with the canvas, since QImage is implicitly shared, and a snapshot has to stay apart from
// whatever happens to the layers afterwards.
QList<QImage> copies(const QList<QImage> &layers)
{
    QList<QImage> copied;
    for (const QImage &layer : layers)
        copied << layer.copy();
    return copied;
}

} // namespace

// Every test gets a fresh window and an empty temporary directory from init(). Dialog answers are
// queued on the driver before the call that opens the dialog, because a modal dialog holds that
// call until it is closed.
class FileCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openOpenRasterReplacesWholePicture();
    void openNoticeTellsOfMergedLayers();
    void failedOpenChangesNothing_data();
    void failedOpenChangesNothing();
    void openOfOpenRasterFrozeTheWindow();
    void saveRemembersItsFile();
    void mergedImageIsWhatCanvasShows();
    void exportFlattensOverWhiteForJpeg();
    void saveKeepsTheWindowRunning();
    void commandLineFileOpensAtStart();

private:
    // Absolute path inside the temporary directory. It only joins the names, so it also serves for
    // files that must not exist.
    QString path(const QString &name) const { return workDir->filePath(name); }
    LayeredPicture noisePicture(const QSize &size) const;

    std::unique_ptr<MainWindow> window;
    // Not owning. It dangles once the window is destroyed in cleanup(), until the next init() sets
    // it again.
    TabletCanvas *canvas = nullptr;
    ModalDialogDriver driver;
    std::unique_ptr<QTemporaryDir> workDir;
    // The working directory the process had before init() moved it.
    QString startDir;
};

// Qt Test runs this before each test function, and before each row of a data-driven one, so no row
// sees the layers, file name or history of another.
void FileCommandsTest::init()
{
    driver.reset();
    canvas = new TabletCanvas; // owned by the window
    window = std::make_unique<MainWindow>(canvas);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    workDir = std::make_unique<QTemporaryDir>();
    QVERIFY(workDir->isValid());
    startDir = QDir::currentPath();
    // The Save dialog starts in the current directory, and relative names typed into dialogs
    // resolve against it. Moving into the temporary directory keeps the tests' files there, and
    // saveRemembersItsFile() checks that the dialog shows it.
    QVERIFY(QDir::setCurrent(workDir->path()));
}

// Runs after each test, also after a failed one. QVERIFY2 returns on failure, so the working
// directory is restored before the checks. A window left over that way is destroyed when the next
// init() assigns a new one.
void FileCommandsTest::cleanup()
{
    QDir::setCurrent(startDir);
    QVERIFY2(driver.problems.isEmpty(), qPrintable(driver.problems.join('\n')));
    // An answer still queued means that a dialog never opened, which the test body itself may not
    // notice.
    QVERIFY2(driver.allHandled(), "a dialog expected did not appear");
    window.reset();
}

// Five layers of noise, larger than the canvas, the bottom one opaque.
LayeredPicture FileCommandsTest::noisePicture(const QSize &size) const
{
    LayeredPicture picture;
    for (int i = 0; i < TabletCanvas::LayerCount; ++i) {
        // A different seed for each layer, so that layers swapped or loaded twice show up as a
        // difference. The same size gives the same noise again, which lets a test rebuild the
        // expected picture instead of keeping it.
        QImage layer = noiseLayer(size, 40 + i);
        // The trip through RGB32 drops the alpha, and the second conversion brings the image back
        // to the format the layers use.
        if (i == 0)
            layer = layer.convertToFormat(QImage::Format_RGB32)
                            .convertToFormat(TabletCanvas::LayerFormat);
        picture.layers.append({layer, true});
    }
    return picture;
}

void FileCommandsTest::openOpenRasterReplacesWholePicture()
{
    // Larger than the canvas layers in both directions, so a load that cropped the file or kept
    // the old layer size fails the comparison below.
    LayeredPicture picture = noisePicture(canvas->layers[0].size() + QSize(30, 20));
    picture.layers[1].visible = false;
    picture.layers[4].visible = false;
    const QString file = path("work.ora");
    OpenRasterWriter writer;
    QVERIFY(writer.write(picture, file));
    // Layer 3 was hidden before, and is shown by the file.
    window->visibilityButtons[3]->click();
    // The current layer is set to 2 so that the checks below can tell that opening a file keeps
    // the choice.
    canvas->document()->setCurrentLayer(2);
    const QList<QImage> before = copies(canvas->layers);
    const QList<qint32> opacityBefore = canvas->layerOpacity;

    // The hidden layer is a change no file holds: the open asks first.
    driver.expect([&](QDialog *dialog) {
        return dialog->windowTitle() == "Open Picture" && typeFileName(dialog, file);
    });
    // Returning false for anything but this exact question keeps the handler from clicking in a
    // dialog it was not written for.
    driver.expect([&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (!box || box->text() != QLatin1String("Save changes to the picture first?"))
            return false;
        // Discard lets the open go on without saving, so no Save dialog has to be answered.
        box->button(QMessageBox::Discard)->click();
        return true;
    });
    window->openAction->trigger();

    // The picture keeps the file's size: no layer grows to the window's.
    for (int i = 0; i < TabletCanvas::LayerCount; ++i) {
        // firstDifference() describes the first mismatch and returns an empty string when there is
        // none, so a failure prints where the images differ.
        QCOMPARE(firstDifference(canvas->layers[i], picture.layers[i].image), QString());
        // A negative opacity marks a hidden layer. Layers 1 and 4 must end up below zero, and
        // layer 3, hidden before the open, at zero or above.
        QCOMPARE(canvas->layerOpacity[i] >= 0, picture.layers[i].visible);
        // The V buttons show it: grey while hidden.
        QCOMPARE(window->visibilityButtons[i]->styleSheet().contains("grey"),
                 !picture.layers[i].visible);
    }
    QCOMPARE(canvas->document()->size(), picture.size());
    QCOMPARE(canvas->currentLayerIndex, 2);
    // currentLayer points into the layer list, so it has to name the entry of the new picture and
    // not one from before the open.
    QCOMPARE(canvas->currentLayer, &canvas->layers[2]);
    QCOMPARE(window->fileCommands->pictureFileName(), file);

    // No step: the history starts with the file, which holds the picture.
    QVERIFY(!window->undoAction->isEnabled());
    QCOMPARE(canvas->undoStack()->count(), 0);
    QVERIFY(canvas->document()->isSaved());
    QVERIFY(!window->isWindowModified());
}

void FileCommandsTest::openNoticeTellsOfMergedLayers()
{
    // Seven layers written by another program: the top three share L5.
    LayeredPicture seven = noisePicture(QSize(20, 10));
    // Five layers plus two repeated ones make seven. The first four keep a place each, which
    // leaves the fifth, sixth and seventh for L5.
    seven.layers << seven.layers[1] << seven.layers[2];
    QByteArray bytes;
    OpenRasterWriter writer;
    QVERIFY(writer.encode(seven, &bytes));
    QFile file(path("seven.ora"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    BoxSeen box;
    driver.expect([&](QDialog *dialog) { return readAndConfirm(dialog, &box); });
    // The merge is a notice and not a failure: openFile() still returns true once the box is
    // confirmed.
    QVERIFY(window->fileCommands->openFile(path("seven.ora")));
    QCOMPARE(box.title, QStringLiteral("Open Picture"));
    QVERIFY2(box.text.contains("7 layers") && box.text.contains("L5"), qPrintable(box.text));
}

// Each row is one way an open can fail, with a piece of the reason the error box must give. The
// two text rows hold the same bytes, so the differing reasons come from the suffix alone.
void FileCommandsTest::failedOpenChangesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // null: no such file
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("tightBudget"); // almost no memory beyond what the picture holds

    QTest::newRow("missing .ora") << "gone.ora" << QByteArray() << "does not exist" << false;
    QTest::newRow("text as .ora") << "notes.ora" << QByteArray("notes\n") << "not a zip" << false;
    QTest::newRow("text as .png") << "notes.png" << QByteArray("notes\n") << "not a picture"
                                  << false;
    QByteArray good;
    OpenRasterWriter writer;
    QVERIFY(writer.encode(noisePicture(QSize(20, 10)), &good));
    // A zip archive has its directory at the end, so the first half of a valid file begins
    // correctly but has lost the list of its entries.
    QTest::newRow("truncated .ora")
            << "cut.ora" << good.left(good.size() / 2) << "truncated" << false;
    QByteArray large;
    // Even at one byte a pixel, a single layer of 1600 x 1200 needs 1,920,000 bytes, far more than
    // the 4096 the test leaves free.
    QVERIFY(writer.encode(noisePicture(QSize(1600, 1200)), &large));
    QTest::newRow(".ora beyond the memory budget")
            << "large.ora" << large << "too large: 1600 x 1200" << true;
}

void FileCommandsTest::failedOpenChangesNothing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QFETCH(bool, tightBudget);

    // A null array means that no file is written at all. The braces also matter: the QFile goes
    // out of scope at their end, which closes and flushes it before the open reads it.
    if (!content.isNull()) {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The picture is given paint and a hidden layer first. On an untouched canvas, a failed open
    // that reset everything to its defaults would go unnoticed.
    QPainter painter(&canvas->layers[1]);
    painter.fillRect(5, 5, 40, 30, QColor(10, 20, 200, 150));
    painter.end();
    window->visibilityButtons[2]->click();
    const QList<QImage> before = copies(canvas->layers);
    const QList<qint32> opacityBefore = canvas->layerOpacity;
    // Gives the picture a known file, so that the last check can tell whether the failed open took
    // over the new name or cleared the old one.
    window->fileCommands->saveFile(path("earlier.ora"));
    QCOMPARE(window->fileCommands->pictureFileName(), path("earlier.ora"));
    // Set only now, after the snapshot and the save, so that the limit is measured from what the
    // finished picture holds and bears on the open alone.
    if (tightBudget)
        canvas->memoryBudget().setLimit(canvas->memoryBudget().bytesInUse() + 4096);

    BoxSeen box;
    driver.expect([&](QDialog *dialog) { return readAndConfirm(dialog, &box); });
    QVERIFY(!window->fileCommands->openFile(path(name)));

    QCOMPARE(box.title, QStringLiteral("Error Opening Picture"));
    QCOMPARE(box.text, QStringLiteral("Could not open picture"));
    // The box shows the path with the platform's separators, so the expected path is converted
    // too. The reason is matched without regard to case.
    QVERIFY2(box.informativeText.contains(QDir::toNativeSeparators(path(name)))
                     && box.informativeText.contains(reason, Qt::CaseInsensitive),
             qPrintable(box.informativeText));
    for (int i = 0; i < TabletCanvas::LayerCount; ++i)
        QCOMPARE(canvas->layers[i], before[i]);
    QCOMPARE(canvas->layerOpacity, opacityBefore);
    QCOMPARE(window->fileCommands->pictureFileName(), path("earlier.ora"));
}

void FileCommandsTest::openOfOpenRasterFrozeTheWindow()
{
    // Read on the load worker: the progress dialog shows (at once here), and
    // its Cancel ends the open, changing nothing.
    QByteArray bytes;
    OpenRasterWriter writer;
    // Large enough to keep the worker busy while the dialog comes up and is cancelled.
    QVERIFY(writer.encode(noisePicture(QSize(2400, 1600)), &bytes));
    QFile file(path("slow.ora"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    canvas->backgroundLoad()->setProgressDelay(0);
    const QList<QImage> before = copies(canvas->layers);

    QString title;
    // Neither the empty title nor -1 can pass the checks below, so they prove that the handler
    // ran.
    int maximum = -1;
    driver.expect([&](QDialog *dialog) {
        auto *progress = qobject_cast<QProgressDialog *>(dialog);
        // The progress dialog's one button is Cancel, so it is found by type, without depending on
        // its translated text.
        auto *cancel = dialog->findChild<QPushButton *>();
        if (!progress || !cancel)
            return false;
        title = progress->windowTitle();
        maximum = progress->maximum();
        cancel->click();
        return true;
    });
    BoxSeen box;
    // Second dialog of the same open: after the cancel, openFile() reports it in the error box
    // before it returns false.
    driver.expect([&](QDialog *dialog) { return readAndConfirm(dialog, &box); });
    QVERIFY(!window->fileCommands->openFile(path("slow.ora")));
    QCOMPARE(title, QStringLiteral("Opening Picture"));
    QCOMPARE(maximum, 1000);
    QVERIFY2(box.informativeText.contains("cancelled"), qPrintable(box.informativeText));
    for (int i = 0; i < TabletCanvas::LayerCount; ++i)
        QCOMPARE(canvas->layers[i], before[i]);

    // Without the dialog, the next open reads the whole picture.
    canvas->backgroundLoad()->setProgressDelay(60000);
    // With the delay at a minute no progress dialog is due, and none is expected from the driver.
    // Success also shows that the earlier cancel left nothing behind that stops a new load.
    QVERIFY(window->fileCommands->openFile(path("slow.ora")));
    // Only the file's 2400 x 1600 area is compared, against noise made anew from the same seeds.
    QCOMPARE(canvas->layers[2].copy(0, 0, 2400, 1600),
             noisePicture(QSize(2400, 1600)).layers[2].image);
}

void FileCommandsTest::saveRemembersItsFile()
{
    // The first Save asks, proposing untitled.ora here.
    QString shownDirectory, shownName;
    // The handler types a bare name, which lands in the temporary directory, and passes back what
    // the dialog proposed before that.
    driver.expect([&](QDialog *dialog) {
        return dialog->windowTitle() == "Save Picture"
                && typeFileName(dialog, "work.ora", &shownDirectory, &shownName);
    });
    window->saveAction->trigger();
    QCOMPARE(shownDirectory, QDir(workDir->path()).absolutePath());
    QCOMPARE(shownName, QStringLiteral("untitled.ora"));
    QCOMPARE(window->fileCommands->pictureFileName(), path("work.ora"));

    // A single image saved in between changes nothing of that.
    driver.expect([&](QDialog *dialog) { return typeFileName(dialog, "layer.png"); });
    window->saveAsAction->trigger();
    QVERIFY(QFile::exists(path("layer.png")));
    QCOMPARE(window->fileCommands->pictureFileName(), path("work.ora"));

    // The next Save writes there without a dialog (the driver would object).
    QPainter painter(&canvas->layers[3]);
    // Covers x 2 to 5 and y 3 to 7, so the pixel (3, 4) read back below lies inside it.
    painter.fillRect(2, 3, 4, 5, Qt::red);
    painter.end();
    window->visibilityButtons[4]->click();
    window->saveAction->trigger();
    // Reading the file back, instead of trusting the canvas, proves that the second Save really
    // rewrote work.ora with the new paint and the hidden layer.
    OpenRasterReader reader;
    QVERIFY2(reader.read(path("work.ora")), qPrintable(reader.errorString()));
    QCOMPARE(reader.picture().layers[3].image.pixel(3, 4), qRgb(255, 0, 0));
    QVERIFY(!reader.picture().layers[4].visible);
    for (int i = 0; i < TabletCanvas::LayerCount; ++i)
        QCOMPARE(firstDifference(reader.picture().layers[i].image, canvas->layers[i]), QString());
}

void FileCommandsTest::mergedImageIsWhatCanvasShows()
{
    for (int i = 0; i < TabletCanvas::LayerCount; ++i) {
        QPainter painter(&canvas->layers[i]);
        painter.setRenderHint(QPainter::Antialiasing);
        // Colour and alpha change with the layer: the bottom one is (0, 255, 90) at alpha 100, the
        // top one (160, 95, 90) at alpha 220. Translucent, smoothed lines that cross make the
        // result depend on layer order and blending.
        painter.setPen(QPen(QColor(40 * i, 255 - 40 * i, 90, 100 + 30 * i), 9));
        painter.drawLine(10 + 30 * i, 10, 200, 150 + 20 * i);
    }
    window->visibilityButtons[2]->click();
    // Moves the brush ring out of view, since grab() paints the widget with it while the file must
    // not contain it.
    canvas->ringPos = QPoint(-100, -100);
    QVERIFY(window->fileCommands->saveFile(path("shown.ora")));

    QFile file(path("shown.ora"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    ZipArchiveReader zip;
    QVERIFY(zip.open(file.readAll()));
    QByteArray merged;
    QVERIFY(zip.read("mergedimage.png", 1 << 26, &merged));
    // Both images go to RGB32, so that only the visible colours are compared and not how each
    // source stores alpha.
    const QImage fromFile = QImage::fromData(merged, "png").convertToFormat(QImage::Format_RGB32);
    const QImage shown = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(fromFile.size(), canvas->layers[0].size());
    // The merged image has the size of the layers, which may reach beyond the widget, so the
    // comparison stops at the area the canvas shows.
    QCOMPARE(firstDifference(fromFile, shown, shown.rect()), QString());
}

void FileCommandsTest::exportFlattensOverWhiteForJpeg()
{
    // Nothing opaque below: the bottom layer hidden, a red square on layer 2.
    window->visibilityButtons[0]->click();
    QPainter painter(&canvas->layers[1]);
    // Covers 20 to 49 both ways. The sample at (35, 35) is at least 14 pixels from its edges and
    // the one at (5, 5) is 15 outside, so JPEG blur along the border reaches neither.
    painter.fillRect(20, 20, 30, 30, Qt::red);
    painter.end();

    QString shownName;
    driver.expect([&](QDialog *dialog) {
        return dialog->windowTitle() == "Export Picture"
                && typeFileName(dialog, "flat.jpg", nullptr, &shownName);
    });
    window->exportAction->trigger();
    QCOMPARE(shownName, QStringLiteral("untitled.png"));
    const QImage jpeg(path("flat.jpg"));
    QCOMPARE(jpeg.size(), canvas->layers[0].size());
    const QRgb background = jpeg.pixel(5, 5);
    // JPEG stores no alpha, and transparent pixels that merely lost it would turn black. The
    // darkest channel must be near 255, with a little room for the lossy coding.
    QVERIFY2(qMin(qMin(qRed(background), qGreen(background)), qBlue(background)) >= 250,
             qPrintable(QString::number(background, 16)));
    const QRgb square = jpeg.pixel(35, 35);
    QVERIFY(qRed(square) > 240 && qGreen(square) < 16 && qBlue(square) < 16);

    // PNG keeps the transparency; without a suffix the name gets ".png".
    QVERIFY(window->fileCommands->exportFile(path("flat")));
    const QImage png(path("flat.png"));
    // The same spot that became white in the JPEG stays fully transparent here.
    QCOMPARE(qAlpha(png.pixel(5, 5)), 0);
    QCOMPARE(png.pixel(35, 35), qRgb(255, 0, 0));
}

// The picture is encoded off the GUI thread: meanwhile the window's timers
// (and repaints) run, where a save on the GUI thread would hold them up
// until it returned. What is written is the picture as it was.
void FileCommandsTest::saveKeepsTheWindowRunning()
{
    // Noise on every layer but one, which stays transparent.
    QList<QImage> images;
    // The loop's reference to the layers member keeps the whole temporary picture alive until the
    // loop ends.
    for (const LayeredPicture::Layer &layer : noisePicture(canvas->layers.at(0).size()).layers)
        images << layer.image;
    images[3].fill(Qt::transparent);
    QVERIFY(canvas->replacePicture(images, QList<qint32>(TabletCanvas::LayerCount, 255),
                                   QStringLiteral("Noise")));
    bool returned = false;
    bool ranDuringSave = false;
    // A zero timer fires as soon as an event loop runs. If saveFile() blocked without running one,
    // the lambda could not run before the check, and ranDuringSave would stay false.
    QTimer::singleShot(0, this, [&] { ranDuringSave = !returned; });
    QVERIFY(window->fileCommands->saveFile(path("running.ora")));
    returned = true;
    QVERIFY(ranDuringSave);

    OpenRasterReader reader;
    QVERIFY2(reader.read(path("running.ora")), qPrintable(reader.errorString()));
    // The transparent layer must be in the file too: leaving it out would give four layers and
    // shift the one above it.
    QCOMPARE(reader.picture().layers.size(), images.size());
    for (int i = 0; i < images.size(); ++i) {
        const QString difference
                = firstDifference(reader.picture().layers.at(i).image, images.at(i));
        QVERIFY2(difference.isEmpty(),
                 qPrintable(QStringLiteral("layer %1: %2").arg(i).arg(difference)));
    }
}

void FileCommandsTest::commandLineFileOpensAtStart()
{
    LayeredPicture picture = noisePicture(canvas->layers[0].size());
    picture.layers[2].visible = false;
    OpenRasterWriter writer;
    QVERIFY(writer.write(picture, path("start.ora")));

    // `nibora start.ora`: opened once the event loop runs.
    CommandLine opening;
    // The first argument is the program's name, as in argv, and the file comes second.
    QVERIFY(opening.parse({"nibora", path("start.ora")}));
    QVERIFY(!opening.exporting());
    opening.openAtStart(window->fileCommands);
    // openAtStart() returns before the file is opened, so the check retries while events are
    // processed. The file name changes only with a successful open, which makes the layers ready
    // to compare.
    QTRY_COMPARE(window->fileCommands->pictureFileName(), path("start.ora"));
    for (int i = 0; i < TabletCanvas::LayerCount; ++i)
        QCOMPARE(firstDifference(canvas->layers[i], picture.layers[i].image), QString());
    QVERIFY(canvas->layerOpacity[2] < 0);

    // A file that cannot be opened shows the error box, and the picture stays.
    const QList<QImage> before = copies(canvas->layers);
    BoxSeen box;
    driver.expect([&](QDialog *dialog) { return readAndConfirm(dialog, &box); });
    CommandLine failing;
    QVERIFY(failing.parse({"nibora", path("gone.ora")}));
    failing.openAtStart(window->fileCommands);
    // This failure comes from the event loop as well. The test waits until the handler has read
    // the box, as its title and text are empty before that.
    QTRY_VERIFY(box.seen);
    QCOMPARE(box.title, QStringLiteral("Error Opening Picture"));
    QVERIFY(box.informativeText.contains("does not exist"));
    for (int i = 0; i < TabletCanvas::LayerCount; ++i)
        QCOMPARE(canvas->layers[i], before[i]);
}

QTEST_MAIN(FileCommandsTest)

#include "tst_filecommands.moc"
