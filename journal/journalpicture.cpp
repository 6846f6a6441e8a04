/*
 * Builds blank pictures and changes their layers, tracking in drawn which rectangle of a layer may
 * differ from blank. blank() starts with empty rectangles, paste() widens them and resizeLayer()
 * copies only what they cover, so code that changes a layer's pixels without updating its entry
 * would lose them at the next resize. The methods that change a layer call fillDrawn() before they
 * index drawn, since layers may have been set without entries there.
 */
#include "journal/journalpicture.h"

#include "raster/whiteimage.h"
#include "raster/zeroedimage.h"

#include <cstring>

JournalPicture JournalPicture::blank(const QSize &size)
{
    JournalPicture picture;
    for (int i = 0; i < LayerCount; ++i) {
        QImage layer = blankLayer(i, size);
        if (layer.isNull())
            return {};
        picture.layers.append(std::move(layer));
        picture.drawn.append(QRect());
    }
    picture.layerOpacity = QList<qint32>(LayerCount, 255);
    return picture;
}

QImage JournalPicture::blankLayer(int index, const QSize &size)
{
    return index == 0 ? WhiteImage::create(size, Format) : ZeroedImage::create(size, Format);
}

bool JournalPicture::isBlankLayer(const QImage &layer, int index)
{
    if (layer.format() != Format)
        return false;
    const quint32 pixel = index == 0 ? 0xffffffffu : 0u;
    // Held once: the calls would be made for every pixel of four 4K layers.
    const int width = layer.width(), height = layer.height();
    for (int y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const quint32 *>(layer.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if (row[x] != pixel)
                return false;
        }
    }
    return true;
}

bool JournalPicture::isBlank() const
{
    for (int i = 0; i < layers.size(); ++i) {
        if (!isBlankLayer(layers[i], i))
            return false;
    }
    // A picture with no layers passes the loop, so it is turned down here.
    return !isNull();
}

bool JournalPicture::clearLayer(int index, const QSize &size)
{
    QImage layer = blankLayer(index, size);
    if (layer.isNull())
        return false;
    layers[index] = std::move(layer);
    fillDrawn();
    drawn[index] = QRect();
    return true;
}

bool JournalPicture::resizeLayer(int index, const QSize &size)
{
    QImage &layer = layers[index];
    if (layer.size() == size)
        return true;
    QImage resized = blankLayer(index, size);
    if (resized.isNull())
        return false;
    fillDrawn();
    // Drawn pixels at (10, 10), 50 x 30, in a layer resized to 40 x 100 leave 30 x 30 to copy, 120
    // bytes a row. Where nothing was drawn the rectangle is empty and the loop does not run.
    const QRect kept = drawn[index] & resized.rect();
    const size_t rowBytes = size_t(kept.width()) * 4;
    for (int y = kept.top(); y <= kept.bottom(); ++y)
        memcpy(resized.scanLine(y) + kept.left() * 4, layer.constScanLine(y) + kept.left() * 4,
               rowBytes);
    layer = std::move(resized);
    drawn[index] = kept;
    return true;
}

void JournalPicture::paste(int index, const QPoint &origin, const QImage &pixels)
{
    QImage &layer = layers[index];
    const QRect place = QRect(origin, pixels.size()) & layer.rect();
    if (place.isEmpty())
        return;
    fillDrawn();
    // A patch that is the whole layer becomes it, shared, without a copy.
    if (place == layer.rect() && origin == QPoint(0, 0) && pixels.format() == Format) {
        layer = pixels;
        drawn[index] = layer.rect();
        return;
    }
    const size_t rowBytes = size_t(place.width()) * 4;
    // The patch's columns left of the layer: a patch 10 pixels wide at x = -3 skips 3 and copies
    // 7, which is 28 bytes a row.
    const int skipped = place.left() - origin.x();
    for (int y = 0; y < place.height(); ++y) {
        memcpy(layer.scanLine(place.top() + y) + place.left() * 4,
               pixels.constScanLine(place.top() - origin.y() + y) + skipped * 4, rowBytes);
    }
    // The bounding rectangle of both, so it may take in blank pixels but does not miss drawn ones.
    drawn[index] |= place;
}

void JournalPicture::fillDrawn()
{
    for (qsizetype i = drawn.size(); i < layers.size(); ++i)
        drawn.append(layers[i].rect());
}
