#include "canvas/frameblit.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Formats that hold an opaque pixel as 0xffRRGGBB.
bool opaqueAsArgb(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

void copyRow(quint32 *to, const quint32 *from, int count, bool streaming)
{
#if defined(__SSE2__)
    if (streaming) {
        int i = 0;
        for (; i < count && (quintptr(to + i) & 63) != 0; ++i)
            to[i] = from[i];
        for (; i + 16 <= count; i += 16) {
            const auto *in = reinterpret_cast<const __m128i *>(from + i);
            auto *out = reinterpret_cast<__m128i *>(to + i);
            const __m128i a = _mm_loadu_si128(in), b = _mm_loadu_si128(in + 1),
                          c = _mm_loadu_si128(in + 2), d = _mm_loadu_si128(in + 3);
            _mm_stream_si128(out, a);
            _mm_stream_si128(out + 1, b);
            _mm_stream_si128(out + 2, c);
            _mm_stream_si128(out + 3, d);
        }
        for (; i < count; ++i)
            to[i] = from[i];
        return;
    }
#else
    Q_UNUSED(streaming);
#endif
    std::memcpy(to, from, size_t(count) * 4);
}

void fillRow(quint32 *to, quint32 colour, int count, bool streaming)
{
#if defined(__SSE2__)
    if (streaming) {
        int i = 0;
        for (; i < count && (quintptr(to + i) & 63) != 0; ++i)
            to[i] = colour;
        const __m128i four = _mm_set1_epi32(int(colour));
        for (; i + 16 <= count; i += 16) {
            auto *out = reinterpret_cast<__m128i *>(to + i);
            _mm_stream_si128(out, four);
            _mm_stream_si128(out + 1, four);
            _mm_stream_si128(out + 2, four);
            _mm_stream_si128(out + 3, four);
        }
        for (; i < count; ++i)
            to[i] = colour;
        return;
    }
    // Through the cache, still sixteen bytes a store: the compiler leaves
    // std::fill_n a loop of single pixels.
    int i = 0;
    const __m128i four = _mm_set1_epi32(int(colour));
    for (; i + 16 <= count; i += 16) {
        auto *out = reinterpret_cast<__m128i *>(to + i);
        _mm_storeu_si128(out, four);
        _mm_storeu_si128(out + 1, four);
        _mm_storeu_si128(out + 2, four);
        _mm_storeu_si128(out + 3, four);
    }
    std::fill_n(to + i, count - i, colour);
#else
    Q_UNUSED(streaming);
    std::fill_n(to, count, colour);
#endif
}

// Copies the opaque pixels of from onto to, leaving to under the others.
void overlayRow(quint32 *to, const quint32 *from, int count)
{
    int i = 0;
#if defined(__SSE2__)
    // Opaque: at least 0xff000000 unsigned, more than 0x7effffff signed once
    // the top bit is flipped.
    const __m128i flip = _mm_set1_epi32(int(0x80000000u));
    const __m128i translucent = _mm_set1_epi32(int(0xfeffffffu ^ 0x80000000u));
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(to + i));
        const __m128i opaque = _mm_cmpgt_epi32(_mm_xor_si128(s, flip), translucent);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i),
                         _mm_or_si128(_mm_and_si128(opaque, s), _mm_andnot_si128(opaque, d)));
    }
#endif
    for (; i < count; ++i) {
        if (from[i] >= 0xff000000u)
            to[i] = from[i];
    }
}

template<int Zoom>
void expandRunsOf(quint32 *out, const quint32 *from, int runs)
{
    for (int i = 0; i < runs; ++i)
        for (int k = 0; k < Zoom; ++k)
            out[i * Zoom + k] = from[i];
}

// Each of runs pixels from onto zoom pixels of out.
void expandRuns(quint32 *out, const quint32 *from, int runs, int zoom)
{
    switch (zoom) {
    case 2:
        return expandRunsOf<2>(out, from, runs);
    case 4:
        return expandRunsOf<4>(out, from, runs);
    case 8:
        return expandRunsOf<8>(out, from, runs);
    default:
        for (int i = 0; i < runs; ++i)
            std::fill_n(out + qsizetype(i) * zoom, zoom, from[i]);
    }
}

bool streams(const QRect &part)
{
    return qsizetype(part.width()) * part.height() * 4 >= FrameBlit::StreamingBytes;
}

// Whether frame is one not written here before, most often a backing store
// just made, whose pages the kernel hands over on their first write, each
// cleared and so left in the cache: streaming stores would write them to
// memory a second time (the first fill of a new 4K frame took a third longer
// than through the cache).
bool firstWriteTo(const QImage &frame)
{
    // Qt's key holds the image data's serial number in its upper half and
    // counts detaches, which every bits() makes, in the lower.
    thread_local quint64 lastFrame = 0;
    const quint64 data = quint64(frame.cacheKey()) >> 32;
    if (data == lastFrame)
        return false;
    lastFrame = data;
    return true;
}

