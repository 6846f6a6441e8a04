/*
 * Creates, tests and resizes the layers of a journal picture. blankLayer() decides what an empty
 * layer looks like, and blank(), isBlankLayer() and resizeLayer() all build on it, so a change
 * there reaches them together.
 */
#include "journal/journalpicture.h"

#include <QPainter>

JournalPicture JournalPicture::blank(const QSize &size)
{
    JournalPicture picture;
    for (int i = 0; i < LayerCount; ++i)
        picture.layers.append(blankLayer(i, size));
    picture.layerOpacity = QList<qint32>(LayerCount, 255);
    return picture;
}

QImage JournalPicture::blankLayer(int index, const QSize &size)
{
    QImage layer(size, Format);
    layer.fill(index == 0 ? Qt::white : Qt::transparent);
    return layer;
}

bool JournalPicture::isBlankLayer(const QImage &layer, int index)
{
    // The pixels are compared below as raw 32-bit words, which holds for this format only; a layer
    // in another format counts as not blank.
    if (layer.format() != Format)
        return false;
    const QImage blank = blankLayer(index, QSize(1, 1));
    const quint32 pixel = *reinterpret_cast<const quint32 *>(blank.constBits());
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
    // With no layers the loop finds nothing drawn, so a null picture is ruled out here.
    return !isNull();
}

void JournalPicture::resizeLayer(int index, const QSize &size)
{
    QImage &layer = layers[index];
    if (layer.size() == size)
        return;
    QImage resized = blankLayer(index, size);
    QPainter painter(&resized);
    // Source mode copies alpha as it is; the default mode would blend translucent pixels of the
    // bottom layer into the white.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, layer);
    painter.end();
    layer = std::move(resized);
}
