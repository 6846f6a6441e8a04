#include "io/filesavetarget.h"

#include "io/savecontrol.h"
#include "io/staletemporaryfiles.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<FileSaveTarget::WriteCall> writeCall{&::write};

// Written in pieces, so that a stop is seen and the progress moves.
constexpr qint64 ChunkBytes = 1 << 20;

QString systemReason(int cause)
{
    return QString::fromLocal8Bit(strerror(cause));
}

QString userName(uid_t uid)
{
    struct passwd entry = {};
    struct passwd *found = nullptr;
    char buffer[1024];
    if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

// Removes what QSaveFile wrote so far.
void discard(QSaveFile &file)
{
    file.cancelWriting();
    file.commit();
}

} // namespace

void FileSaveTarget::setWriteCall(WriteCall call)
{
    writeCall.store(call ? call : &::write);
}

FileSaveTarget::FileSaveTarget(const QString &fileName, SaveControl *control)
    : fileName(fileName), control(control)
{ }

bool FileSaveTarget::isWriteProtected(const QString &fileName)
{
    struct stat existing = {};
    return stat(QFile::encodeName(fileName).constData(), &existing) == 0
            && S_ISREG(existing.st_mode) && existing.st_uid == geteuid()
            && (existing.st_mode & S_IWUSR) == 0;
}

QString FileSaveTarget::openFailure(const QString &systemReason) const
{
    const QFileInfo info(fileName);
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists())
        return tr("The folder %1 does not exist.").arg(QDir::toNativeSeparators(folder.filePath()));
    if (!folder.isDir())
        return tr("%1 is not a folder.").arg(QDir::toNativeSeparators(folder.filePath()));
    if (!folder.isWritable())
        return tr("No permission to write in the folder %1.")
                .arg(QDir::toNativeSeparators(folder.filePath()));
    // The system's own words: "No space left on device", "Permission denied"...
    return tr("Could not write the file: %1.").arg(systemReason);
}

// Checked by owner and mode, not by trying: the superuser may write any
// file, but its saves too leave other users' files and write-protected ones
// alone.
bool FileSaveTarget::mayReplace(const QString &path)
{
    struct stat existing = {};
    if (stat(QFile::encodeName(path).constData(), &existing) != 0)
        return true;
    if (existing.st_uid != geteuid()) {
        error = tr("The file belongs to another user (%1); Nibora does not replace other "
                   "users' files. Save it under another name.")
                        .arg(userName(existing.st_uid));
        return false;
    }
    if ((existing.st_mode & S_IWUSR) == 0 && !(control && control->replacesWriteProtected())) {
        error = tr("The file is write-protected (it has no write permission for its owner).");
        return false;
    }
    return true;
}

bool FileSaveTarget::write(const QByteArray &bytes)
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
    if (exists && !mayReplace(fileName))
        return false;

    // What is replaced: the file itself, or a link's target, which saving
    // through the link writes. The bytes go to a staging file of Nibora's own
    // beside it, renamed over it once complete, so that what a save killed
    // before its end leaves behind has a name no other file has, and the
    // next save into the folder can remove it without touching anything else.
    const QFileInfo written(exists ? QFileInfo(fileName).canonicalFilePath()
                                   : QFileInfo(fileName).absoluteFilePath());
    StaleTemporaryFiles::remove(written.absolutePath());
    const QString finalPath = written.absoluteFilePath();
    const QString stagingPath
            = QDir(written.absolutePath())
                      .filePath(StaleTemporaryFiles::stagingName(written.fileName()));

    QSaveFile file(stagingPath);
    if (!file.open(QIODevice::WriteOnly)) {
        error = openFailure(file.errorString());
        return false;
    }
    if (exists) {
        // The new file takes the old one's place with its group and its
        // mode; the mode last, as a change of group clears the set-id bits.
        // Where the file system keeps no permissions these fail, and the
        // save goes on.
        if (existing.st_gid != getegid())
            (void)!fchown(file.handle(), uid_t(-1), existing.st_gid);
        (void)!fchmod(file.handle(), existing.st_mode & 07777);
    }

    // Straight to the descriptor, every result checked: a write that ends
    // short is followed by one for the rest, which a full disk answers with
    // its error.
    if (control)
        control->planWriting(bytes.size());
    const WriteCall call = writeCall.load();
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t count = call(file.handle(), data, size_t(qMin(left, ChunkBytes)));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            error = count < 0 ? openFailure(systemReason(errno))
                              : tr("Could not write the file: the system accepted no more bytes "
                                   "after %1 of %2.")
                                        .arg(bytes.size() - left)
                                        .arg(bytes.size());
            discard(file);
            return false;
        }
        data += count;
        left -= count;
        if (control && !control->wrote(count)) {
            error = SaveControl::cancelledMessage();
            discard(file);
            return false;
        }
    }
    // Some file systems (NFS, quotas) report a full disk only when the data
    // reaches it; where syncing is not supported at all, that is no failure.
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) {
        error = openFailure(systemReason(errno));
        discard(file);
        return false;
    }
    if (!file.commit()) {
        error = openFailure(file.errorString());
        return false;
    }
    if (::rename(QFile::encodeName(stagingPath).constData(),
                 QFile::encodeName(finalPath).constData())
        != 0) {
        const int cause = errno;
        QFile::remove(stagingPath);
        error = tr("Could not write the file: %1.").arg(systemReason(cause));
        return false;
    }
    return true;
}
