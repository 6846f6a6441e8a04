/*
 * Decides whether the picture may take more memory. The limit is worked out at construction from
 * the machine and process limits, and each question sums the holders' counts into a snapshot that
 * is then judged alone. The -1 that imageBytes() gives for an impossible size is refused there as
 * a negative request.
 */
#include "raster/memorybudget.h"

#include <cmath>
#include <sys/resource.h>
#include <unistd.h>

MemoryBudget::MemoryBudget(QObject *parent) : QObject(parent), limitBytes(defaultLimit()) { }

qint64 MemoryBudget::defaultLimit()
{
    qint64 usable = qint64(4) << 31; // 8 GiB, halved below
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        usable = qMin(usable, qint64(pages) * pageSize);
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit = {};
        // An unlimited resource is skipped: cast to qint64, RLIM_INFINITY would become -1 and win
        // the qMin.
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            usable = qMin(usable, qint64(limit.rlim_cur));
    }
    return usable / 2;
}

qint64 MemoryBudget::bytesInUse() const
{
    qint64 total = 0;
    for (const ByteCount &count : holders)
        total += count();
    return total;
}

bool MemoryBudget::Snapshot::allows(qint64 extraBytes, QString *reason) const
{
    // Subtracting keeps a huge request from overflowing a sum; with usage already past the limit,
    // even 0 bytes are refused.
    if (extraBytes >= 0 && extraBytes <= limit - used)
        return true;
    if (reason) {
        // The request is rounded up, so 1 byte too many reads as 1 MiB, not 0.
        constexpr double MiB = 1024.0 * 1024.0;
        *reason = extraBytes < 0
                ? MemoryBudget::tr("The picture would be larger than any image Nibora can hold.")
                : MemoryBudget::tr(
                          "The picture would need %1 MiB more memory, beyond Nibora's limit of %2 "
                          "MiB for the picture (%3 MiB are in use).")
                          .arg(std::ceil(double(extraBytes) / MiB), 0, 'f', 0)
                          .arg(double(limit) / MiB, 0, 'f', 0)
                          .arg(double(used) / MiB, 0, 'f', 0);
    }
    return false;
}

qint64 MemoryBudget::imageBytes(const QSize &size, QImage::Format format)
{
    const int bitsPerPixel = QImage::toPixelFormat(format).bitsPerPixel();
    if (size.isEmpty() || bitsPerPixel <= 0)
        return -1;
    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, so 12 bytes.
    const qint64 bytesPerLine = (qint64(size.width()) * bitsPerPixel + 31) / 32 * 4;
    return bytesPerLine * size.height();
}
