#ifndef IMAGESOURCEFILE_H
#define IMAGESOURCEFILE_H

#include <QFile>

// An image file opened for a decoder, which notes whether the decoder ran out
// of data. Some of the toolkit's decoders (JPEG, BMP, XPM, XBM) accept a
// truncated file and return the part they got as a complete picture; what
// they asked of the file shows that it was cut short.
class ImageSourceFile : public QFile
{
    Q_OBJECT

public:
    explicit ImageSourceFile(const QString &name);

    // Opens the file for reading without buffering, so that every read the
    // decoder makes reaches readData() as it asked for it.
    bool openForDecoding();

    // True when a decoder of the given format (as QImageReader names it)
    // needed more bytes than the file holds.
    bool ranOutOfData(const QByteArray &format) const;

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    bool readAtEnd = false;    // a read asked for bytes at the end of the file
    bool readCutShort = false; // a read got fewer bytes than it asked for
};

#endif // IMAGESOURCEFILE_H
