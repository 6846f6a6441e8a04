#ifndef IMAGESOURCEFILE_H
#define IMAGESOURCEFILE_H

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>

// An image file opened for a decoder, which notes whether the decoder ran out
// of data. Some of the toolkit's decoders (JPEG, BMP, XPM, XBM, GIF) accept a
// truncated file and return the part they got as a complete picture; what
// they asked of the file, or for GIF the file's block structure, shows that
// it was cut short. A decoder running on another thread can be stopped: its
// next read fails.
class ImageSourceFile : public QFile
{
    Q_OBJECT

public:
    explicit ImageSourceFile(const QString &name);

    // Opens the file for reading without buffering, so that every read the
    // decoder makes reaches readData() as it asked for it. Only a regular
    // file opens: the check is made on the opened descriptor, so nothing put
    // in the file's place after a check can block the open or the reads.
    // False with the reason, in a sentence for the user, in *error.
    bool openForDecoding(QString *error);

    // True when a decoder of the given format (as QImageReader names it)
    // needed more bytes than the file holds.
    bool ranOutOfData(const QByteArray &format);

    // Flags another thread shares with the decoding one: while *stop is
    // set every read fails; *progress gets how far the decoder has read,
    // 0 to 1000. Both must outlive the reading.
    void shareProgress(const QAtomicInt *stop, QAtomicInt *progress);
    bool readingStopped() const { return stopFlag && stopFlag->loadRelaxed() != 0; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    bool readAtEnd = false;    // a read asked for bytes at the end of the file
    bool readCutShort = false; // a read got fewer bytes than it asked for
    const QAtomicInt *stopFlag = nullptr;
    QAtomicInt *progressPermille = nullptr;
};

#endif // IMAGESOURCEFILE_H
