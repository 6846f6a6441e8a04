#ifndef TILESET_H
#define TILESET_H

#include "raster/rasterconstants.h"
#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>

// Copies of a layer's square tiles, each taken once: the pixels a step
// changed, as they were before it or after it. Tiles at the layer's right and
// bottom edges are smaller where the layer ends.
class TileSet
{
public:
    static constexpr int TileSize = Raster::TileSize;

    // Copies every tile of layer that rect reaches and that is not held yet.
    // A held tile cut short by the layer's edge is completed from the layer
    // when the layer has grown since: the part it lacks was not written yet.
    void capture(const QImage &layer, const QRect &rect);
    // Copies the tiles of layer at the indexes other holds.
    void captureLike(const QImage &layer, const TileSet &other);
    // Forgets the tiles that hold the same pixels in both sets.
    static void dropUnchanged(TileSet &before, TileSet &after);
    // Writes the held tiles back into layer, at their places.
    void restore(QImage &layer) const;

    // The layer rectangle a tile index covers, before clipping to the layer.
    static QRect tileRect(const QPoint &index);
    // The index of the tile holding a layer point (x and y not negative).
    static QPoint indexOf(const QPoint &point)
    {
        return QPoint(point.x() / TileSize, point.y() / TileSize); // QPoint / int rounds
    }
    // The held copy of a tile, or nullptr.
    const QImage *tile(const QPoint &index) const;
    QList<QPoint> indexes() const { return tiles.keys(); }
    bool isEmpty() const { return tiles.isEmpty(); }
    int count() const { return int(tiles.size()); }
    // The union of the held tiles' rectangles.
    QRect bounds() const { return covered; }
    qint64 byteCount() const;

private:
    enum Copy { ShareOneColour, PlainCopy };
    void captureTile(const QImage &layer, const QPoint &index, Copy copy);
    QImage copyOf(const QImage &layer, const QRect &place);
    void dropUnusedUniform();

    QHash<QPoint, QImage> tiles;
    QRect covered;
    // The tile indexes the last capture found all held, at that layer size:
    // a stroke's next segments mostly lie within them.
    QRect lastRange;
    QSize lastLayerSize;
    // The copies of tiles of one colour throughout, by colour and size: the
    // tiles of that colour and size share them.
    QHash<quint64, QImage> uniform;
};

#endif // TILESET_H
