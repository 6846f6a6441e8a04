#include "stroke/strokerenderer.h"

#include <QBrush>
#include <QPainter>
#include <QVarLengthArray>
#include <QtAlgorithms>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int TileSize = TileSet::TileSize;
constexpr int DabSize = 21;
// The pixels weighed in one go.
constexpr int WeighedAtOnce = 16;

// A blend of two premultiplied pixels, paint * weight + under * (255 -
// weight), each channel rounded. Each channel's sum fits in 16 bits, so two
// channels are blended at once in a 32-bit word.
inline QRgb blend(QRgb paint, QRgb under, uint weight)
{
    const uint rest = 255 - weight;
    const uint rb = (paint & 0x00ff00ffu) * weight + (under & 0x00ff00ffu) * rest + 0x00800080u;
    const uint ag = ((paint >> 8) & 0x00ff00ffu) * weight + ((under >> 8) & 0x00ff00ffu) * rest
            + 0x00800080u;
    return (((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu)
            | ((ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u);
}

// blend() of count pixels at one weight, from under into to (which may be
// the same pixels), eight channels at once in a vector register.
void blendRun(QRgb *to, const QRgb *under, int count, QRgb paint, uint weight)
{
    const uint rest = 255 - weight;
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i rests = _mm_set1_epi16(short(rest));
    // paint * weight + 128 per channel, for two pixels.
    const __m128i paints
            = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(_mm_set1_epi32(int(paint)), zero),
                                            _mm_set1_epi16(short(weight))),
                            _mm_set1_epi16(128));
    const auto half = [&](__m128i channels) {
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(channels, rests), paints);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    for (; i + 4 <= count; i += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i *>(under + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i),
                         _mm_packus_epi16(half(_mm_unpacklo_epi8(pixels, zero)),
                                          half(_mm_unpackhi_epi8(pixels, zero))));
    }
#endif
    const uint paintRb = (paint & 0x00ff00ffu) * weight + 0x00800080u;
    const uint paintAg = ((paint >> 8) & 0x00ff00ffu) * weight + 0x00800080u;
    for (; i < count; ++i) {
        const QRgb pixel = under[i];
        const uint rb = (pixel & 0x00ff00ffu) * rest + paintRb;
        const uint ag = ((pixel >> 8) & 0x00ff00ffu) * rest + paintAg;
        to[i] = (((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu)
                | ((ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u);
    }
}

// The first of weights[from..to] below full (covered: false) or at full or
// above (covered: true), or to + 1 where there is none.
int firstOf(bool covered, const quint8 *weights, int from, int to, uint full)
{
    int x = from;
#if defined(__SSE2__)
    const __m128i fulls = _mm_set1_epi8(char(full));
    for (; x + 16 <= to + 1; x += 16) {
        const __m128i kept = _mm_loadu_si128(reinterpret_cast<const __m128i *>(weights + x));
        // Bits set where kept >= full.
        const int atFull = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(kept, fulls), kept));
        const int found = covered ? atFull : ~atFull & 0xffff;
        if (found)
            return x + int(qCountTrailingZeroBits(uint(found)));
    }
#endif
    while (x <= to && (weights[x] >= full) != covered)
        ++x;
    return x;
}

// The pixels of a layer row a piece reaches, left to right inclusive (none
// when left > right), and within them those it covers at its full weight,
// fullLeft to fullRight; each other pixel's weight is told by the piece.
struct RowSpan
{
    int left, right, fullLeft, fullRight;
};

// The pixels Qt fills for a 21 x 21 ellipse without antialiasing, and for
// each dense pattern the 8 x 8 bits it sets from the layer's origin on.
struct DabMasks
{
    std::array<std::array<bool, DabSize>, DabSize> ellipse{};
    std::array<std::array<std::array<bool, 8>, 8>, 8> patterns{}; // by style 1 (solid) .. 8

    DabMasks()
    {
        QImage image(DabSize, DabSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QRect(0, 0, DabSize, DabSize));
        painter.end();
        for (int y = 0; y < DabSize; ++y)
            for (int x = 0; x < DabSize; ++x)
                ellipse[y][x] = qAlpha(image.pixel(x, y)) != 0;
        for (int style = 1; style <= 8; ++style) {
            QImage tile(8, 8, QImage::Format_ARGB32_Premultiplied);
            tile.fill(Qt::transparent);
            QPainter fill(&tile);
            fill.fillRect(tile.rect(), QBrush(Qt::black, Qt::BrushStyle(style)));
            fill.end();
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    patterns[style - 1][y][x] = qAlpha(tile.pixel(x, y)) != 0;
        }
    }
};

const DabMasks &dabMasks()
{
    static const DabMasks masks;
    return masks;
}

// A segment's coverage: the part of a one-pixel-wide box around a pixel's
// centre that lies within the capsule, taken along the distance to the
// segment: full within radius - 1/2, none beyond radius + 1/2, linear
// between. Where each row's reach is worked out, only its pixels near the
// capsule's edge are weighed one by one.
struct SegmentCover
{
    QRect area;
    float ax, ay, dx, dy, inverse, outer, outerSquared, innerSquared, strength;
    uint full;
    // Each row's reach, worked out with room to spare for the rounding of
    // the per-pixel weights; without it every pixel of the area is weighed.
    bool spans = false;
    double reachOuter = 0, reachInner = 0, lengthSquared = 0, inverseDx = 0, inverseDy = 0;
    double outerLength = 0, innerLength = 0;

    uint weightAt(int x, int y) const
    {
        const float px = float(x) + 0.5f - ax, py = float(y) + 0.5f - ay;
        const float t = qBound(0.0f, (px * dx + py * dy) * inverse, 1.0f);
        const float ex = px - t * dx, ey = py - t * dy;
        const float distanceSquared = ex * ex + ey * ey;
        if (distanceSquared >= outerSquared)
            return 0;
        const float coverage
                = distanceSquared <= innerSquared ? 1.0f : outer - std::sqrt(distanceSquared);
        return uint(qMin(coverage, 1.0f) * strength + 0.5f);
    }

    // weightAt() of count pixels of row y from x on, into weights, which has
    // room for count rounded up to a multiple of four.
    void weighRow(int x, int y, int count, uint *weights) const
    {
#if defined(__SSE2__)
        // The same operations in the same order on four pixels at once.
        const __m128 py = _mm_set1_ps(float(y) + 0.5f - ay);
        const __m128 half = _mm_set1_ps(0.5f), zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
        const __m128 vax = _mm_set1_ps(ax), vdx = _mm_set1_ps(dx), vdy = _mm_set1_ps(dy);
        const __m128 pyDy = _mm_mul_ps(py, vdy);
        for (int i = 0; i < count; i += 4) {
            const __m128i xs = _mm_add_epi32(_mm_set1_epi32(x + i), _mm_setr_epi32(0, 1, 2, 3));
            const __m128 px = _mm_sub_ps(_mm_add_ps(_mm_cvtepi32_ps(xs), half), vax);
            const __m128 along
                    = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(px, vdx), pyDy), _mm_set1_ps(inverse));
            const __m128 t = _mm_max_ps(zero, _mm_min_ps(one, along));
            const __m128 ex = _mm_sub_ps(px, _mm_mul_ps(t, vdx));
            const __m128 ey = _mm_sub_ps(py, _mm_mul_ps(t, vdy));
            const __m128 distanceSquared = _mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey));
            const __m128 inside = _mm_cmple_ps(distanceSquared, _mm_set1_ps(innerSquared));
            const __m128 edge = _mm_sub_ps(_mm_set1_ps(outer), _mm_sqrt_ps(distanceSquared));
            const __m128 coverage = _mm_or_ps(_mm_and_ps(inside, one), _mm_andnot_ps(inside, edge));
            const __m128 weight = _mm_add_ps(
                    _mm_mul_ps(_mm_min_ps(coverage, one), _mm_set1_ps(strength)), half);
            const __m128 reached = _mm_cmplt_ps(distanceSquared, _mm_set1_ps(outerSquared));
            const __m128i result
                    = _mm_and_si128(_mm_castps_si128(reached), _mm_cvttps_epi32(weight));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(weights + i), result);
        }
