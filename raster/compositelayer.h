#ifndef COMPOSITELAYER_H
#define COMPOSITELAYER_H

#include "raster/blendmode.h"

#include <QImage>
#include <QPoint>

#include <vector>

// One layer of a picture as GroupCompositor takes it: a raster layer (an
// image placed at an offset, which may reach beyond the picture on any side)
// or a group of layers, each with its visibility, opacity and blend mode, as
// an OpenRaster stack describes them.
struct CompositeLayer
{
    // A raster layer's pixels, premultiplied (Raster::LayerFormat); unused
    // for a group.
    QImage image;
    // Where the image's top-left pixel lies in the picture.
    QPoint offset;
    // 0 to 1, scaling the layer's (or the group's) alpha.
    qreal opacity = 1.0;
    BlendMode mode = BlendMode::SourceOver;
    bool visible = true;
    bool isGroup = false;
    // A group composited on its own, over transparency, and laid as one
    // image; otherwise (pass-through) its layers are laid straight onto what
    // lies below it. A group with a blend mode other than source-over is
    // always composited on its own: a pass-through group has no image to
    // blend.
    bool isolated = false;
    // A group's layers, bottom first.
    std::vector<CompositeLayer> children;
};

#endif // COMPOSITELAYER_H
