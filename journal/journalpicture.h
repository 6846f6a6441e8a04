#ifndef JOURNALPICTURE_H
#define JOURNALPICTURE_H

#include "raster/rasterconstants.h"
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QSize>

// The picture as the journal keeps it: the five layers (bottom first), each
// layer's opacity entry (negative while hidden), the current layer and when
// the last step that made it finished.
class JournalPicture
{
public:
    static constexpr int LayerCount = Raster::StartLayerCount;
    static constexpr QImage::Format Format = Raster::LayerFormat;

    // Five blank layers of size: white at the bottom, transparent above.
    static JournalPicture blank(const QSize &size);
    // A layer of size filled as a new area of layer index is: white at the
    // bottom, transparent above.
    static QImage blankLayer(int index, const QSize &size);
    // Resizes layer index to size, keeping its pixels at their places and
    // filling new area as blankLayer() does.
    void resizeLayer(int index, const QSize &size);

    bool isNull() const { return layers.size() != LayerCount; }
    // Whether every layer is as a new picture has it: nothing drawn.
    bool isBlank() const;
    static bool isBlankLayer(const QImage &layer, int index);

    QList<QImage> layers;
    QList<qint32> layerOpacity;
    int currentLayer = 0;
    QDateTime time;
};

#endif // JOURNALPICTURE_H
