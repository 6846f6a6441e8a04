#ifndef GROUPCOMPOSITOR_H
#define GROUPCOMPOSITOR_H

#include "raster/compositelayer.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <vector>

// Composites a tree of layers as OpenRaster defines it, within one rectangle
// of the picture, so that a display can recomposite only the part that
// changed: each layer is laid with blendRow, bottom first.
//
// An isolated group is composited over transparency (in a buffer as large
// as its layers reach within the rectangle) and that image is laid with the
// group's mode and opacity. A pass-through group's layers are laid straight
// onto the backdrop; its opacity then mixes the backdrop as it was before
// the group with the result, result = backdrop + opacity * (after -
// backdrop). Of the rules a program could choose, this one keeps a
// pass-through group of source-over layers looking as the same group
// isolated at the same opacity, and fades a group of any modes evenly from
// hidden (0) to plain pass-through (1).
//
// A layer whose mode clears what it does not cover (blendModeClearsUncovered)
// clears its backdrop outside its bounds too.
class GroupCompositor
{
public:
    // Lays layers (bottom first) onto target, whose top-left pixel lies at
    // origin in the picture; a target of another format than
    // Raster::LayerFormat is converted to it first. False, with target partly
    // composited, when the memory for a group's buffer cannot be had.
    static bool composite(const std::vector<CompositeLayer> &layers, QImage *target,
                          const QPoint &origin = QPoint());

    // The layers composited over transparency within area of the picture (an
    // isolated picture, as OpenRaster's root stack is); a null image when the
    // memory cannot be had.
    static QImage render(const std::vector<CompositeLayer> &layers, const QRect &area);
};

#endif // GROUPCOMPOSITOR_H
