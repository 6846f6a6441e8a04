#include "raster/mappedpages.h"

#include <sys/mman.h>

#include <map>
#include <mutex>

namespace {

// The ranges wrapped images live on, by address, while those images live.
struct Registry
{
    std::mutex mutex;
    std::map<const void *, std::weak_ptr<MappedPages>> ranges;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

struct MappedPages::Holder
{
    std::shared_ptr<MappedPages> pages;
};

// The image's cleanup: its hold on the pages ends.
void MappedPages::release(void *info)
{
    auto *holder = static_cast<Holder *>(info);
    {
        Registry &known = registry();
        const std::lock_guard<std::mutex> lock(known.mutex);
        known.ranges.erase(holder->pages->address());
    }
    holder->pages->gone.store(true, std::memory_order_relaxed);
    delete holder;
}

MappedPages::~MappedPages()
{
    munmap(start, bytes);
}

QImage MappedPages::wrap(std::shared_ptr<MappedPages> pages, const QSize &size, qint64 bytesPerLine,
                         QImage::Format format)
{
    auto *holder = new Holder{pages}; // owned by the image from here on
    QImage image(static_cast<uchar *>(pages->address()), size.width(), size.height(), bytesPerLine,
                 format, release, holder);
    if (image.isNull()) { // the image refused the size and does not call the cleanup
        delete holder;
        return image;
    }
    Registry &known = registry();
    const std::lock_guard<std::mutex> lock(known.mutex);
    known.ranges[pages->address()] = pages;
    return image;
}

std::shared_ptr<MappedPages> MappedPages::of(const QImage &image)
{
    if (image.isNull())
        return nullptr;
    Registry &known = registry();
    const std::lock_guard<std::mutex> lock(known.mutex);
    const auto found = known.ranges.find(image.constBits());
    return found == known.ranges.end() ? nullptr : found->second.lock();
}
