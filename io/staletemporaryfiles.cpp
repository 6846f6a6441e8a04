#include "io/staletemporaryfiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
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

QString StaleTemporaryFiles::stagingName(const QString &targetName)
{
    // Short whatever the target's length, and the same for the same target.
    const QByteArray digest
            = QCryptographicHash::hash(targetName.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral(".nibora-save-") + QString::fromLatin1(digest.left(16));
}

void StaleTemporaryFiles::remove(const QString &folder)
{
    static const QRegularExpression pattern(
            QStringLiteral("^\\.nibora-save-[0-9a-f]{16}(\\.[A-Za-z0-9]{6})?$"));
    QList<Candidate> candidates;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!pattern.match(name).hasMatch())
            continue;
        const QString path = QDir(folder).filePath(name);
        struct stat status = {};
        if (lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode)
            || status.st_uid != geteuid() || status.st_nlink != 1)
            continue;
        candidates.append({path, status.st_dev, status.st_ino});
    }
    for (const Candidate &candidate : std::as_const(candidates)) {
        if (!heldOpen(candidate))
            QFile::remove(candidate.path);
    }
}
