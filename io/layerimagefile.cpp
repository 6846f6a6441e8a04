#include "io/layerimagefile.h"

#include "io/filesavetarget.h"
#include "io/imagefilestructure.h"
#include "io/imagesourcefile.h"
#include "io/savecontrol.h"
#include "raster/layergrowth.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <climits>

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// The bytes a picture of this size needs: its layer and, where the decoder
// gives another format, the decoded image beside it while it is converted.
qint64 loadBytes(const QSize &size, QImage::Format layerFormat, QImage::Format decodedFormat)
{
    const qint64 layer = MemoryBudget::imageBytes(size, layerFormat);
    if (layer < 0 || decodedFormat == layerFormat || decodedFormat == QImage::Format_Invalid)
        return layer;
    const qint64 decoded = MemoryBudget::imageBytes(size, decodedFormat);
    return decoded < 0 ? -1 : layer + decoded;
}

// Formats whose files keep an alpha channel. Any other drops it, which would
// show transparent pixels black.
bool keepsAlpha(const QByteArray &format)
{
    static const QByteArrayList withAlpha{"png", "tif", "tiff", "webp", "ico", "cur", "icns"};
    return withAlpha.contains(format);
}

// The image as a viewer shows it over white: what a format without alpha gets.
QImage overWhite(const QImage &image)
{
    QImage flat(image.size(), QImage::Format_RGB32);
    if (flat.isNull())
        return flat;
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

} // namespace

QImage LayerImageFile::read(const QString &fileName, QImage::Format format,
                            const MemoryBudget::Snapshot &budget, QString *error)
{
    ImageSourceFile file(fileName);
    return read(file, format, budget, error);
}

QImage LayerImageFile::read(ImageSourceFile &file, QImage::Format format,
                            const MemoryBudget::Snapshot &budget, QString *error)
{
    QString reason;
    if (!file.openForDecoding(&reason)) {
        setError(error, reason);
        return {};
    }
    QImageReader reader(&file);
    // Asked before reading: asking afterwards may make the reader look at the
    // file again, past where the decoder stopped.
    const QByteArray detected = reader.format();
    const QSize declared = reader.size();
    const QImage::Format decodedFormat = reader.imageFormat();

    if (detected == "jpeg"
        && ImageFileStructure::jpegScanCount(file.handle(), MaxJpegScans) > MaxJpegScans) {
        setError(error,
                 tr("The JPEG file has more than %1 scans, far more than any encoder writes; "
                    "decoding it would take very long.")
                         .arg(MaxJpegScans));
        return {};
    }

    // The picture must fit the budget, checked from the header's size where
    // the format gives one, before anything is decoded. The reader's own
    // allocation limit then gets out of its way: the budget is the limit.
    if (declared.isValid()) {
        if (!LayerGrowth::fitsMaxSide(declared)) {
            setError(error, LayerGrowth::maxSideReason(declared));
            return {};
        }
        if (!budget.allows(loadBytes(declared, format, decodedFormat), &reason)) {
            setError(error, reason);
            return {};
        }
        const qint64 decodedBytes = MemoryBudget::imageBytes(declared, decodedFormat);
        if (decodedBytes > 0) {
            const int mib = int(qMin<qint64>(decodedBytes / (1024 * 1024) + 1, INT_MAX));
            reader.setAllocationLimit(qMax(mib, reader.allocationLimit()));
        }
    }

    // Decoded into a cleared image where the reader tells its size and format
    // in advance, which the decoder then fills in place: Qt's PNG decoder
    // leaves part of the rows of 16-bit colour pictures with a transparent key
    // colour unwritten, which would otherwise show whatever the memory held.
    QImage image;
    if (declared.isValid() && decodedFormat != QImage::Format_Invalid) {
        image = QImage(declared, decodedFormat);
        if (!image.isNull())
            image.fill(0);
    }
    const bool decoded = reader.read(&image) && !image.isNull();
    if (file.readingStopped()) {
        setError(error, tr("The loading was cancelled."));
        return {};
    }
    if (!decoded) {
        setError(error,
                 detected.isEmpty() ? tr("It is not a picture, or not in a format Nibora reads.")
                                    : tr("The picture is damaged (%1).").arg(reader.errorString()));
        return {};
    }
    if (file.ranOutOfData(detected)) {
        setError(error, tr("The file is cut short."));
        return {};
    }
    if (!LayerGrowth::fitsMaxSide(image.size())) {
        setError(error, LayerGrowth::maxSideReason(image.size()));
        return {};
    }
    if (image.size() != declared
        && !budget.allows(loadBytes(image.size(), format, image.format()), &reason)) {
        setError(error, reason);
        return {};
    }
    QImage converted = image.convertToFormat(format);
    if (converted.isNull())
        setError(error, tr("There is not enough memory for the picture."));
    return converted;
}

bool LayerImageFile::write(const QImage &image, const QString &fileName, QString *error,
                           SaveControl *control)
{
    if (fileName.isEmpty()) {
        setError(error, tr("No file name was given."));
        return false;
    }
    QByteArray format = QFileInfo(fileName).suffix().toLower().toLatin1();
    if (format.isEmpty())
        format = "png";
    if (!QImageWriter::supportedImageFormats().contains(format)) {
        setError(error,
                 tr("Nibora cannot write pictures in the format \"%1\".")
                         .arg(QString::fromLatin1(format)));
        return false;
    }

    const QImage written
            = image.hasAlphaChannel() && !keepsAlpha(format) ? overWhite(image) : image;
    if (written.isNull()) {
        setError(error, tr("There is not enough memory for the picture."));
        return false;
    }

    // Encoded in memory first, so that what reaches the file is one checked
    // write of known length; it goes beside the target and is renamed over
    // it only once complete, so a failed save leaves an existing file as it
    // was.
    if (control)
        control->planEncoding(1);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(written)) {
        setError(error, tr("The picture could not be encoded (%1).").arg(writer.errorString()));
        return false;
    }
    buffer.close();
    if (control && !control->encoded(1)) {
        setError(error, SaveControl::cancelledMessage());
        return false;
    }
    FileSaveTarget target(fileName, control);
    if (!target.write(bytes)) {
        setError(error, target.errorString());
        return false;
    }
    return true;
}
