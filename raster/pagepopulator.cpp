#include "raster/pagepopulator.h"

#include "raster/mappedpages.h"

#include <QImage>
#include <QThreadPool>

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// Populated a piece at a time, so that the work stops soon after the image
// goes, and so that each call holds the process's memory map (which the
// image's thread takes to map memory of its own) only briefly.
constexpr size_t PieceBytes = size_t(256) << 10;
constexpr std::chrono::microseconds PiecePause(20);

// One thread: the pages of one image after another. Its tasks may outlive
// every image, so it lives as long as the process; at exit it waits for
// them, which stop soon as their images are gone by then.
QThreadPool &pool()
{
    static QThreadPool instance;
    static const bool once = [] {
        instance.setMaxThreadCount(1);
        return true;
    }();
    Q_UNUSED(once);
    return instance;
}

void populatePages(const std::shared_ptr<MappedPages> &pages)
{
#ifdef MADV_POPULATE_WRITE
    auto *const start = static_cast<char *>(pages->address());
    for (size_t offset = 0; offset < pages->length() && !pages->imageGone(); offset += PieceBytes) {
        // Where the system does not know the advice, nothing is lost.
        if (madvise(start + offset, std::min(PieceBytes, pages->length() - offset),
                    MADV_POPULATE_WRITE)
            != 0)
            return;
        // A piece holds the memory map for reading. Taken again at once, it
        // keeps a thread that maps or unmaps memory meanwhile (the GUI
        // thread making an image during a stroke, the allocator growing the
        // heap) waiting until the kernel hands the map over, 4-8 ms; a pause
        // lets it in within microseconds.
        std::this_thread::sleep_for(PiecePause);
    }
#else
    Q_UNUSED(pages);
#endif
}

} // namespace

void PagePopulator::populate(const QImage &image)
{
    std::shared_ptr<MappedPages> pages = MappedPages::of(image);
    if (!pages || !pages->claim())
        return;
    pool().start([pages = std::move(pages)] { populatePages(pages); });
}

void PagePopulator::waitForIdle()
{
    pool().waitForDone();
}
