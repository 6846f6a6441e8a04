/*
 * Runs the File menu's commands on the canvas's document. A slot gets a name from askFileName and
 * passes it to openFile, saveFile or exportFile; for the first two, PictureFile::isOpenRaster
 * decides whether the whole picture or a single layer is meant, while an export writes the whole
 * picture. Commands that replace the picture go through mayReplacePicture first. Whole-picture
 * writes meet in writePicture, which takes its data from documentPicture. pictureSource ties these
 * paths together: it changes only once an open, a save or a new picture has succeeded, so a failed
 * command leaves the tree that belongs to the current layers.
 */
#include "ui/filecommands.h"

#include "canvas/tabletcanvas.h"
#include "document/picturedocument.h"
#include "io/backgroundload.h"
#include "io/backgroundsave.h"
#include "io/filesavetarget.h"
#include "io/layeredpicture.h"
#include "io/picturefile.h"
#include "raster/memorybudget.h"
#include "ui/closeprompt.h"
#include "ui/newpicturedialog.h"
#include "ui/recentfiles.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMessageBox>
#include <QPushButton>

FileCommands::FileCommands(TabletCanvas *canvas, QWidget *window)
    : QObject(window), canvas(canvas), document(canvas->document()), window(window)
{
    recent = new RecentFiles(this);
}

QString FileCommands::startFolder() const
{
    const QString current = document->fileName();
    // The inner QFileInfo yields the file's folder, the outer one tests that it still exists; a
    // folder removed since the file was opened falls through to the last one used.
    if (!current.isEmpty() && QFileInfo(QFileInfo(current).absolutePath()).isDir())
        return QFileInfo(current).absolutePath();
    const QString last = recent->lastFolder();
    return last.isEmpty() ? QDir::currentPath() : last;
}

// "Images (*.png *.bmp ...)" of the formats given, OpenRaster's left out.
// PNG, the default, comes first: a dialog gives a proposed name the suffix
// of its selected filter's first pattern.
static QString imagesFilter(const QList<QByteArray> &formats)
{
    QStringList patterns;
    if (formats.contains("png"))
        patterns.append(QStringLiteral("*.png"));
    // Lower-casing comes before the duplicate test, so a format listed in two cases gives one
    // pattern. From bmp, ora, png the result is "*.png *.bmp": png was put in ahead, ora is
    // skipped.
    for (const QByteArray &format : formats) {
        const QString pattern = QStringLiteral("*.") + QString::fromLatin1(format).toLower();
        if (format != "ora" && !patterns.contains(pattern))
            patterns.append(pattern);
    }
    // A free function has no tr(), so the class's context is named by hand.
    return QCoreApplication::translate("FileCommands", "Images (%1)")
            .arg(patterns.join(QLatin1Char(' ')));
}

// askFileName compares a list's first entry with this text to tell whether the list offers
// OpenRaster, so the lists must take the entry from here.
static QString openRasterFilter()
{
    return QCoreApplication::translate("FileCommands", "OpenRaster pictures (*.ora)");
}

static QString allFilesFilter()
{
    return QCoreApplication::translate("FileCommands", "All files (*)");
}

QStringList FileCommands::openFilters()
{
    return {openRasterFilter(), imagesFilter(QImageReader::supportedImageFormats()),
            allFilesFilter()};
}

QStringList FileCommands::saveFilters()
{
    return {openRasterFilter(), imagesFilter(QImageWriter::supportedImageFormats()),
            allFilesFilter()};
}

// Without an OpenRaster entry the images filter stands at index 0, not 1; askFileName allows for
// both layouts.
QStringList FileCommands::exportFilters()
{
    return {imagesFilter(QImageWriter::supportedImageFormats()), allFilesFilter()};
}

// The dialog starts in startFolder(), with the filter that fits the proposed
// name chosen; the folder of the file chosen becomes the last one used.
QString FileCommands::askFileName(bool saving, const QString &title, const QString &proposedName,
                                  const QStringList &filters)
{
    const QString folder = startFolder();
    const QString start = proposedName.isEmpty() ? folder : QDir(folder).filePath(proposedName);
    // True only for an image name in a list that begins with OpenRaster. "untitled.png" picks
    // index 1 of saveFilters() but index 0 of exportFilters(), the images filter in both;
    // "untitled.ora" and an empty name pick index 0.
    const bool image = !proposedName.isEmpty() && !PictureFile::isOpenRaster(proposedName)
            && filters.first() == openRasterFilter();
    QString selected = filters.at(image ? 1 : 0);
    const QString separator = QStringLiteral(";;");
    const QString fileName = saving
            ? QFileDialog::getSaveFileName(window, title, start, filters.join(separator), &selected)
            : QFileDialog::getOpenFileName(window, title, start, filters.join(separator), &selected);
    // A cancelled dialog leaves the remembered folder alone.
    if (!fileName.isEmpty())
        recent->setLastFolder(QFileInfo(fileName).absolutePath());
    return fileName;
}

