#ifndef PAGEPOPULATOR_H
#define PAGEPOPULATOR_H

class QImage;

// Makes the pages of a lazily mapped image (ZeroedImage, WhiteImage) ready to
// be written, on a thread of its own: the first stroke over a page then finds
// it in place instead of waiting for the kernel to give it one (a zeroed
// page, or a copy of the white block). The pixels never change: the pages are
// only mapped, as a write would map them, and the image's own writes may go
// on meanwhile. The work holds the pages mapped, not the image, and stops
// early once the image is gone.
class PagePopulator
{
public:
    // Starts populating the image's pages, once per mapping, when it lies on
    // pages that MappedPages holds; returns at once. Other images are left
    // alone.
    static void populate(const QImage &image);
    // Returns when every population started has ended: for tests and
    // benchmarks that need the pages in place.
    static void waitForIdle();
};

#endif // PAGEPOPULATOR_H
