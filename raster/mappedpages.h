#ifndef MAPPEDPAGES_H
#define MAPPEDPAGES_H

#include <QImage>
#include <QSize>

#include <atomic>
#include <cstddef>
#include <memory>

// A range of memory that mmap mapped, unmapped when its last holder lets go.
// The image made on it holds it, and so may work on its pages in the
// background, which then keeps the range mapped without holding a copy of
// the image (a copy would make the image's next write copy every pixel).
class MappedPages
{
public:
    MappedPages(void *address, size_t length) : start(address), bytes(length) { }
    ~MappedPages();
    MappedPages(const MappedPages &) = delete;
    MappedPages &operator=(const MappedPages &) = delete;

    void *address() const { return start; }
    size_t length() const { return bytes; }
    // Whether the image on these pages is gone: work on them is of no more use.
    bool imageGone() const { return gone.load(std::memory_order_relaxed); }
    // True the first time only: for work to be done once per range.
    bool claim() { return !claimed.exchange(true); }
    // Whether that work was claimed: for tests that wait for it to begin.
    bool isClaimed() const { return claimed.load(); }

    // An image over the pages, which holds them from here on; a null image,
    // the pages let go, where the image refuses the size.
    static QImage wrap(std::shared_ptr<MappedPages> pages, const QSize &size, qint64 bytesPerLine,
                       QImage::Format format);
    // The pages under an image wrap() made, while it has not been detached
    // from them; null for any other image.
    static std::shared_ptr<MappedPages> of(const QImage &image);

private:
    struct Holder;
    static void release(void *info);

    void *const start;
    const size_t bytes;
    std::atomic<bool> gone{false};
    std::atomic<bool> claimed{false};
};

#endif // MAPPEDPAGES_H
