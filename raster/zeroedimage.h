#ifndef ZEROEDIMAGE_H
#define ZEROEDIMAGE_H

#include <QImage>
#include <QSize>

// Images on zeroed memory that the system maps lazily: a page costs nothing
// until it is first written. Zero is transparent in the premultiplied
// formats, so a transparent layer is made without touching its pixels.
class ZeroedImage
{
public:
    // An image of every pixel zero, or a null image when the memory cannot
    // be had. For an image about to be written all over (filled with a
    // colour), whole, the memory comes in large pages where the system
    // offers them: far fewer page faults.
    enum Use { Sparse, Whole };
    static QImage create(const QSize &size, QImage::Format format, Use use = Sparse);

    // An image over length bytes that mmap mapped at address, which it owns
    // from here on (as MappedPages) and unmaps when its last copy and the
    // last work on its pages are gone; a null image, the memory unmapped,
    // where the image refuses the size.
    static QImage adoptMapping(void *address, size_t length, const QSize &size, qint64 bytesPerLine,
                               QImage::Format format);
};

#endif // ZEROEDIMAGE_H
