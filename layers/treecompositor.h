#ifndef TREECOMPOSITOR_H
#define TREECOMPOSITOR_H

#include "layers/layertree.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <vector>

// Flattens a layer tree as OpenRaster 0.0.5 defines it, with GroupCompositor
// and the blend modes of raster/blendmode: each shown layer at its position,
// with its opacity and its composite-op, isolated groups composited on their
// own first, pass-through groups onto what lies below them. An unknown
// composite-op is drawn as source-over. Images are premultiplied ARGB32.
class TreeCompositor
{
public:
    // True for the composite-ops composited as the format defines them.
    static bool knowsBlendMode(const QString &compositeOp);

    // Draws the nodes, bottom first, onto target, whose top-left corner is
    // at origin in the coordinates of the nodes' group. False where there was
    // no memory for a group's buffer.
    static bool compose(const std::vector<const LayerNode *> &bottomFirst, QImage *target,
                        const QPoint &origin = QPoint());
    // The children of a group, which lists them topmost first, the same way.
    static bool composeChildren(const LayerNode &group, QImage *target,
                                const QPoint &origin = QPoint());

    // The whole picture at its size over the background; a null image where
    // memory ran out.
    static QImage flattened(const LayerTree &tree, const QColor &background = Qt::transparent);

    // The most group buffers of the picture's size composing the tree holds
    // at once, besides the result (an upper bound).
    static int bufferDepth(const LayerTree &tree);

    // Blends source, placed at position in the target's coordinates, onto
    // target with the opacity and the composite-op.
    static void blend(QImage *target, const QImage &source, const QPoint &position, qreal opacity,
                      const QString &compositeOp);
};

#endif // TREECOMPOSITOR_H
