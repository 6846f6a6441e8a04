#include "history/tileset.h"

#include <QPainter>

#include <cstring>

QRect TileSet::tileRect(const QPoint &index)
{
    return QRect(index * TileSize, QSize(TileSize, TileSize));
}

void TileSet::captureTile(const QImage &layer, const QPoint &index)
{
    const QRect place = tileRect(index) & layer.rect();
    if (place.isEmpty())
        return;
    const auto held = tiles.find(index);
    if (held == tiles.end()) {
        tiles.insert(index, layer.copy(place));
        covered |= place;
        return;
    }
    if (held->size() == place.size() || held->format() != layer.format())
        return;
    // The layer grew past the held copy's edge: the new part is as it was.
    QImage completed = layer.copy(place);
    QPainter painter(&completed);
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
    const int left = area.left() / TileSize, right = area.right() / TileSize;
    const int top = area.top() / TileSize, bottom = area.bottom() / TileSize;
    for (int ty = top; ty <= bottom; ++ty) {
        for (int tx = left; tx <= right; ++tx)
            captureTile(layer, QPoint(tx, ty));
    }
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
