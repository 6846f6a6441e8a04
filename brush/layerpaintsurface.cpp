/*
 * Lets libmypaint paint on a QImage by lending it tiles of 15-bit values. Between begin() and
 * end(), requestStart hands out a tile that tileAt filled from the layer, and requestEnd notes the
 * ones lent for writing. end() then converts the changed part back through writeBack. The tiles
 * outlive the batch, so a stroke of many batches keeps its precision until clear() drops them.
 */
#include "brush/layerpaintsurface.h"

#include "raster/rasterconstants.h"

#include <cstring>

static_assert(MYPAINT_TILE_SIZE == Raster::TileSize, "libmypaint's tiles are the layers' tiles");

namespace {
constexpr int Side = Raster::TileSize;
constexpr int TileValues = Side * Side * 4;
constexpr std::uint32_t One = 1u << 15; // libmypaint's 1.0

// Each index goes through 32 unsigned bits first, so that a ty of -1 fills the low half only and
// leaves tx untouched. end() casts back to signed in the same way.
std::uint64_t keyOf(int tx, int ty)
{
    return (std::uint64_t(std::uint32_t(tx)) << 32) | std::uint32_t(ty);
}

// Rounded to the nearest, so an unpainted value survives the round trip: 128 gives 16448, and to8
// makes 128 of that again.
std::uint16_t to15(std::uint32_t value8)
{
    return std::uint16_t((value8 * One + 127) / 255);
}

// The cap matters to writeBack, where a result above 255 would spill into the neighbouring channel
// once shifted.
std::uint32_t to8(std::uint32_t value15)
{
    return (qMin(value15, One) * 255 + One / 2) >> 15;
}
} // namespace

LayerPaintSurface::LayerPaintSurface() : outside(new std::uint16_t[TileValues])
{
    mypaint_tiled_surface_init(&tiled.base, requestStart, requestEnd);
    tiled.owner = this;
}

LayerPaintSurface::~LayerPaintSurface()
{
    mypaint_tiled_surface_destroy(&tiled.base);
}

// Only the size is compared, so clear() must come between two layers of the same size, or the
// second would be painted with the first one's tiles.
void LayerPaintSurface::begin(QImage &target)
{
    // Grown, the layer has new pixels where the kept tiles ended at its edge.
    if (target.size() != layerSize)
        tiles.clear();
    layer = &target;
    layerSize = target.size();
    mypaint_surface_begin_atomic(surface());
}

// libmypaint hands a tile back after each dab's colour read too; the layer
// gets each tile once, where the batch's dabs reached.
QRect LayerPaintSurface::end()
{
    MyPaintRectangle roi{0, 0, 0, 0};
    // The queued dabs are rendered in this call, which requests tiles, so layer must still be set
    // and written is complete only afterwards.
    mypaint_surface_end_atomic(surface(), &roi);
    const QRect changed = roi.width > 0 && roi.height > 0
            ? QRect(roi.x, roi.y, roi.width, roi.height) & QRect(QPoint(0, 0), layerSize)
            : QRect();
    for (const std::uint64_t key : written)
        writeBack(int(std::int32_t(key >> 32)), int(std::int32_t(key & 0xffffffffu)), changed);
    written.clear();
    layer = nullptr;
    return changed;
}

void LayerPaintSurface::clear()
{
    tiles.clear();
    captured.clear();
    written.clear();
}

qint64 LayerPaintSurface::byteCount() const
{
    return qint64(tiles.size()) * TileValues * qint64(sizeof(std::uint16_t));
}

// Clipped at the layer's edge: in a layer 100 pixels wide, tile 1 covers columns 64 to 99. It is
// empty for a tile wholly outside.
QRect LayerPaintSurface::tileRect(int tx, int ty) const
{
    return QRect(tx * Side, ty * Side, Side, Side) & QRect(QPoint(0, 0), layerSize);
}

// The tile as the stroke has it, read from the layer the first time.
std::uint16_t *LayerPaintSurface::tileAt(int tx, int ty)
{
    std::unique_ptr<std::uint16_t[]> &kept = tiles[keyOf(tx, ty)];
    if (kept)
        return kept.get();
    // The parentheses zero the tile, so the part beyond the layer's edge starts transparent.
    kept.reset(new std::uint16_t[TileValues]());
    const QRect rect = tileRect(tx, ty);
    const QImage &source = *layer;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto *line = reinterpret_cast<const std::uint32_t *>(source.constScanLine(y));
        std::uint16_t *out = kept.get() + ((y - ty * Side) * Side + rect.left() - tx * Side) * 4;
        for (int x = rect.left(); x <= rect.right(); ++x, out += 4) {
            const std::uint32_t pixel = line[x];
            out[0] = to15((pixel >> 16) & 0xff);
            out[1] = to15((pixel >> 8) & 0xff);
            out[2] = to15(pixel & 0xff);
            out[3] = to15(pixel >> 24);
        }
    }
    return kept.get();
}

void LayerPaintSurface::writeBack(int tx, int ty, const QRect &changed)
{
    // The tile exists, since requestEnd notes a key only after requestStart has made its tile.
    std::uint16_t *pixels = tiles[keyOf(tx, ty)].get();
    const QRect tile = tileRect(tx, ty);
    const QRect rect = tile & changed;
    QImage &target = *layer;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        auto *line = reinterpret_cast<std::uint32_t *>(target.scanLine(y));
        // Four values a pixel: layer pixel (70, 3) in tile (1, 0) starts at (3 * 64 + 6) * 4 =
        // 792.
        const std::uint16_t *in = pixels + ((y - ty * Side) * Side + rect.left() - tx * Side) * 4;
        for (int x = rect.left(); x <= rect.right(); ++x, in += 4)
            line[x] = (to8(in[3]) << 24) | (to8(in[0]) << 16) | (to8(in[1]) << 8) | to8(in[2]);
    }
    // What was painted beyond the layer's edge is not in the layer, so the
    // stroke's later dabs and colour reads must not find it either.
    if (tile.width() == Side && tile.height() == Side)
        return;
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            if (!tile.contains(tx * Side + x, ty * Side + y))
                std::memset(pixels + (y * Side + x) * 4, 0, 4 * sizeof(std::uint16_t));
        }
    }
}

void LayerPaintSurface::requestStart(MyPaintTiledSurface *surface, MyPaintTileRequest *request)
{
    // The cast holds because base is the first member of Tiled.
    LayerPaintSurface &self = *reinterpret_cast<Tiled *>(surface)->owner;
    if (!self.layer || self.tileRect(request->tx, request->ty).isEmpty()) {
        // Zeroed at each request, since dabs may have been painted into this shared buffer the
        // last time.
        std::memset(self.outside.get(), 0, TileValues * sizeof(std::uint16_t));
        request->buffer = self.outside.get();
        return;
    }
    // insert() reports a new key once until clear(), so the callback runs a single time per tile
    // and stroke, before any new pixel reaches the layer.
    if (!request->readonly && self.captured.insert(keyOf(request->tx, request->ty)).second
        && self.aboutToChange)
        self.aboutToChange(self.tileRect(request->tx, request->ty));
    request->buffer = self.tileAt(request->tx, request->ty);
}

void LayerPaintSurface::requestEnd(MyPaintTiledSurface *surface, MyPaintTileRequest *request)
{
    LayerPaintSurface &self = *reinterpret_cast<Tiled *>(surface)->owner;
    if (request->readonly || request->buffer == self.outside.get())
        return;
    self.written.insert(keyOf(request->tx, request->ty));
}
