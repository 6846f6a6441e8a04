#ifndef WHITEIMAGE_H
#define WHITEIMAGE_H

#include <QImage>
#include <QSize>

// Opaque white images that cost neither memory nor time until painted: their
// pages map one white block of memory copy-on-write, so only a page that is
// written gets a copy of its own, as a page of zeroed memory does for a
// transparent layer. White is 0xff in every byte of the 32-bit formats, so
// the block fits any place in a row.
class WhiteImage
{
public:
    // A white image, or a null one when the memory cannot be had. Outside
    // the 32-bit RGB formats, or where the white block cannot be made, the
    // image is made on zeroed memory and filled.
    static QImage create(const QSize &size, QImage::Format format);
};

#endif // WHITEIMAGE_H
