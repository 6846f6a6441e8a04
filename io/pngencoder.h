#ifndef PNGENCODER_H
#define PNGENCODER_H

#include <QByteArray>
#include <QImage>

class SaveControl;

// Encodes an image as an 8-bit RGBA PNG with libpng, choosing the row filter
// and the zlib level itself (QImageWriter exposes neither): for painted
// layers, mostly transparent, one filter for every row and a low level give
// files no larger than libpng's defaults in a fraction of the time. Rows of
// nothing but transparent pixels are not converted. Safe to call from any
// thread.
class PngEncoder
{
public:
    struct Settings
    {
        int filter;    // PNG_FILTER_NONE, PNG_FILTER_SUB ... or PNG_ALL_FILTERS
        int zlibLevel; // 0 to 9
        int strategy;  // Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE ...
    };
    static Settings defaults();

    // False when libpng failed (out of memory) or control asked to stop; png
    // is then empty. control, where given, counts each row encoded.
    static bool encode(const QImage &image, QByteArray *png);
    static bool encode(const QImage &image, QByteArray *png, const Settings &settings,
                       SaveControl *control = nullptr);
};

#endif // PNGENCODER_H
