#ifndef JOURNALPICTURE_H
#define JOURNALPICTURE_H

#include "raster/rasterconstants.h"
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>

// The picture as the journal keeps it: the five layers (bottom first), each
// layer's opacity entry (negative while hidden), the current layer and when
// the last step that made it finished.
class JournalPicture
{
public:
    static constexpr int LayerCount = Raster::StartLayerCount;
    static constexpr QImage::Format Format = Raster::LayerFormat;

    // Five blank layers of size: white at the bottom, transparent above. A
    // null picture where the memory cannot be had.
    static JournalPicture blank(const QSize &size);
    // A layer of size filled as a new area of layer index is: white at the
    // bottom, transparent above. Its memory costs nothing until written; a
    // null image where it cannot be had.
    static QImage blankLayer(int index, const QSize &size);
    // Resizes layer index to size, keeping its pixels at their places and
    // filling new area as blankLayer() does; false, the layer as it was,
    // where the memory cannot be had.
    bool resizeLayer(int index, const QSize &size);
    // Replaces layer index with a blank one of size; false where the memory
    // cannot be had.
    bool clearLayer(int index, const QSize &size);
    // Copies pixels into layer index at origin (clipped to the layer).
    void paste(int index, const QPoint &origin, const QImage &pixels);

    bool isNull() const { return layers.size() != LayerCount; }
    // Whether every layer is as a new picture has it: nothing drawn.
    bool isBlank() const;
    static bool isBlankLayer(const QImage &layer, int index);

    QList<QImage> layers;
    QList<qint32> layerOpacity;
    int currentLayer = 0;
    QDateTime time;
    // Per layer, the part that may hold anything but its blank colour (all
    // of it where there is no entry): a resize copies that part only.
    QList<QRect> drawn;

private:
    // Gives every layer without an entry in drawn its whole rectangle.
    void fillDrawn();
};

#endif // JOURNALPICTURE_H