#else
        for (int i = 0; i < count; ++i)
            weights[i] = weightAt(x + i, y);
#endif
    }

    // The offsets from the segment's start, along a row at offset py from
    // it, of the points within the outer reach (index 0) and the inner reach
    // (index 1) of the segment: the capsule is convex, so they are one
    // interval each, the hull of the two end circles' and the band's. False
    // where the outer one is empty.
    bool within(double py, double (&low)[2], double (&high)[2]) const
    {
        constexpr double Infinity = std::numeric_limits<double>::infinity();
        const double reaches[2] = {reachOuter, reachInner};
        const double reachLengths[2] = {outerLength, innerLength};
        // The band, 0 <= p . d <= |d|^2 and |p x d| <= reach |d| for
        // p = (px, py); its first half does not depend on the reach.
        const double along = py * double(dy), across = py * double(dx);
        bool band = lengthSquared > 0;
        double alongLow = -Infinity, alongHigh = Infinity;
        if (band && dx != 0) {
            const double u = -along * inverseDx, v = (lengthSquared - along) * inverseDx;
            alongLow = std::min(u, v);
            alongHigh = std::max(u, v);
        } else if (band && (along < 0 || along > lengthSquared)) {
            band = false;
        }
        const double qy = py - double(dy);
        for (int k = 0; k < 2; ++k) {
            low[k] = Infinity;
            high[k] = -Infinity;
            const double reach = reaches[k];
            if (reach <= 0)
                continue;
            const double reachSquared = reach * reach;
            double h = reachSquared - py * py;
            if (h >= 0) {
                h = std::sqrt(h);
                low[k] = -h;
                high[k] = h;
            }
            h = reachSquared - qy * qy;
            if (h >= 0) {
                h = std::sqrt(h);
                low[k] = std::min(low[k], double(dx) - h);
                high[k] = std::max(high[k], double(dx) + h);
            }
            if (band) {
                double bandLow = alongLow, bandHigh = alongHigh;
                if (dy != 0) {
                    const double u = (across - reachLengths[k]) * inverseDy;
                    const double v = (across + reachLengths[k]) * inverseDy;
                    bandLow = std::max(bandLow, std::min(u, v));
                    bandHigh = std::min(bandHigh, std::max(u, v));
                } else if (std::abs(across) > reachLengths[k]) {
                    bandHigh = -Infinity;
                }
                if (bandLow <= bandHigh) {
                    low[k] = std::min(low[k], bandLow);
                    high[k] = std::max(high[k], bandHigh);
                }
            }
            if (k == 0 && low[0] > high[0])
                return false;
        }
        return true;
    }

    // The pixels whose centres lie within [low, high] of the start, in area.
    void pixelsWithin(double low, double high, int &left, int &right) const
    {
        // Held within the area first, so that the conversions cannot overflow.
        const double from = std::max(low + double(ax) - 0.5, double(area.left()));
        const double to = std::min(high + double(ax) - 0.5, double(area.right()));
        left = int(from); // truncated, then rounded up
        left += left < from;
        right = int(to);
        right -= right > to;
    }

    RowSpan row(int y) const
    {
        const double py = double(y) + 0.5 - double(ay);
        double low[2], high[2];
        if (!within(py, low, high))
            return {1, 0, 1, 0};
        RowSpan span;
        pixelsWithin(low[0], high[0], span.left, span.right);
        span.fullLeft = span.right + 1;
        span.fullRight = span.right;
        if (low[1] <= high[1]) {
            int left, right;
            pixelsWithin(low[1], high[1], left, right);
            if (left <= right) {
                span.fullLeft = std::max(left, span.left);
                span.fullRight = std::min(right, span.right);
            }
        }
        return span;
    }
};