// A new frame's pages are handed over by the kernel one at a time as they are
// first written, each cleared first: about a microsecond a page, 10 ms for a
// 4K frame. Written by a few threads at once, the first frame of a large
// window is there sooner (4K: 10 ms on one thread, 6 ms on four).
constexpr qsizetype BandedBytes = qsizetype(4) << 20;
constexpr int MaxBands = 4;

// Paints area as horizontal bands of each of its rectangles, on threads of
// their own but the first, and returns once all are painted. False, having
// painted nothing, where area is too small to gain from it or there is one
// processor only.
template<typename PaintBand>
bool paintInBands(const QRegion &area, const PaintBand &paintBand)
{
    qsizetype bytes = 0;
    for (const QRect &part : area)
        bytes += qsizetype(part.width()) * part.height() * 4;
    const int bands = std::min(MaxBands, QThread::idealThreadCount());
    if (bytes < BandedBytes || bands < 2)
        return false;
    const auto paint = [&area, &paintBand, bands](int band) {
        for (const QRect &part : area) {
            const int top = part.top() + part.height() * band / bands;
            const int bottom = part.top() + part.height() * (band + 1) / bands;
            if (bottom > top)
                paintBand(QRect(part.left(), top, part.width(), bottom - top));
        }
    };
    std::vector<std::thread> helpers;
    int band = 1;
    try {
        for (; band < bands; ++band)
            helpers.emplace_back(paint, band);
    } catch (const std::system_error &) {
        // No thread to be had: this one paints the bands left.
    }
    paint(0);
    for (int left = band; left < bands; ++left)
        paint(left);
    for (std::thread &helper : helpers)
        helper.join();
    return true;
}

void endStreaming(bool streamed)
{
#if defined(__SSE2__)
    if (streamed)
        _mm_sfence(); // the streamed bytes are in memory before anyone reads the frame
#else
    Q_UNUSED(streamed);
#endif
}

// Writes the frame under target part by part: paintPart(part, row, offset,
// streaming) for each rectangle of the frame's pixels that target covers
// within the clip, row(y) giving the frame's row y and offset the shift from
// the writer's coordinates to the frame's.
template<typename PaintPart>
void paintParts(const FrameBlit::Frame &frame, const QRect &target, PaintPart paintPart)
{
    uchar *const bits = frame.image->bits();
    const qsizetype stride = frame.image->bytesPerLine();
    const auto row
            = [bits, stride](int y) { return reinterpret_cast<quint32 *>(bits + y * stride); };
    // A repaint's clip is mostly one rectangle: no region to build then.
    const QRect bounded = target.translated(frame.offset) & frame.image->rect();
    const bool oneRect = frame.clip.rectCount() <= 1;
    const QRect single = frame.clip.isEmpty() ? bounded : bounded & frame.clip.boundingRect();
    const QRegion area = oneRect ? QRegion() : QRegion(bounded) & frame.clip;
    const bool fresh = firstWriteTo(*frame.image);
    if (fresh && paintInBands(oneRect ? QRegion(single) : area, [&](const QRect &band) {
            paintPart(band, row, frame.offset, false);
        }))
        return;
    bool streamed = false;
    const auto paint = [&](const QRect &part) {
        const bool streaming = !fresh && streams(part);
        streamed = streamed || streaming;
        paintPart(part, row, frame.offset, streaming);
    };
    if (!oneRect) {
        for (const QRect &part : area)
            paint(part);
    } else if (!single.isEmpty()) {
        paint(single);
    }
    endStreaming(streamed);
}

} // namespace

bool FrameBlit::frameOf(QPainter &painter, Frame *frame)
{
    QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || painter.hasClipping()
        || painter.opacity() != 1.0
        || (painter.compositionMode() != QPainter::CompositionMode_SourceOver
            && painter.compositionMode() != QPainter::CompositionMode_Source))
        return false;
    QPaintDevice *device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return false;
    auto *image = static_cast<QImage *>(device);
    const QTransform transform = painter.deviceTransform();
    if (!opaqueAsArgb(image->format()) || !image->isDetached()
        || transform.type() > QTransform::TxTranslate
        || transform.dx() != std::trunc(transform.dx())
        || transform.dy() != std::trunc(transform.dy()))
        return false;
    *frame = Frame{image, QPoint(int(transform.dx()), int(transform.dy())), engine->systemClip()};
    return true;
}

bool FrameBlit::frameOf(QPaintDevice *device, const QPoint &redirection, Frame *frame)
{
    if (!device || device->devType() != QInternal::Image)
        return false;
    auto *image = static_cast<QImage *>(device);
    if (!opaqueAsArgb(image->format()) || !image->isDetached() || image->devicePixelRatio() != 1)
        return false;
    QPaintEngine *engine = image->paintEngine();
    if (!engine || engine->isActive())
        return false;
    *frame = Frame{image, -redirection, engine->systemClip()};
    return true;
}

