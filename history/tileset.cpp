/*
 * Keeps copies of the tiles of an image that a change touches, so that the change can be undone
 * and redone. Tiles are keyed by column and row, and those at the right and bottom edges are cut
 * to the layer. Call capture() before the pixels change, as a tile's first copy wins.
 * captureLike() then copies the same tiles from the changed layer, dropUnchanged() thins the pair,
 * and restore() writes a set back.
 */
#include "history/tileset.h"

#include <QPainter>

#include <cstring>

QRect TileSet::tileRect(const QPoint &index)
{
    return QRect(index * TileSize, QSize(TileSize, TileSize));
}

// QImage::copy without its generality: one memcpy a row.
static QImage copyOf(const QImage &layer, const QRect &place)
{
    QImage tile(place.size(), layer.format());
    if (tile.isNull())
        return tile;
    // Pixels must take whole bytes: at 32 bits a pixel, a place 10 wide copies 40 bytes a row.
    const int pixelBytes = layer.depth() / 8;
    const qsizetype rowBytes = qsizetype(place.width()) * pixelBytes;
    const uchar *from
            = layer.constBits() + place.y() * layer.bytesPerLine() + place.x() * pixelBytes;
    uchar *to = tile.bits();
    for (int y = 0; y < place.height(); ++y)
        memcpy(to + y * tile.bytesPerLine(), from + y * layer.bytesPerLine(), size_t(rowBytes));
    return tile;
}

void TileSet::captureTile(const QImage &layer, const QPoint &index)
{
    const QRect place = tileRect(index) & layer.rect();
    if (place.isEmpty())
        return;
    const auto held = tiles.find(index);
    if (held == tiles.end()) {
        tiles.insert(index, copyOf(layer, place));
        covered |= place;
        return;
    }
    // A copy of full size stays as first taken, since the layer may have been painted on
    // meanwhile.
    if (held->size() == place.size() || held->format() != layer.format())
        return;
    // The layer grew past the held copy's edge: the new part is as it was.
    QImage completed = layer.copy(place);
    QPainter painter(&completed);
    // Source mode replaces pixels, alpha included; blending would let the layer's present pixels
    // show through where the held copy is transparent.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, *held);
    painter.end();
    *held = std::move(completed);
    covered |= place;
}

void TileSet::capture(const QImage &layer, const QRect &rect)
{
    const QRect area = rect & layer.rect();
    if (area.isEmpty())
        return;
    const QRect range(QPoint(area.left() / TileSize, area.top() / TileSize),
                      QPoint(area.right() / TileSize, area.bottom() / TileSize));
    // The last range's tiles are held already. Another layer size voids this, as edge tiles may
    // need completing.
    if (layer.size() == lastLayerSize && lastRange.contains(range))
        return;
    for (int ty = range.top(); ty <= range.bottom(); ++ty) {
        for (int tx = range.left(); tx <= range.right(); ++tx)
            captureTile(layer, QPoint(tx, ty));
    }
    lastRange = range;
    lastLayerSize = layer.size();
}

void TileSet::captureLike(const QImage &layer, const TileSet &other)
{
    for (auto it = other.tiles.cbegin(); it != other.tiles.cend(); ++it)
        captureTile(layer, it.key());
}

void TileSet::dropUnchanged(TileSet &before, TileSet &after)
{
    QRect beforeBounds, afterBounds;
    for (auto it = before.tiles.begin(); it != before.tiles.end();) {
        const auto other = after.tiles.find(it.key());
        // Images of different sizes compare as unequal, so an edge tile that grew stays in both
        // sets.
        if (other != after.tiles.end() && *other == *it) {
            after.tiles.erase(other);
            it = before.tiles.erase(it);
            continue;
        }
        beforeBounds |= QRect(tileRect(it.key()).topLeft(), it->size());
        ++it;
    }
    for (auto it = after.tiles.cbegin(); it != after.tiles.cend(); ++it)
        afterBounds |= QRect(tileRect(it.key()).topLeft(), it->size());
    before.covered = beforeBounds;
    after.covered = afterBounds;
    // Otherwise a later capture() inside the old range would return early and miss the tiles
    // erased here.
    before.lastRange = after.lastRange = QRect();
}

void TileSet::restore(QImage &layer) const
{
    if (tiles.isEmpty())
        return;
    uchar *const bits = layer.bits(); // detaches once, not once a row
    const qsizetype layerLine = layer.bytesPerLine();
    const int pixelBytes = layer.depth() / 8;
    for (auto it = tiles.cbegin(); it != tiles.cend(); ++it) {
        const QImage &copy = it.value();
        const QPoint origin = tileRect(it.key()).topLeft();
        const int rows = qMin(copy.height(), layer.height() - origin.y());
        // Clipped to the layer: a copy 50 wide with 30 pixels left writes 30 a row. An origin past
        // the edge gives a negative count, and the tile is skipped.
        const int bytes = qMin(copy.width(), layer.width() - origin.x()) * pixelBytes;
        if (rows <= 0 || bytes <= 0 || copy.format() != layer.format())
            continue;
        const uchar *from = copy.constBits();
        uchar *to = bits + origin.y() * layerLine + origin.x() * pixelBytes;
        for (int y = 0; y < rows; ++y)
            memcpy(to + y * layerLine, from + y * copy.bytesPerLine(), size_t(bytes));
    }
}

// The pointer leads into the set, so use it before the set next changes.
const QImage *TileSet::tile(const QPoint &index) const
{
    const auto it = tiles.constFind(index);
    return it == tiles.cend() ? nullptr : &it.value();
}

qint64 TileSet::byteCount() const
{
    qint64 total = 0;
    for (const QImage &copy : tiles)
        total += copy.sizeInBytes();
    return total;
}
