#include "ui/filecommands.h"

#include "canvas/tabletcanvas.h"
#include "io/backgroundsave.h"
#include "io/layeredpicture.h"
#include "io/picturefile.h"
#include "raster/layergrowth.h"
#include "raster/memorybudget.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

FileCommands::FileCommands(TabletCanvas *canvas, QWidget *window)
    : QObject(window), canvas(canvas), window(window)
{ }

LayeredPicture FileCommands::canvasPicture() const
{
    LayeredPicture picture(canvas->layers, canvas->layerOpacity);
    picture.source = pictureSource;
    return picture;
}

// The design's boxes keep their fixed title and text; the file and the
// reason come as the informative text.
void FileCommands::showFailure(const QString &title, const QString &text, const QString &fileName,
                               const QString &reason)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, window);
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

// Every layer grows to cover the canvas as a resize would grow it (white at
// the bottom, transparent above), within the memory budget, and the picture
// replaces the layers as one step.
bool FileCommands::replacePicture(const LayeredPicture &picture, QString *reason)
{
    QList<QImage> layers;
    QList<QSize> sizes;
    QList<qint32> opacity = canvas->layerOpacity;
    const QSize cover = canvas->size().expandedTo(QSize(1, 1));
    for (int i = 0; i < TabletCanvas::LayerCount; ++i) {
        const LayeredPicture::Layer layer = picture.layers.value(i);
        layers.append(layer.image);
        sizes.append(layer.image.size().expandedTo(cover));
        // A shown layer keeps its sheet opacity, a hidden one its complement.
        if ((opacity[i] < 0) == layer.visible)
            opacity[i] = ~opacity[i];
    }
    if (!LayerGrowth::grow(layers, sizes, canvas->memoryBudget(), reason))
        return false;
    if (!canvas->replacePicture(layers, opacity, tr("Open"))) {
        *reason = tr("There is not enough memory for the picture.");
        return false;
    }
    emit pictureReplaced();
    return true;
}

bool FileCommands::openFile(const QString &fileName)
{
    if (!PictureFile::isOpenRaster(fileName)) {
        if (canvas->loadImage(fileName)) {
            emit layersHeld(1u << canvas->currentLayerIndex);
            return true;
        }
        showOpenFailure(fileName, canvas->fileErrorString());
        return false;
    }
    // The history keeps the layers the picture replaces: they stay in use.
    const MemoryBudget &budget = canvas->memoryBudget();
    const qint64 allowance = budget.limit() - budget.bytesInUse();
    LayeredPicture picture;
    QStringList notices;
    QString error;
    if (!PictureFile::read(fileName, allowance, &picture, &notices, &error)
        || !replacePicture(picture, &error)) {
        showOpenFailure(fileName, error);
        return false;
    }
    oraFileName = fileName;
    pictureSource = picture.source;
    emit layersHeld(AllLayers);
    if (!notices.isEmpty())
        QMessageBox::information(window, tr("Open Picture"), notices.join(QLatin1Char('\n')));
    return true;
}

bool FileCommands::saveFile(const QString &fileName)
{
    if (PictureFile::isOpenRaster(fileName)) {
        QString error;
        const LayeredPicture picture = canvasPicture();
        std::shared_ptr<const FiveLayerMapping> saved;
        if (!BackgroundSave::run(
                    [&] { return PictureFile::write(picture, fileName, &error, &saved); })) {
            showSaveFailure(fileName, error);
            return false;
        }
        oraFileName = fileName;
        pictureSource = saved;
        emit layersHeld(AllLayers);
        return true;
    }
    const QString named = PictureFile::withImageSuffix(fileName);
    if (canvas->saveImage(named)) {
        emit layersHeld(1u << canvas->currentLayerIndex);
        return true;
    }
    showSaveFailure(named, canvas->fileErrorString());
    return false;
}

bool FileCommands::exportFile(const QString &fileName)
{
    const QString named = PictureFile::withImageSuffix(fileName);
    QString error;
    if (PictureFile::write(canvasPicture(), named, &error))
        return true;
    showSaveFailure(named, error);
    return false;
}

// A cancelled dialog gives an empty name and is no error: nothing happens.
void FileCommands::open()
{
    const QString fileName
            = QFileDialog::getOpenFileName(window, tr("Open Picture"), QDir::currentPath());
    if (!fileName.isEmpty())
        openFile(fileName);
}

bool FileCommands::save()
{
    if (oraFileName.isEmpty()) {
        const QString proposed = QDir::currentPath() + QStringLiteral("/untitled.ora");
        const QString fileName = QFileDialog::getSaveFileName(window, tr("Save Picture"), proposed);
        return !fileName.isEmpty() && saveFile(fileName);
    }
    return saveFile(oraFileName);
}

void FileCommands::saveAs()
{
    const QString proposed = QDir::currentPath() + QStringLiteral("/untitled.png");
    const QString fileName = QFileDialog::getSaveFileName(window, tr("Save Picture"), proposed);
    if (!fileName.isEmpty())
        saveFile(fileName);
}

void FileCommands::exportPicture()
{
    const QString proposed = QDir::currentPath() + QStringLiteral("/untitled.png");
    const QString fileName = QFileDialog::getSaveFileName(window, tr("Export Picture"), proposed);
    if (!fileName.isEmpty())
        exportFile(fileName);
}