bool FileCommands::openRecent(const QString &fileName)
{
    // isFile() is also false for a folder that now has this name, so such an entry is dropped too.
    if (!QFileInfo(fileName).isFile()) {
        recent->remove(fileName);
        QMessageBox::warning(window, tr("Open Recent"),
                             tr("%1 is no longer there; it is taken off the recent files.")
                                     .arg(QDir::toNativeSeparators(fileName)));
        return false;
    }
    return openFile(fileName);
}

QString FileCommands::pictureFileName() const
{
    return document->fileName();
}

LayeredPicture FileCommands::documentPicture() const
{
    // The opacities go in as the document holds them, hidden layers as negative complements. The
    // source is shared, not rebuilt, and is null for a new picture.
    LayeredPicture picture(document->layers(), document->layerOpacity());
    picture.source = pictureSource;
    return picture;
}

bool FileCommands::mayReplacePicture()
{
    if (document->isSaved())
        return true;
    switch (ClosePrompt::ask(window, tr("Save changes to the picture first?"))) {
    case QMessageBox::Save:
        // save() also returns true when the user names a plain image, which writes one layer and
        // never reaches markSaved. Asking isSaved() again keeps the other layers' work from being
        // replaced.
        return save() && document->isSaved();
    case QMessageBox::Discard:
        // Nothing is dropped yet: if the read that follows fails, the picture is still there and
        // still counts as unsaved.
        return true;
    default:
        return false;
    }
}

// The design's boxes keep their fixed title and text; the file and the
// reason come as the informative text.
void FileCommands::showFailure(const QString &title, const QString &text, const QString &fileName,
                               const QString &reason)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, window);
    // Both arguments go into one arg() call, which substitutes in a single pass; chained calls
    // would take a "%2" within a file name for the second marker.
    box.setInformativeText(
            QStringLiteral("%1\n\n%2").arg(QDir::toNativeSeparators(fileName), reason));
    box.exec();
}

void FileCommands::showOpenFailure(const QString &fileName, const QString &reason)
{
    showFailure(QStringLiteral("Error Opening Picture"), QStringLiteral("Could not open picture"),
                fileName, reason);
}

void FileCommands::showSaveFailure(const QString &fileName, const QString &reason)
{
    showFailure(QStringLiteral("Error Saving Picture"), QStringLiteral("Could not save the image"),
                fileName, reason);
}

// The picture keeps the size its file gives it; each layer keeps its own.
// The current layer stays the one it was.
bool FileCommands::openPicture(const LayeredPicture &picture, const QString &fileName,
                               QString *reason)
{
    QList<QImage> layers;
    QList<qint32> opacity = document->layerOpacity();
    // Entries below zero are hidden, so the test is true exactly when the document and the file
    // disagree. An entry of 200 whose layer the file hides becomes ~200 = -201; -201 with a shown
    // layer becomes 200 again. value() supplies a default layer where the file has fewer than
    // LayerCount.
    for (int i = 0; i < PictureDocument::LayerCount; ++i) {
        const LayeredPicture::Layer layer = picture.layers.value(i);
        layers.append(layer.image);
        // A shown layer keeps its sheet opacity, a hidden one its complement.
        if ((opacity[i] < 0) == layer.visible)
            opacity[i] = ~opacity[i];
    }
    if (!document->openPicture(layers, opacity, document->currentLayerIndex(), fileName)) {
        *reason = tr("There is not enough memory for the picture.");
        return false;
    }
    emit pictureReplaced();
    return true;
}

bool FileCommands::openFile(const QString &fileName)
{
    // A plain image only changes the current layer and can be undone, so no question about unsaved
    // work comes first.
    if (!PictureFile::isOpenRaster(fileName)) {
        if (canvas->loadImage(fileName)) {
            recent->add(fileName);
            return true;
        }
        showOpenFailure(fileName, canvas->fileErrorString());
        return false;
    }
    if (!mayReplacePicture())
        return false;
    // The picture replaced goes once the new one is in: both are held meanwhile.
    const MemoryBudget &budget = document->memoryBudget();
    // With a limit of 1000 bytes and 300 in use, the load may take 700.
    const qint64 allowance = budget.limit() - budget.bytesInUse();
    LayeredPicture picture;
    QStringList notices;
    QString error;
    // Read on the load worker, with its progress dialog and Cancel.
    if (!canvas->backgroundLoad()->runPicture(fileName, allowance, &picture, &notices, &error)
        || !openPicture(picture, fileName, &error)) {
        showOpenFailure(fileName, error);
        return false;
    }
    // Set only now, since after a failed load the old picture would otherwise be saved into the
    // new file's tree.
    pictureSource = picture.source;
    recent->add(fileName);
    if (!notices.isEmpty())
        QMessageBox::information(window, tr("Open Picture"), notices.join(QLatin1Char('\n')));
    return true;
}

