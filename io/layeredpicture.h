#ifndef LAYEREDPICTURE_H
#define LAYEREDPICTURE_H

#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>

// The whole picture as a file holds it: the layers, bottom first, each with
// whether it is shown. Layers may differ in size; all start at the picture's
// top-left corner.
class LayeredPicture
{
public:
    static constexpr QImage::Format Format = QImage::Format_ARGB32_Premultiplied;

    struct Layer
    {
        QImage image;
        bool visible = true;
    };

    LayeredPicture() = default;
    // From the canvas's layers and their opacity entries (negative: hidden).
    LayeredPicture(const QList<QImage> &images, const QList<qint32> &opacities);

    QList<Layer> layers;

    // The smallest size that holds every layer.
    QSize size() const;
    // The visible layers composited bottom first with source-over over the
    // background, at the picture's size: what the canvas shows at zoom 1.
    QImage flattened(const QColor &background = Qt::transparent) const;
};

#endif // LAYEREDPICTURE_H
