/*
 * Holds a picture as a stack of layers, measures it, and paints the visible ones into one image. A
 * lone layer that already has the wanted form skips the painting.
 */
#include "io/layeredpicture.h"

#include <QPainter>

LayeredPicture::LayeredPicture(const QList<QImage> &images, const QList<qint32> &opacities)
{
    // A layer without an opacity entry gets 0 from value() and so counts as visible.
    for (int i = 0; i < images.size(); ++i)
        layers.append({images.at(i), opacities.value(i) >= 0});
}

QSize LayeredPicture::size() const
{
    QSize size(0, 0);
    for (const Layer &layer : layers)
        size = size.expandedTo(layer.image.size());
    return size;
}

QImage LayeredPicture::flattened(const QColor &background) const
{
    const Layer *single = nullptr;
    int shown = 0;
    for (const Layer &layer : layers) {
        if (layer.visible) {
            single = &layer;
            ++shown;
        }
    }
    // A lone 50 x 50 layer beside a hidden 100 x 100 one must still come out at 100 x 100.
    if (shown == 1 && background.alpha() == 0 && single->image.size() == size()
        && single->image.format() == Format)
        return single->image;
    QImage result(size(), Format);
    if (result.isNull())
        return result;
    result.fill(background);
    QPainter painter(&result);
    for (const Layer &layer : layers) {
        if (layer.visible)
            painter.drawImage(0, 0, layer.image);
    }
    return result;
}