// Editors ask before they replace a file its owner write-protected; the
// answer goes with the save, which refuses such a file otherwise.
bool FileCommands::confirmReplacing(const QString &fileName, bool *replacesWriteProtected)
{
    *replacesWriteProtected = false;
    // The return value says whether to go on, the flag whether a protected file may be replaced;
    // an ordinary file gives true with the flag still false.
    if (!FileSaveTarget::isWriteProtected(fileName))
        return true;
    QMessageBox box(QMessageBox::Warning, tr("Write-Protected File"),
                    tr("%1 is write-protected.").arg(QFileInfo(fileName).fileName()),
                    QMessageBox::Cancel, window);
    box.setInformativeText(tr("Its owner has no permission to write it. Replace it anyway? "
                              "The new file keeps its permissions."));
    QPushButton *replace = box.addButton(tr("Replace"), QMessageBox::DestructiveRole);
    // Return must not replace the file by accident.
    box.setDefaultButton(QMessageBox::Cancel);
    // The added button has no standard code, so the result of exec() is ignored and the clicked
    // button compared instead.
    box.exec();
    *replacesWriteProtected = box.clickedButton() == replace;
    return *replacesWriteProtected;
}

// The whole picture written off the GUI thread; a cancelled save says
// nothing, a failed one why.
bool FileCommands::writePicture(const QString &fileName, BackgroundSave::Purpose purpose,
                                std::shared_ptr<const FiveLayerMapping> *saved)
{
    bool replacesWriteProtected = false;
    if (!confirmReplacing(fileName, &replacesWriteProtected))
        return false;
    QString error;
    // Captured by reference, like error, so both must outlive the run; run() has to finish with
    // the lambda before it returns.
    const LayeredPicture picture = documentPicture();
    BackgroundSave *saver = canvas->backgroundSave();
    if (saver->run(purpose, fileName, replacesWriteProtected, [&](SaveControl *control) {
            return PictureFile::write(picture, fileName, &error, control, saved);
        }))
        return true;
    if (!saver->wasCancelled())
        showSaveFailure(fileName, error);
    return false;
}

bool FileCommands::newFile(const QSize &size)
{
    return mayReplacePicture() && makeNewPicture(size);
}

// Callers must have passed mayReplacePicture(), as nothing is asked here. A refusal is reported
// through the memory budget instead of showFailure.
bool FileCommands::makeNewPicture(const QSize &size)
{
    QString reason;
    if (!document->newPicture(size, false, &reason)) {
        document->memoryBudget().reportRefusal(reason);
        return false;
    }
    pictureSource.reset();
    emit pictureReplaced();
    return true;
}

void FileCommands::newPicture()
{
    // Asked before the size, so cancelling the size dialog after Discard still leaves the picture
    // untouched.
    if (!mayReplacePicture())
        return;
    QSize size;
    if (NewPictureDialog::ask(window, canvas->view().toDevice(canvas->rect()).size(),
                              document->memoryBudget(), &size))
        makeNewPicture(size);
}

bool FileCommands::saveFile(const QString &fileName)
{
    if (PictureFile::isOpenRaster(fileName)) {
        std::shared_ptr<const FiveLayerMapping> saved;
        if (!writePicture(fileName, BackgroundSave::Purpose::Save, &saved))
            return false;
        // The next save builds on the tree just written. It is in place before markSaved, so
        // whatever reacts to that call finds it current.
        pictureSource = saved;
        document->markSaved(fileName);
        recent->add(fileName);
        return true;
    }
    // The suffix may change the name, so the question, the write, the recent files and the failure
    // box all use this one.
    const QString named = PictureFile::withImageSuffix(fileName);
    bool replacesWriteProtected = false;
    if (!confirmReplacing(named, &replacesWriteProtected))
        return false;
    if (canvas->saveImage(named, replacesWriteProtected)) {
        recent->add(named);
        return true;
    }
    // saveImage runs on the same background saver, which therefore knows whether the user
    // cancelled.
    if (!canvas->backgroundSave()->wasCancelled())
        showSaveFailure(named, canvas->fileErrorString());
    return false;
}

bool FileCommands::exportFile(const QString &fileName)
{
    const QString named = PictureFile::withImageSuffix(fileName);
    // No mapping is asked for, so pictureSource stays that of the picture's own file.
    return writePicture(named, BackgroundSave::Purpose::Export);
}

// A cancelled dialog gives an empty name and is no error: nothing happens.
void FileCommands::open()
{
    const QString fileName = askFileName(false, tr("Open Picture"), QString(), openFilters());
    if (!fileName.isEmpty())
        openFile(fileName);
}

bool FileCommands::save()
{
    if (document->fileName().isEmpty()) {
        const QString fileName = askFileName(true, tr("Save Picture"),
                                             QStringLiteral("untitled.ora"), saveFilters());
        return !fileName.isEmpty() && saveFile(fileName);
    }
    // Only an OpenRaster open or save gives the document its name here, so this writes the whole
    // picture without a dialog.
    return saveFile(document->fileName());
}

void FileCommands::saveAs()
{
    // The proposed png selects the images filter, which saves the current layer; a name ending in
    // .ora makes that file the picture's own.
    const QString fileName
            = askFileName(true, tr("Save Picture"), QStringLiteral("untitled.png"), saveFilters());
    if (!fileName.isEmpty())
        saveFile(fileName);
}

void FileCommands::exportPicture()
{
    const QString fileName = askFileName(true, tr("Export Picture"), QStringLiteral("untitled.png"),
                                         exportFilters());
    if (!fileName.isEmpty())
        exportFile(fileName);
}
