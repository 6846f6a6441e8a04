#include "io/imagesourcefile.h"

ImageSourceFile::ImageSourceFile(const QString &name) : QFile(name) { }

bool ImageSourceFile::openForDecoding()
{
    return open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool ImageSourceFile::ranOutOfData(const QByteArray &format) const
{
    // A decoder that asks for bytes once the file is used up wanted more than
    // there is. The BMP decoder reads each row at its exact size and stops
    // quietly at the first that comes back short, without a further read; the
    // others read in blocks of their own size, where a short last block is
    // normal, and are caught by the read at the end.
    return readAtEnd || (format == "bmp" && readCutShort);
}

qint64 ImageSourceFile::readData(char *data, qint64 maxSize)
{
    if (maxSize > 0 && pos() >= size())
        readAtEnd = true;
    const qint64 got = QFile::readData(data, maxSize);
    if (got < maxSize)
        readCutShort = true;
    return got;
}