// Airbrush dabs: the fill pattern's pixels within any of the dabs' ellipses.
struct DabCover
{
    const QPoint *centres;
    int count;
    const DabMasks &masks;
    const std::array<std::array<bool, 8>, 8> &bits;
    uint full;

    uint weightAt(int x, int y) const
    {
        if (!bits[y & 7][x & 7])
            return 0;
        for (int i = 0; i < count; ++i) {
            const int u = x - centres[i].x() + 10, v = y - centres[i].y() + 10;
            if (u >= 0 && u < DabSize && v >= 0 && v < DabSize && masks.ellipse[v][u])
                return full;
        }
        return 0;
    }
};

// The rectangle of the pixels a piece changed, grown run by run and row by
// row; empty where it changed none.
struct ChangedArea
{
    int left, right, top, bottom;

    explicit ChangedArea(const QRect &area)
        : left(area.right() + 1),
          right(area.left() - 1),
          top(area.bottom() + 1),
          bottom(area.top() - 1)
    { }
    void addRun(int from, int to)
    {
        left = std::min(left, from);
        right = std::max(right, to);
    }
    void addRow(int y)
    {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    QRect rect() const
    {
        return left > right ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
    }
};

} // namespace

struct StrokeRenderer::CoatTile
{
    quint8 weight[TileSize * TileSize];
};

