/*
 * Encodes a QImage as PNG bytes in memory. encode() brings the image to premultiplied ARGB32,
 * write() feeds it to libpng row by row, and straightRow() turns each row into the straight alpha
 * that PNG stores. libpng hands its output to appendData(), and its errors jump back into write().
 * After a failure or a stop, encode() empties the output, so no partial PNG is left.
 */
#include "io/pngencoder.h"

#include "io/savecontrol.h"

#include <png.h>
#include <zlib.h>

#include <QRgb>

#include <csetjmp>
#include <vector>

namespace {

void appendData(png_structp png, png_bytep data, png_size_t length)
{
    auto *out = static_cast<QByteArray *>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

// Given no flush function, libpng would use its own, which expects a stdio file and not a
// QByteArray.
void flushNothing(png_structp) { }

// libpng reports errors by longjmp; nothing here owns memory across it but
// what png_destroy_write_struct frees.
[[noreturn]] void raiseError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) { }

// One row of premultiplied ARGB32 as straight RGBA bytes; false when every
// pixel is fully transparent (the row is then all zero).
bool straightRow(const QRgb *from, int width, png_byte *to)
{
    // A fully transparent premultiplied pixel is 0 in all four channels, so the OR of the row is 0
    // only if the whole row is transparent. The output row is then left as it was.
    quint32 any = 0;
    for (int x = 0; x < width; ++x)
        any |= from[x];
    if (any == 0)
        return false;
    for (int x = 0; x < width; ++x) {
        const QRgb pixel = from[x];
        const int alpha = qAlpha(pixel);
        // Opaque pixels are the same in both forms and transparent ones have no colour to recover,
        // so both skip the division. At alpha 128, a stored red of 64 becomes about 128.
        const QRgb straight = alpha == 255 || alpha == 0 ? pixel : qUnpremultiply(pixel);
        to[4 * x] = png_byte(qRed(straight));
        to[4 * x + 1] = png_byte(qGreen(straight));
        to[4 * x + 2] = png_byte(qBlue(straight));
        to[4 * x + 3] = png_byte(alpha);
    }
    return true;
}

bool write(const QImage &image, QByteArray *out, const PngEncoder::Settings &settings,
           SaveControl *control)
{
    png_structp png
            = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, raiseError, ignoreWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    const int width = image.width(), height = image.height();
    // Made before the jump point: a vector's destructor must run.
    std::vector<png_byte> row(size_t(width) * 4);
    // Written in place of each transparent row, because row may still hold the pixels of an
    // earlier one.
    std::vector<png_byte> zero(size_t(width) * 4, 0);
    // Returns 0 when first called and 1 when raiseError() jumps here from a later libpng call. png
    // and info do not change in between, so they can still be freed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, appendData, flushNothing);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Filter, level and strategy have to be set before the first row is compressed.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, settings.filter);
    png_set_compression_level(png, settings.zlibLevel);
    png_set_compression_strategy(png, settings.strategy);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        png_write_row(png, straightRow(line, width, row.data()) ? row.data() : zero.data());
        if (control && !control->encoded(1)) {
            png_destroy_write_struct(&png, &info);
            return false;
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

PngEncoder::Settings PngEncoder::defaults()
{
    // The Sub filter stores each byte as its difference from the pixel to the left, so runs of one
    // colour become zeros, which Z_RLE packs quickly.
    return {PNG_FILTER_SUB, 1, Z_RLE};
}

bool PngEncoder::encode(const QImage &image, QByteArray *png)
{
    return encode(image, png, defaults());
}

bool PngEncoder::encode(const QImage &image, QByteArray *png, const Settings &settings,
                        SaveControl *control)
{
    png->clear();
    if (image.isNull())
        return false;
    const QImage premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied
            ? image
            : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (premultiplied.isNull())
        return false;
    if (!write(premultiplied, png, settings, control)) {
        png->clear();
        return false;
    }
    return true;
}
