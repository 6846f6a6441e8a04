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

void JournalPicture::resizeLayer(int index, const QSize &size)
{
    QImage &layer = layers[index];
    if (layer.size() == size)
        return;
    QImage resized = blankLayer(index, size);
    QPainter painter(&resized);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, layer);
    painter.end();
    layer = std::move(resized);
}