StrokeRenderer::StrokeRenderer() = default;
StrokeRenderer::~StrokeRenderer() = default;

void StrokeRenderer::clear()
{
    coat.clear();
    lastFullRows.clear();
    lastFullWeight = 0;
}

StrokeRenderer::CoatTile &StrokeRenderer::coatTile(const QPoint &index)
{
    const quint64 key = quint64(quint32(index.x())) << 32 | quint32(index.y());
    std::unique_ptr<CoatTile> &tile = coat[key];
    if (!tile) {
        tile = std::make_unique<CoatTile>();
        std::memset(tile->weight, 0, sizeof tile->weight);
    }
    return *tile;
}

// Gives every pixel of area the weight cover tells, where it is stronger than
// the coat's, and recomposes those pixels from their pre-stroke values with
// paint; returns the rectangle of the pixels it changed. A pixel the coat
// holds at the piece's full weight or more is left without weighing it.
template<typename Cover>
QRect StrokeRenderer::layWeighed(QImage &layer, const QRect &area, QRgb paint, const Cover &cover)
{
    if (aboutToChange)
        aboutToChange(area);
    uchar *const bits = layer.bits();
    const qsizetype line = layer.bytesPerLine();
    const uint full = cover.full;
    ChangedArea changed(area);
    lastFullRows.clear();
    for (int ty = area.top() / TileSize; ty <= area.bottom() / TileSize; ++ty) {
        for (int tx = area.left() / TileSize; tx <= area.right() / TileSize; ++tx) {
            const QPoint index(tx, ty);
            const QRect part = area & TileSet::tileRect(index);
            quint8 *const weights = coatTile(index).weight;
            const QImage *original = before ? before->tile(index) : nullptr;
            const int left = tx * TileSize, top = ty * TileSize;
            for (int y = part.top(); y <= part.bottom(); ++y) {
                auto *pixels = reinterpret_cast<QRgb *>(bits + y * line);
                const bool held = original && y - top < original->height();
                const QRgb *under = held
                        ? reinterpret_cast<const QRgb *>(original->constScanLine(y - top))
                        : nullptr;
                const int heldEnd = held ? left + original->width() : left;
                const int row = (y - top) * TileSize - left;
                bool rowChanged = false;
                for (int x = part.left(); x <= part.right(); ++x) {
                    quint8 &kept = weights[row + x];
                    if (kept >= full)
                        continue;
                    const uint weight = cover.weightAt(x, y);
                    if (weight <= kept)
                        continue;
                    kept = quint8(weight);
                    pixels[x] = blend(paint, x < heldEnd ? under[x - left] : pixels[x], weight);
                    changed.addRun(x, x);
                    rowChanged = true;
                }
                if (rowChanged)
                    changed.addRow(y);
            }
        }
    }
    return changed.rect();
}

