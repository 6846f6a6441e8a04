#include "stroke/strokerenderer.h"

#include <QBrush>
#include <QPainter>

#include <array>
#include <cmath>
#include <cstring>

namespace {

constexpr int TileSize = TileSet::TileSize;
constexpr int DabSize = 21;

// A blend of two premultiplied pixels, paint * weight + under * (255 -
// weight), each channel rounded.
inline QRgb blend(QRgb paint, QRgb under, uint weight)
{
    const uint rest = 255 - weight;
    auto channel = [&](int shift) {
        const uint t = ((paint >> shift) & 0xff) * weight + ((under >> shift) & 0xff) * rest + 128;
        return ((t + (t >> 8)) >> 8) << shift;
    };
    return channel(0) | channel(8) | channel(16) | channel(24);
}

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

} // namespace

struct StrokeRenderer::CoatTile
{
    quint8 weight[TileSize * TileSize];
    QRgb paint[TileSize * TileSize];
};

StrokeRenderer::StrokeRenderer() = default;
StrokeRenderer::~StrokeRenderer() = default;

void StrokeRenderer::clear()
{
    coat.clear();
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

// Gives every pixel of area the weight and paint cover(x, y, &paint) says,
// where it is stronger than the coat's, and recomposes those pixels.
template<typename Cover>
void StrokeRenderer::lay(QImage &layer, const QRect &area, const Cover &cover)
{
    if (aboutToChange)
        aboutToChange(area);
    uchar *const bits = layer.bits();
    const qsizetype line = layer.bytesPerLine();
    const QRect tiles(TileSet::indexOf(area.topLeft()), TileSet::indexOf(area.bottomRight()));
    for (int ty = tiles.top(); ty <= tiles.bottom(); ++ty) {
        for (int tx = tiles.left(); tx <= tiles.right(); ++tx) {
            const QPoint index(tx, ty);
            const QRect part = area & TileSet::tileRect(index);
            CoatTile &tile = coatTile(index);
            const QImage *original = before ? before->tile(index) : nullptr;
            const int left = tx * TileSize, top = ty * TileSize;
            for (int y = part.top(); y <= part.bottom(); ++y) {
                auto *pixels = reinterpret_cast<QRgb *>(bits + y * line);
                const QRgb *under = original && y - top < original->height()
                        ? reinterpret_cast<const QRgb *>(original->constScanLine(y - top))
                        : nullptr;
                const int row = (y - top) * TileSize - left;
                for (int x = part.left(); x <= part.right(); ++x) {
                    QRgb paint;
                    const uint weight = cover(x, y, &paint);
                    if (weight <= tile.weight[row + x])
                        continue;
                    tile.weight[row + x] = quint8(weight);
                    tile.paint[row + x] = paint;
                    const QRgb old
                            = under && x - left < original->width() ? under[x - left] : pixels[x];
                    pixels[x] = blend(paint, old, weight);
                }
            }
        }
    }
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

// A pixel's coverage is the part of a one-pixel-wide box around its centre
// that lies within the capsule, taken along the distance to the segment:
// full within radius - 1/2, none beyond radius + 1/2, linear between.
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
    const float ax = float(from.x()), ay = float(from.y());
    const float dx = float(to.x() - from.x()), dy = float(to.y() - from.y());
    const float lengthSquared = dx * dx + dy * dy;
    const float inverse = lengthSquared > 0 ? 1.0f / lengthSquared : 0.0f;
    const float outer = radius + 0.5f, inner = radius - 0.5f;
    const float outerSquared = outer * outer;
    const float innerSquared = inner > 0 ? inner * inner : -1.0f;
    lay(layer, area, [=](int x, int y, QRgb *pixelPaint) -> uint {
        const float px = float(x) + 0.5f - ax, py = float(y) + 0.5f - ay;
        const float t = qBound(0.0f, (px * dx + py * dy) * inverse, 1.0f);
        const float ex = px - t * dx, ey = py - t * dy;
        const float distanceSquared = ex * ex + ey * ey;
        if (distanceSquared >= outerSquared)
            return 0;
        const float coverage
                = distanceSquared <= innerSquared ? 1.0f : outer - std::sqrt(distanceSquared);
        *pixelPaint = paint;
        return uint(qMin(coverage, 1.0f) * strength + 0.5f);
    });
    return area;
}

QRect StrokeRenderer::paintDabs(QImage &layer, const QPoint *centres, int count,
                                const QColor &colour, Qt::BrushStyle pattern)
{
    const QRect area = dabBounds(centres, count) & layer.rect();
    if (area.isEmpty() || pattern < Qt::SolidPattern || pattern > Qt::Dense7Pattern)
        return QRect();
    const DabMasks &masks = dabMasks();
    const auto &bits = masks.patterns[pattern - Qt::SolidPattern];
    const QRgb rgb = colour.rgba();
    const QRgb paint = rgb | 0xff000000u;
    const uint strength = uint(qAlpha(rgb));
    lay(layer, area, [&](int x, int y, QRgb *pixelPaint) -> uint {
        if (!bits[y & 7][x & 7])
            return 0;
        for (int i = 0; i < count; ++i) {
            const int u = x - centres[i].x() + 10, v = y - centres[i].y() + 10;
            if (u >= 0 && u < DabSize && v >= 0 && v < DabSize && masks.ellipse[v][u]) {
                *pixelPaint = paint;
                return strength;
            }
        }
        return 0;
    });
    return area;
}
