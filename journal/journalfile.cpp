#include "journal/journalfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int number)
{
    return QString::fromLocal8Bit(strerror(number));
}

} // namespace

JournalFile::~JournalFile()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

// Opened without following a link and without waiting for a FIFO's writer;
// the type is checked on what was opened, so nothing can be swapped in
// between the check and the reading.
bool JournalFile::open()
{
    const QByteArray path = QFile::encodeName(fileName);
    descriptor = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        error = errno == ELOOP ? tr("it is a symbolic link, not a file") : systemError(errno);
        return false;
    }
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0) {
        error = systemError(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        error = tr("it is not a regular file");
        return false;
    }
    bytes = qint64(status.st_size);
    return true;
}

qint64 JournalFile::read(qint64 offset, char *to, qint64 count)
{
    if (offset < 0 || count < 0)
        return -1;
    count = qMax<qint64>(0, qMin(count, bytes - offset));
    qint64 done = 0;
    while (done < count) {
        const ssize_t got
                = ::pread(descriptor, to + done, size_t(count - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = systemError(errno);
            return -1;
        }
        if (got == 0) // shortened since it was opened
            break;
        done += got;
    }
    return done;
}
