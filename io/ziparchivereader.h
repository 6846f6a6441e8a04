#ifndef ZIPARCHIVEREADER_H
#define ZIPARCHIVEREADER_H

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

struct zip;

// A zip archive held in memory, read through libzip. Entries are found by
// their exact names and read only up to a size the caller allows, checked
// against the archive's directory before anything is inflated and again
// while inflating, so a small archive cannot make a large allocation.
class ZipArchiveReader
{
    Q_DECLARE_TR_FUNCTIONS(ZipArchiveReader)

public:
    ZipArchiveReader() = default;
    ~ZipArchiveReader();
    ZipArchiveReader(const ZipArchiveReader &) = delete;
    ZipArchiveReader &operator=(const ZipArchiveReader &) = delete;

    // Opens the archive in bytes, which it keeps. False, with errorString(),
    // for bytes that are not a zip archive or whose directory is damaged.
    bool open(const QByteArray &bytes);

    bool contains(const QString &name) const;
    // Every entry's name, in the archive's order.
    QStringList entryNames() const;
    // The entry's size as the archive's directory gives it, -1 without the entry.
    qint64 entrySize(const QString &name) const;
    // Inflates only the first count bytes of an entry (fewer if it is shorter).
    bool readStart(const QString &name, qint64 count, QByteArray *data);
    // Reads an entry of at most maxSize bytes into data. False, with
    // errorString(), for a missing, larger, encrypted or damaged entry.
    bool read(const QString &name, qint64 maxSize, QByteArray *data);

    QString errorString() const { return error; }

private:
    QByteArray archiveBytes;
    zip *archive = nullptr;
    QString error;
};

#endif // ZIPARCHIVEREADER_H
