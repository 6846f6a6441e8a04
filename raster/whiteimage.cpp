#include "raster/whiteimage.h"

#include "raster/zeroedimage.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The white block every white image maps, over and over. Larger means fewer
// mappings per image and more memory held for the process's life.
constexpr size_t BlockBytes = size_t(512) << 10;

// A memory file of BlockBytes of 0xff, made once and kept open; -1 where
// the system offers none.
int whiteBlock()
{
    static const int block = [] {
        const int fd = memfd_create("nibora-white", MFD_CLOEXEC);
        if (fd < 0)
            return -1;
        void *bytes = MAP_FAILED;
        if (ftruncate(fd, off_t(BlockBytes)) == 0)
            bytes = mmap(nullptr, BlockBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (bytes == MAP_FAILED) {
            close(fd);
            return -1;
        }
        std::memset(bytes, 0xff, BlockBytes);
        munmap(bytes, BlockBytes);
        return fd;
    }();
    return block;
}

bool whiteInEveryByte(QImage::Format format)
{
    return format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_ARGB32
            || format == QImage::Format_RGB32;
}

QImage filled(const QSize &size, QImage::Format format)
{
    QImage image = ZeroedImage::create(size, format, ZeroedImage::Whole);
    if (!image.isNull())
        image.fill(Qt::white);
    return image;
}

} // namespace

// The image's range is reserved first, then the block mapped privately over
// it piece by piece: reading a page shows the block's, writing one copies it.
QImage WhiteImage::create(const QSize &size, QImage::Format format)
{
    const int block = whiteInEveryByte(format) ? whiteBlock() : -1;
    if (block < 0 || size.isEmpty())
        return filled(size, format);
    const qint64 bytesPerLine = qint64(size.width()) * 4;
    if (bytesPerLine > std::numeric_limits<qint64>::max() / size.height())
        return {};
    const size_t length = size_t(bytesPerLine * size.height());
    void *address
            = mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (address == MAP_FAILED)
        return {};
    for (size_t offset = 0; offset < length; offset += BlockBytes) {
        const size_t piece = std::min(BlockBytes, length - offset);
        if (mmap(static_cast<char *>(address) + offset, piece, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_FIXED, block, 0)
            == MAP_FAILED) {
            munmap(address, length);
            return filled(size, format);
        }
    }
    return ZeroedImage::adoptMapping(address, length, size, bytesPerLine, format);
}
