#include "io/layerimagefile.h"

#include "io/filesavetarget.h"
#include "io/imagesourcefile.h"

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// The bytes of an image of this size and format, or -1 when it cannot exist.
qint64 imageBytes(const QSize &size, QImage::Format format)
{
    const int bitsPerPixel = QImage::toPixelFormat(format).bitsPerPixel();
    if (size.isEmpty() || bitsPerPixel <= 0)
        return -1;
    const qint64 bytesPerLine = (qint64(size.width()) * bitsPerPixel + 31) / 32 * 4;
    return bytesPerLine * size.height();
}

// True when an image of this size and format fits the image reader's
// allocation limit (in MiB; 0 switches it off).
bool fitsAllocationLimit(const QSize &size, QImage::Format format, int limitMiB)
{
    const qint64 bytes = imageBytes(size, format);
    return bytes >= 0 && (limitMiB <= 0 || bytes <= qint64(limitMiB) * 1024 * 1024);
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

QImage LayerImageFile::read(const QString &fileName, QImage::Format format, QString *error)
{
    // Only regular files: opening a named pipe would block until something
    // writes into it, and a device such as /dev/zero never ends.
    const QFileInfo info(fileName);
    if (!info.exists()) {
        setError(error, tr("The file does not exist."));
        return {};
    }
    if (!info.isFile()) {
        setError(error, tr("It is not a regular file."));
        return {};
    }
    ImageSourceFile file(fileName);
    if (!file.openForDecoding()) { // unreadable, or gone since
        setError(error, file.errorString());
        return {};
    }
    QImageReader reader(&file);
    const int limit = reader.allocationLimit();
    const auto tooLarge = [&](const QSize &size) {
        setError(error,
                 tr("The picture is too large: %1 x %2 pixels need more than %3 MiB.")
                         .arg(size.width())
                         .arg(size.height())
                         .arg(limit));
        return QImage();
    };

    // The layer must fit the reader's allocation limit in the layer format.
    // Qt 6.4's reader counts every picture at 32 bits a pixel or more against
    // its limit, which covers that; checked here as well, from the header's
    // size where the format gives one, so that it holds whatever the reader's
    // way of counting, before anything is decoded.
    const QSize declared = reader.size();
    if (declared.isValid() && !fitsAllocationLimit(declared, format, limit))
        return tooLarge(declared);
    // Asked before reading: asking afterwards may make the reader look at the
    // file again, past where the decoder stopped.
    const QByteArray detected = reader.format();

    // Decoded into a cleared image where the reader tells its size and format
    // in advance, which the decoder then fills in place: Qt's PNG decoder
    // leaves part of the rows of 16-bit colour pictures with a transparent key
    // colour unwritten, which would otherwise show whatever the memory held.
    QImage image;
    const QImage::Format decodedFormat = reader.imageFormat();
    if (declared.isValid() && fitsAllocationLimit(declared, decodedFormat, limit)) {
        image = QImage(declared, decodedFormat);
        image.fill(0);
    }
    if (!reader.read(&image) || image.isNull()) {
        setError(error,
                 detected.isEmpty() ? tr("It is not a picture, or not in a format Nibora reads.")
                                    : tr("The picture is damaged (%1).").arg(reader.errorString()));
        return {};
    }
    if (file.ranOutOfData(detected)) {
        setError(error, tr("The file is cut short."));
        return {};
    }
    if (!fitsAllocationLimit(image.size(), format, limit))
        return tooLarge(image.size());
    QImage converted = image.convertToFormat(format);
    if (converted.isNull())
        setError(error, tr("There is not enough memory for the picture."));
    return converted;
}

bool LayerImageFile::write(const QImage &image, const QString &fileName, QString *error)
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

    // Written beside the target and renamed over it only once complete, so a
    // failed save leaves an existing file as it was.
    FileSaveTarget target(fileName);
    QSaveFile file;
    if (!target.open(file)) {
        setError(error, target.errorString());
        return false;
    }
    QImageWriter writer(&file, format);
    if (!writer.write(written) && file.error() == QFileDevice::NoError) {
        setError(error, tr("The picture could not be encoded (%1).").arg(writer.errorString()));
        file.cancelWriting();
        file.commit(); // removes the temporary file
        return false;
    }
    if (!target.commit(file)) {
        setError(error, target.errorString());
        return false;
    }
    return true;
}
