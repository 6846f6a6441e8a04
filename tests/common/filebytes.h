#ifndef FILEBYTES_H
#define FILEBYTES_H

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>

// Writes bytes as the whole content of a file; false if that failed.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(bytes) == bytes.size();
}

// A file's whole content; empty if it cannot be read.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Everything that makes a layer what it is (size, format, row length and
// pixels), for byte-for-byte comparison.
inline QByteArray layerBytes(const QImage &layer)
{
    return QByteArray::number(layer.width()) + 'x' + QByteArray::number(layer.height()) + '/'
            + QByteArray::number(int(layer.format())) + '/'
            + QByteArray::number(layer.bytesPerLine()) + ':'
            + QByteArray(reinterpret_cast<const char *>(layer.constBits()),
                         qsizetype(layer.sizeInBytes()));
}

// An image encoded in a file format (progressive where the format allows),
// as a file of that format holds it.
inline QByteArray encodeImage(const QImage &image, const QByteArray &format,
                              bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

#endif // FILEBYTES_H