bool FrameBlit::copy(QPainter &painter, const QRect &target, const QImage &source,
                     const QPoint &sourceTopLeft)
{
    Frame frame;
    return frameOf(painter, &frame) && copy(frame, target, source, sourceTopLeft);
}

bool FrameBlit::magnify(QPainter &painter, const QRect &target, const QImage &source,
                        const QPoint &sourceTopLeft, int zoom)
{
    Frame frame;
    return frameOf(painter, &frame) && magnify(frame, target, source, sourceTopLeft, zoom);
}

bool FrameBlit::fill(QPainter &painter, const QRect &target, QRgb colour)
{
    Frame frame;
    return frameOf(painter, &frame) && fill(frame, target, colour);
}

bool FrameBlit::stamp(QPainter &painter, const QPoint &topLeft, const QImage &sprite)
{
    Frame frame;
    return frameOf(painter, &frame) && stamp(frame, topLeft, sprite);
}

bool FrameBlit::copy(const Frame &frame, const QRect &target, const QImage &source,
                     const QPoint &sourceTopLeft)
{
    if (source.format() != QImage::Format_RGB32
        || !source.rect().contains(QRect(sourceTopLeft, target.size())))
        return false;
    paintParts(frame, target,
               [&](const QRect &part, const auto &row, const QPoint &offset, bool streaming) {
                   const QPoint shift = sourceTopLeft - target.topLeft() - offset;
                   for (int y = part.top(); y <= part.bottom(); ++y) {
                       auto *to = row(y) + part.left();
                       const auto *from = reinterpret_cast<const quint32 *>(
                                                  source.constScanLine(y + shift.y()))
                               + part.left() + shift.x();
                       copyRow(to, from, part.width(), streaming);
                   }
               });
    return true;
}

// Each frame row of a part is made from one source row: the first of the
// zoom rows that show it is built pixel by pixel through the cache, the
// others copied from it.
bool FrameBlit::magnify(const Frame &frame, const QRect &target, const QImage &source,
                        const QPoint &sourceTopLeft, int zoom)
{
    if (zoom < 1 || target.width() % zoom != 0 || target.height() % zoom != 0
        || source.format() != QImage::Format_RGB32
        || !source.rect().contains(QRect(sourceTopLeft, target.size() / zoom)))
        return false;
    paintParts(frame, target,
               [&](const QRect &part, const auto &row, const QPoint &offset, bool streaming) {
                   const QPoint origin = target.topLeft() + offset; // of target in the frame
                   const quint32 *built = nullptr;
                   int builtFrom = -1;
                   for (int y = part.top(); y <= part.bottom(); ++y) {
                       auto *to = row(y) + part.left();
                       const int sourceY = sourceTopLeft.y() + (y - origin.y()) / zoom;
                       if (sourceY == builtFrom) {
                           copyRow(to, built, part.width(), streaming);
                           continue;
                       }
                       // Runs of zoom pixels, the first and the last cut by the part.
                       const auto *from
                               = reinterpret_cast<const quint32 *>(source.constScanLine(sourceY));
                       const int into = part.left() - origin.x();
                       const quint32 *pixel = from + sourceTopLeft.x() + into / zoom;
                       quint32 *out = to, *const end = to + part.width();
                       const int head = int(std::min<qsizetype>(zoom - into % zoom, end - out));
                       out = std::fill_n(out, head, *pixel++);
                       const int runs = int((end - out) / zoom);
                       expandRuns(out, pixel, runs, zoom);
                       out += qsizetype(runs) * zoom;
                       pixel += runs;
                       if (out < end)
                           std::fill_n(out, end - out, *pixel);
                       built = to;
                       builtFrom = sourceY;
                   }
               });
    return true;
}

bool FrameBlit::fill(const Frame &frame, const QRect &target, QRgb colour)
{
    if (qAlpha(colour) != 255)
        return false;
    paintParts(frame, target,
               [&](const QRect &part, const auto &row, const QPoint &, bool streaming) {
                   for (int y = part.top(); y <= part.bottom(); ++y)
                       fillRow(row(y) + part.left(), colour, part.width(), streaming);
               });
    return true;
}

bool FrameBlit::stamp(const Frame &frame, const QPoint &topLeft, const QImage &sprite)
{
    if (sprite.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    const QRect target(topLeft, sprite.size());
    const uchar *const pixels = sprite.constBits();
    const qsizetype stride = sprite.bytesPerLine();
    paintParts(frame, target, [&](const QRect &part, const auto &row, const QPoint &offset, bool) {
        const QPoint shift = -target.topLeft() - offset;
        for (int y = part.top(); y <= part.bottom(); ++y) {
            const auto *from = reinterpret_cast<const quint32 *>(pixels + (y + shift.y()) * stride)
                    + part.left() + shift.x();
            overlayRow(row(y) + part.left(), from, part.width());
        }
    });
    return true;
}
