#include "io/staletemporaryfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QList>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Candidate
{
    QString path;
    dev_t device;
    ino_t inode;
};

// The canonical name of a format as the reader detects it.
QByteArray formatFamily(QByteArray format)
{
    format = format.toLower();
    if (format == "jpg")
        return "jpeg";
    if (format == "tif")
        return "tiff";
    return format;
}

// True when some process has the file open: one of the descriptors under
// /proc leads to it. Processes this user may not look into are not seen; a
// file of this user's is held, if at all, by this user's programs.
bool heldOpen(const Candidate &candidate)
{
    QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (processes.hasNext()) {
        const QString process = processes.next();
        bool numeric = false;
        processes.fileName().toInt(&numeric);
        if (!numeric)
            continue;
        QDirIterator descriptors(process + QStringLiteral("/fd"), QDir::AllEntries | QDir::System);
        while (descriptors.hasNext()) {
            struct stat status = {};
            if (stat(QFile::encodeName(descriptors.next()).constData(), &status) == 0
                && status.st_dev == candidate.device && status.st_ino == candidate.inode)
                return true;
        }
    }
    return false;
}

} // namespace

void StaleTemporaryFiles::remove(const QString &folder)
{
    static const QRegularExpression pattern(
            QStringLiteral("^.+\\.([A-Za-z0-9]+)\\.[A-Za-z0-9]{6}$"));
    const QList<QByteArray> written = QImageWriter::supportedImageFormats();
    QList<Candidate> candidates;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        const QByteArray suffix = match.captured(1).toLower().toLatin1();
        if (!written.contains(suffix))
            continue;
        const QString path = QDir(folder).filePath(name);
        struct stat status = {};
        if (lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode)
            || status.st_uid != geteuid() || status.st_nlink != 1)
            continue;
        if (status.st_size > 0
            && formatFamily(QImageReader::imageFormat(path)) != formatFamily(suffix))
            continue;
        candidates.append({path, status.st_dev, status.st_ino});
    }
    for (const Candidate &candidate : std::as_const(candidates)) {
        if (!heldOpen(candidate))
            QFile::remove(candidate.path);
    }
}
