#ifndef LAYEREDPICTURE_H
#define LAYEREDPICTURE_H

#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>

#include <memory>

class FiveLayerMapping;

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
    // The layer tree of the file these layers were read from, where they
    // were: a re-save writes it back with these layers in their places.
    std::shared_ptr<const FiveLayerMapping> source;

    // The smallest size that holds every layer.
    QSize size() const;
    // The visible layers composited bottom first with source-over over the
    // background, at the picture's size: what the canvas shows at zoom 1. A
    // single shown layer over no background is that layer, not a copy.
    QImage flattened(const QColor &background = Qt::transparent) const;
};

#endif // LAYEREDPICTURE_H
