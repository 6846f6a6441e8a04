#include "io/imagesourcefile.h"

#include "io/imagefilestructure.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ImageSourceFile::ImageSourceFile(const QString &name) : QFile(name) { }

void ImageSourceFile::shareProgress(const QAtomicInt *stop, QAtomicInt *progress)
{
    stopFlag = stop;
    progressPermille = progress;
}

bool ImageSourceFile::openForDecoding(QString *error)
{
    // Without blocking: a named pipe put in the file's place would otherwise
    // block the open until something writes into it.
    const int fd = ::open(QFile::encodeName(fileName()).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        switch (code) {
        case ENOENT:
            *error = tr("The file does not exist.");
            break;
        case EACCES:
            *error = tr("You are not allowed to read the file.");
            break;
        case ENAMETOOLONG:
            *error = tr("The file's name is too long.");
            break;
        default:
            *error = QString::fromLocal8Bit(strerror(code));
            break;
        }
        return false;
    }
    // Checked on the descriptor itself: what was opened is what is read. A
    // device such as /dev/zero never ends.
    struct stat status = {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        *error = tr("It is not a regular file.");
        return false;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = errorString();
        return false;
    }
    return true;
}

bool ImageSourceFile::ranOutOfData(const QByteArray &format)
{
    // Qt's GIF decoder reads the file to its end whatever it holds and takes
    // whatever frame data it got; the file's blocks show whether the first
    // frame is complete.
    if (format == "gif")
        return !ImageFileStructure::gifFirstFrameComplete(handle());
    // A decoder that asks for bytes once the file is used up wanted more than
    // there is. The BMP decoder reads each row at its exact size and stops
    // quietly at the first that comes back short, without a further read; the
    // others read in blocks of their own size, where a short last block is
    // normal, and are caught by the read at the end.
    return readAtEnd || (format == "bmp" && readCutShort);
}

qint64 ImageSourceFile::readData(char *data, qint64 maxSize)
{
    if (readingStopped())
        return -1;
    const qint64 total = size();
    if (maxSize > 0 && pos() >= total)
        readAtEnd = true;
    const qint64 got = QFile::readData(data, maxSize);
    if (got < maxSize)
        readCutShort = true;
    if (progressPermille && total > 0)
        progressPermille->storeRelaxed(int(
                qBound(qint64(0), (pos() + qMax<qint64>(got, 0)) * 1000 / total, qint64(1000))));
    return got;
}
