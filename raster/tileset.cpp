#include "raster/tileset.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

QRect TileSet::tileRect(const QPoint &index)
{
    return QRect(index * TileSize, QSize(TileSize, TileSize));
}

// Whether every pixel of place holds the value of its first one, for a
// 32-bit layer: a blank part of a layer, mostly. Row by row against a row of
// that value, with the library's vectorised compare.
static bool isUniform(const QImage &layer, const QRect &place, quint32 *value)
{
    if (layer.depth() != 32 || place.width() > TileSet::TileSize)
        return false;
    const qsizetype line = layer.bytesPerLine();
    const uchar *const first = layer.constBits() + place.y() * line + qsizetype(place.x()) * 4;
    quint32 row[TileSet::TileSize];
    std::memcpy(value, first, 4);
    std::fill_n(row, place.width(), *value);
    const size_t rowBytes = size_t(place.width()) * 4;
    for (int y = 0; y < place.height(); ++y) {
        if (std::memcmp(first + y * line, row, rowBytes) != 0)
            return false;
    }
    return true;
}

// QImage::copy without its generality: one memcpy a row.
static QImage plainCopy(const QImage &layer, const QRect &place)
{
    QImage tile(place.size(), layer.format());
    if (tile.isNull())
        return tile;
    const int pixelBytes = layer.depth() / 8;
    const qsizetype rowBytes = qsizetype(place.width()) * pixelBytes;
    const uchar *from
            = layer.constBits() + place.y() * layer.bytesPerLine() + place.x() * pixelBytes;
    uchar *to = tile.bits();
    for (int y = 0; y < place.height(); ++y)
        memcpy(to + y * tile.bytesPerLine(), from + y * layer.bytesPerLine(), size_t(rowBytes));
    return tile;
}

// The copy of a tile of layer at place: of one colour throughout, it shares
// the pixels of the set's copy of that colour and size (a blank tile costs
// no copy and no memory of its own).
QImage TileSet::copyOf(const QImage &layer, const QRect &place)
{
    quint32 value = 0;
    if (!isUniform(layer, place, &value))
        return plainCopy(layer, place);
    const quint64 key
            = quint64(value) << 32 | quint64(place.width()) << 16 | quint64(place.height());
    QImage &shared = uniform[key];
    if (shared.isNull()) {
        shared = QImage(place.size(), layer.format());
        shared.fill(value);
    }
    return shared;
}

void TileSet::captureTile(const QImage &layer, const QPoint &index, Copy copy)
{
    const QRect place = tileRect(index) & layer.rect();
    if (place.isEmpty())
        return;
    const auto held = tiles.find(index);
    if (held == tiles.end()) {
        tiles.insert(index, copy == ShareOneColour ? copyOf(layer, place) : plainCopy(layer, place));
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
    const QRect range(QPoint(area.left() / TileSize, area.top() / TileSize),
                      QPoint(area.right() / TileSize, area.bottom() / TileSize));
    if (layer.size() == lastLayerSize && lastRange.contains(range))
        return;
    for (int ty = range.top(); ty <= range.bottom(); ++ty) {
        for (int tx = range.left(); tx <= range.right(); ++tx)
            captureTile(layer, QPoint(tx, ty), ShareOneColour);
    }
    lastRange = range;
    lastLayerSize = layer.size();
}

// The tiles a step changed are seldom of one colour after it: they are
// copied as they are, without comparing their rows first.
void TileSet::captureLike(const QImage &layer, const TileSet &other)
{
    for (auto it = other.tiles.cbegin(); it != other.tiles.cend(); ++it)
        captureTile(layer, it.key(), PlainCopy);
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
    before.dropUnusedUniform();
    after.dropUnusedUniform();
    before.lastRange = after.lastRange = QRect();
}

// The copies of one colour that no tile shares any more.
void TileSet::dropUnusedUniform()
{
    for (auto it = uniform.begin(); it != uniform.end();) {
        if (it->isDetached())
            it = uniform.erase(it);
        else
            ++it;
    }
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
        const int bytes = qMin(copy.width(), layer.width() - origin.x()) * pixelBytes;
        if (rows <= 0 || bytes <= 0 || copy.format() != layer.format())
            continue;
        const uchar *from = copy.constBits();
        uchar *to = bits + origin.y() * layerLine + origin.x() * pixelBytes;
        for (int y = 0; y < rows; ++y)
            memcpy(to + y * layerLine, from + y * copy.bytesPerLine(), size_t(bytes));
    }
}

const QImage *TileSet::tile(const QPoint &index) const
{
    const auto it = tiles.constFind(index);
    return it == tiles.cend() ? nullptr : &it.value();
}

// A copy of one colour, shared, counts once: in the set's store of them.
qint64 TileSet::byteCount() const
{
    qint64 total = 0;
    for (const QImage &copy : tiles) {
        if (copy.isDetached())
            total += copy.sizeInBytes();
    }
    for (const QImage &shared : uniform)
        total += shared.sizeInBytes();
    return total;
}
