#ifndef ZIPARCHIVEWRITER_H
#define ZIPARCHIVEWRITER_H

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>

// Builds a zip archive in memory through libzip. Entries are written in the
// order they are added, each stored as it is or deflated.
class ZipArchiveWriter
{
    Q_DECLARE_TR_FUNCTIONS(ZipArchiveWriter)

public:
    enum Compression { Stored, Deflated };

    void add(const QString &name, const QByteArray &data, Compression compression);
    // The archive's bytes; false, with errorString(), where libzip failed.
    bool finish(QByteArray *archive);

    QString errorString() const { return error; }

private:
    struct Entry
    {
        QString name;
        QByteArray data;
        Compression compression;
    };
    QList<Entry> entries;
    QString error;
};

#endif // ZIPARCHIVEWRITER_H
