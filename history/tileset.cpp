#include "history/tileset.h"

#include <cstring>

QRect TileSet::tileRect(const QPoint &index)
{
    return QRect(index * TileSize, QSize(TileSize, TileSize));
}

void TileSet::capture(const QImage &layer, const QRect &rect)
{
    const QRect area = rect & layer.rect();
    if (area.isEmpty())
        return;
    const int left = area.left() / TileSize, right = area.right() / TileSize;
    const int top = area.top() / TileSize, bottom = area.bottom() / TileSize;
    for (int ty = top; ty <= bottom; ++ty) {
        for (int tx = left; tx <= right; ++tx) {
            const QPoint index(tx, ty);
            if (tiles.contains(index))
                continue;
            const QRect place = tileRect(index) & layer.rect();
            tiles.insert(index, layer.copy(place));
            covered |= place;
        }
    }
}

void TileSet::restore(QImage &layer) const
{
    for (auto it = tiles.cbegin(); it != tiles.cend(); ++it) {
        const QImage &copy = it.value();
        const QPoint origin = tileRect(it.key()).topLeft();
        const int rows = qMin(copy.height(), layer.height() - origin.y());
        const int bytes = qMin(copy.width(), layer.width() - origin.x()) * copy.depth() / 8;
        if (rows <= 0 || bytes <= 0 || copy.format() != layer.format())
            continue;
        for (int y = 0; y < rows; ++y) {
            memcpy(layer.scanLine(origin.y() + y) + origin.x() * copy.depth() / 8,
                   copy.constScanLine(y), size_t(bytes));
        }
    }
}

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
