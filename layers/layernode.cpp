/*
 * Builds the two kinds of layer tree node and decides when one needs compositing in a buffer of
 * its own.
 */
#include "layers/layernode.h"

LayerNode LayerNode::raster(const QString &name, const QImage &image, const QPoint &position)
{
    LayerNode node;
    node.name = name;
    node.image = image;
    node.position = position;
    return node;
}

LayerNode LayerNode::group(const QString &name)
{
    LayerNode node;
    node.kind = Kind::Group;
    node.name = name;
    return node;
}

QString LayerNode::blendMode() const
{
    return compositeOp.isEmpty() ? QStringLiteral("svg:src-over") : compositeOp;
}

bool LayerNode::composesIsolated() const
{
    // blendMode() fills in an empty compositeOp, so none given counts as source-over.
    return isolate || opacity < 1 || blendMode() != QLatin1String("svg:src-over");
}