// As layWeighed, row by row within each row's reach; one row's run of fully
// covered pixels is blended at once, and the pixels the last piece covered
// fully are not looked at again by a piece no stronger.
template<typename Cover>
QRect StrokeRenderer::layRows(QImage &layer, const QRect &area, QRgb paint, const Cover &cover)
{
    if (aboutToChange)
        aboutToChange(area);
    uchar *const bits = layer.bits();
    const qsizetype line = layer.bytesPerLine();
    const uint full = cover.full;
    ChangedArea changed(area);
    const bool skipLast = lastFullWeight >= full;
    fullRows.assign(size_t(area.height()), {1, 0});
    // One band of tiles at a time: the coat's, and the pre-stroke pixels
    // where the history holds them (beyond, the layer's own are used).
    struct Column
    {
        CoatTile *coat;
        const uchar *under;
        qsizetype underLine;
        int underWidth, underHeight;
    };
    const int firstColumn = area.left() / TileSize, lastColumn = area.right() / TileSize;
    QVarLengthArray<Column, 8> columns(lastColumn - firstColumn + 1);
    for (int ty = area.top() / TileSize; ty <= area.bottom() / TileSize; ++ty) {
        for (Column &column : columns)
            column.coat = nullptr;
        const int top = ty * TileSize;
        const int last = std::min(area.bottom(), top + TileSize - 1);
        for (int y = std::max(area.top(), top); y <= last; ++y) {
            const RowSpan span = cover.row(y);
            if (span.left > span.right)
                continue;
            if (span.fullLeft <= span.fullRight)
                fullRows[size_t(y - area.top())] = {span.fullLeft, span.fullRight};
            // Held at the last piece's full weight already.
            int skipFrom = span.right + 1, skipTo = span.right;
            if (skipLast && y >= lastFullTop && y - lastFullTop < int(lastFullRows.size())) {
                const auto &kept = lastFullRows[size_t(y - lastFullTop)];
                if (kept[0] <= kept[1]) {
                    skipFrom = kept[0];
                    skipTo = kept[1];
                }
            }
            auto *const pixels = reinterpret_cast<QRgb *>(bits + y * line);
            bool rowChanged = false;
            for (int tx = span.left / TileSize; tx <= span.right / TileSize; ++tx) {
                const int left = tx * TileSize;
                const int from = std::max(span.left, left);
                const int to = std::min(span.right, left + TileSize - 1);
                if (from >= skipFrom && to <= skipTo)
                    continue;
                Column &column = columns[tx - firstColumn];
                if (!column.coat) {
                    column.coat = &coatTile(QPoint(tx, ty));
                    const QImage *original = before ? before->tile(QPoint(tx, ty)) : nullptr;
                    column.under = original ? original->constBits() : nullptr;
                    column.underLine = original ? original->bytesPerLine() : 0;
                    column.underWidth = original ? original->width() : 0;
                    column.underHeight = original ? original->height() : 0;
                }
                quint8 *const weights = column.coat->weight + (y - top) * TileSize; // from left
                const bool held = y - top < column.underHeight;
                const QRgb *const under = held
                        ? reinterpret_cast<const QRgb *>(column.under + (y - top) * column.underLine)
                        : nullptr;
                const int heldEnd = held ? left + column.underWidth : left;
                const auto change = [&](int a, int b) {
                    changed.addRun(a, b);
                    rowChanged = true;
                };
                // Pixels a to b, each weighed, but for those the coat holds at full.
                const auto weigh = [&](int a, int b) {
                    while (a <= b && weights[a - left] >= full)
                        ++a;
                    while (b >= a && weights[b - left] >= full)
                        --b;
                    for (int x = a; x <= b; x += WeighedAtOnce) {
                        const int count = std::min(WeighedAtOnce, b - x + 1);
                        uint weighed[WeighedAtOnce]; // a multiple of four
                        cover.weighRow(x, y, count, weighed);
                        for (int i = 0; i < count; ++i) {
                            quint8 &kept = weights[x + i - left];
                            if (weighed[i] <= kept)
                                continue;
                            kept = quint8(weighed[i]);
                            const QRgb old = x + i < heldEnd ? under[x + i - left] : pixels[x + i];
                            pixels[x + i] = blend(paint, old, weighed[i]);
                            change(x + i, x + i);
                        }
                    }
                };
                // Pixels a to b at full weight: the runs the coat holds below it.
                const auto fill = [&](int a, int b) {
                    for (int x = a; x <= b;) {
                        const int start = left + firstOf(false, weights, x - left, b - left, full);
                        if (start > b)
                            break;
                        x = left + firstOf(true, weights, start - left, b - left, full);
                        std::memset(weights + (start - left), int(full), size_t(x - start));
                        const int split = std::clamp(heldEnd, start, x);
                        if (split > start)
                            blendRun(pixels + start, under + (start - left), split - start, paint,
                                     full);
                        if (x > split)
                            blendRun(pixels + split, pixels + split, x - split, paint, full);
                        change(start, x - 1);
                    }
                };
                // This tile's pixels outside the last piece's.
                const int parts[2][2]
                        = {{from, std::min(to, skipFrom - 1)}, {std::max(from, skipTo + 1), to}};
                for (const auto &range : parts) {
                    const int fullFrom = std::max(range[0], span.fullLeft);
                    const int fullTo = std::min(range[1], span.fullRight);
                    weigh(range[0], std::min(range[1], fullFrom - 1));
                    fill(fullFrom, fullTo);
                    weigh(std::max(range[0], fullTo + 1), range[1]);
                }
            }
            if (rowChanged)
                changed.addRow(y);
        }
    }
    lastFullTop = area.top();
    std::swap(lastFullRows, fullRows);
    lastFullWeight = full;
    return changed.rect();
}

// Far beyond any layer, and within an int.
static int pixelAt(qreal coordinate)
{
    return int(qBound(qreal(-1e9), std::floor(coordinate), qreal(1e9)));
}

