#include "raster/zeroedimage.h"

#include "raster/mappedpages.h"

#include <sys/mman.h>

#include <limits>

// An anonymous private mapping is zero-filled by the kernel page by page on
// first touch; reading an untouched page maps the shared zero page.
QImage ZeroedImage::create(const QSize &size, QImage::Format format, Use use)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (size.isEmpty() || depth <= 0)
        return {};
    const qint64 bytesPerLine = (qint64(size.width()) * depth + 31) / 32 * 4;
    if (bytesPerLine > std::numeric_limits<qint64>::max() / size.height())
        return {};
    const qint64 length = bytesPerLine * size.height();
    void *address = mmap(nullptr, size_t(length), PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED)
        return {};
    if (use == Whole)
        madvise(address, size_t(length), MADV_HUGEPAGE); // a hint: no harm where refused
    return adoptMapping(address, size_t(length), size, bytesPerLine, format);
}

QImage ZeroedImage::adoptMapping(void *address, size_t length, const QSize &size,
                                 qint64 bytesPerLine, QImage::Format format)
{
    return MappedPages::wrap(std::make_shared<MappedPages>(address, length), size, bytesPerLine,
                             format);
}
