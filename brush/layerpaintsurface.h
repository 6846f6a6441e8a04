#ifndef LAYERPAINTSURFACE_H
#define LAYERPAINTSURFACE_H

#include <QImage>
#include <QRect>

#include <mypaint-tiled-surface.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>

// A libmypaint surface over a layer's 64 x 64 tiles. libmypaint works on its
// own 15-bit premultiplied RGBA tiles; each tile a stroke touches is read
// from the layer once and kept at that precision for the rest of the stroke,
// so that many faint dabs add up as on libmypaint's own surfaces, and what
// a batch of dabs changed is written back into the layer (premultiplied
// ARGB32) at its end. Smudging reads the same tiles. Tiles outside the layer read as
// transparent and keep nothing.
class LayerPaintSurface
{
public:
    LayerPaintSurface();
    ~LayerPaintSurface();
    LayerPaintSurface(const LayerPaintSurface &) = delete;
    LayerPaintSurface &operator=(const LayerPaintSurface &) = delete;

    // Told of a layer rectangle before its pixels first change in a stroke.
    std::function<void(const QRect &)> aboutToChange;

    MyPaintSurface *surface() { return &tiled.base.parent; }
    // A batch of dabs on layer, which must stay put until end(): the brush's
    // stroke_to calls go between the two.
    void begin(QImage &layer);
    // Paints the batch into the layer; the layer rectangle it changed.
    QRect end();
    // Forgets the tiles kept: the next stroke reads the layer afresh.
    void clear();
    // The bytes of the tiles kept, for the picture's memory budget.
    qint64 byteCount() const;

private:
    struct Tiled
    {
        MyPaintTiledSurface base;
        LayerPaintSurface *owner;
    };
    static void requestStart(MyPaintTiledSurface *surface, MyPaintTileRequest *request);
    static void requestEnd(MyPaintTiledSurface *surface, MyPaintTileRequest *request);
    std::uint16_t *tileAt(int tx, int ty);
    void writeBack(int tx, int ty, const QRect &changed);
    QRect tileRect(int tx, int ty) const;

    Tiled tiled;
    QImage *layer = nullptr;
    QSize layerSize;
    std::unordered_map<std::uint64_t, std::unique_ptr<std::uint16_t[]>> tiles;
    std::unordered_set<std::uint64_t> captured;
    std::unordered_set<std::uint64_t> written; // in this batch
    std::unique_ptr<std::uint16_t[]> outside;  // handed out for tiles beyond the layer
};

#endif // LAYERPAINTSURFACE_H