QRect StrokeRenderer::segmentBounds(const QPointF &from, const QPointF &to, qreal width)
{
    const qreal reach = qMin(qMax(width, qreal(1)), qreal(1e6)) / 2 + 1;
    return QRect(QPoint(pixelAt(qMin(from.x(), to.x()) - reach),
                        pixelAt(qMin(from.y(), to.y()) - reach)),
                 QPoint(pixelAt(qMax(from.x(), to.x()) + reach),
                        pixelAt(qMax(from.y(), to.y()) + reach)));
}

QRect StrokeRenderer::dabBounds(const QPoint *centres, int count)
{
    QRect bounds;
    for (int i = 0; i < count; ++i)
        bounds |= QRect(centres[i] - QPoint(10, 10), QSize(DabSize, DabSize));
    return bounds;
}

QRect StrokeRenderer::paintSegment(QImage &layer, const QPointF &from, const QPointF &to,
                                   qreal width, const QColor &colour, int tool)
{
    const QRect area = segmentBounds(from, to, width) & layer.rect();
    if (area.isEmpty() || !std::isfinite(width))
        return QRect();
    const float radius = float(qMax(width, qreal(1))) / 2;
    const float thin = width > 0 && width < 1 ? float(width) : 1.0f;
    const QRgb rgb = colour.rgba();
    float strength = 255.0f * thin;
    QRgb paint = 0; // the eraser's
    if (tool == QPainter::CompositionMode_Source) {
        paint = qPremultiply(rgb);
    } else if (tool != QPainter::CompositionMode_Clear) {
        paint = rgb | 0xff000000u;
        strength *= float(qAlpha(rgb)) / 255.0f;
    }
    SegmentCover cover;
    cover.area = area;
    cover.ax = float(from.x());
    cover.ay = float(from.y());
    cover.dx = float(to.x() - from.x());
    cover.dy = float(to.y() - from.y());
    const float lengthSquared = cover.dx * cover.dx + cover.dy * cover.dy;
    cover.inverse = lengthSquared > 0 ? 1.0f / lengthSquared : 0.0f;
    cover.outer = radius + 0.5f;
    const float inner = radius - 0.5f;
    cover.outerSquared = cover.outer * cover.outer;
    cover.innerSquared = inner > 0 ? inner * inner : -1.0f;
    cover.strength = strength;
    cover.full = uint(strength + 0.5f);
    // Within these coordinates the float weights are off the exact distance
    // by far less than the tenth of a pixel the reaches leave to spare. A
    // narrow area is weighed whole: that costs less than its rows' reaches.
    constexpr double Near = 16384;
    constexpr int NarrowArea = 24;
    const auto near = [&](double v) { return std::abs(v) <= Near; };
    if (area.width() > NarrowArea && near(from.x()) && near(from.y()) && near(to.x())
        && near(to.y()) && near(area.right() + 1) && near(area.bottom() + 1) && radius < Near) {
        constexpr double Spare = 0.1;
        cover.spans = true;
        cover.reachOuter = double(cover.outer) + Spare;
        cover.reachInner = double(inner) - Spare;
        cover.lengthSquared = double(cover.dx) * cover.dx + double(cover.dy) * cover.dy;
        const double length = std::sqrt(cover.lengthSquared);
        cover.outerLength = cover.reachOuter * length;
        cover.innerLength = cover.reachInner * length;
        cover.inverseDx = cover.dx != 0 ? 1 / double(cover.dx) : 0;
        cover.inverseDy = cover.dy != 0 ? 1 / double(cover.dy) : 0;
    }
    return cover.spans ? layRows(layer, area, paint, cover) : layWeighed(layer, area, paint, cover);
}

QRect StrokeRenderer::paintDabs(QImage &layer, const QPoint *centres, int count,
                                const QColor &colour, Qt::BrushStyle pattern)
{
    const QRect area = dabBounds(centres, count) & layer.rect();
    if (area.isEmpty() || pattern < Qt::SolidPattern || pattern > Qt::Dense7Pattern)
        return QRect();
    const DabMasks &masks = dabMasks();
    const QRgb rgb = colour.rgba();
    const DabCover cover{centres, count, masks, masks.patterns[pattern - Qt::SolidPattern],
                         uint(qAlpha(rgb))};
    return layWeighed(layer, area, rgb | 0xff000000u, cover);
}
