#include "io/filesavetarget.h"

#include "io/staletemporaryfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

FileSaveTarget::FileSaveTarget(const QString &fileName) : fileName(fileName) { }

QString FileSaveTarget::reasonFor(const QSaveFile &file) const
{
    const QFileInfo info(fileName);
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists())
        return tr("The folder %1 does not exist.").arg(QDir::toNativeSeparators(folder.filePath()));
    if (!folder.isDir())
        return tr("%1 is not a folder.").arg(QDir::toNativeSeparators(folder.filePath()));
    if (info.isDir())
        return tr("It is a folder.");
    if (!folder.isWritable())
        return tr("No permission to write in the folder %1.")
                .arg(QDir::toNativeSeparators(folder.filePath()));
    // The system's own words: "No space left on device", "Permission denied"...
    return tr("Could not write the file: %1.").arg(file.errorString());
}

bool FileSaveTarget::open(QSaveFile &file)
{
    if (fileName.isEmpty()) {
        error = tr("No file name given.");
        return false;
    }
    // Replacing a named pipe or a device would do harm; a link is followed.
    struct stat existing = {};
    const bool exists = stat(QFile::encodeName(fileName).constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        error = tr("It is a folder.");
        return false;
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        error = tr("It is not a regular file; Nibora saves only over regular files.");
        return false;
    }

    // What is replaced: the file itself, or a link's target, which saving
    // through the link writes. The bytes go to a staging file of Nibora's own
    // beside it, renamed over it once complete, so that what a save killed
    // before its end leaves behind has a name no other file has, and the
    // next save into the folder can remove it without touching anything else.
    const QFileInfo written(exists ? QFileInfo(fileName).canonicalFilePath()
                                   : QFileInfo(fileName).absoluteFilePath());
    StaleTemporaryFiles::remove(written.absolutePath());
    finalPath = written.absoluteFilePath();
    stagingPath = QDir(written.absolutePath())
                          .filePath(StaleTemporaryFiles::stagingName(written.fileName()));

    file.setFileName(stagingPath);
    if (!file.open(QIODevice::WriteOnly)) {
        error = reasonFor(file);
        return false;
    }
    if (exists) {
        // The new file takes the old one's place with its group (its owner
        // too when saving as root) and its mode; the mode last, as a change
        // of owner clears the set-id bits. Where the file system keeps no
        // permissions these fail, and the save goes on.
        if (existing.st_uid != geteuid() || existing.st_gid != getegid())
            (void)!fchown(file.handle(), geteuid() == 0 ? existing.st_uid : uid_t(-1),
                          existing.st_gid);
        (void)!fchmod(file.handle(), existing.st_mode & 07777);
    }
    return true;
}

bool FileSaveTarget::commit(QSaveFile &file)
{
    if (file.error() != QFileDevice::NoError) {
        error = reasonFor(file);
        file.cancelWriting();
        file.commit(); // removes the temporary file
        return false;
    }
    if (!file.commit()) {
        error = reasonFor(file);
        return false;
    }
    if (::rename(QFile::encodeName(stagingPath).constData(),
                 QFile::encodeName(finalPath).constData())
        != 0) {
        const int cause = errno;
        QFile::remove(stagingPath);
        error = tr("Could not write the file: %1.").arg(QString::fromLocal8Bit(strerror(cause)));
        return false;
    }
    return true;
}

bool FileSaveTarget::write(const QByteArray &bytes)
{
    QSaveFile file;
    if (!open(file))
        return false;
    file.write(bytes);
    return commit(file);
}
