#ifndef LAYERTREE_H
#define LAYERTREE_H

#include "layers/layernode.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSize>

#include <functional>

// A whole picture as a tree of layers: its size, the root group (OpenRaster's
// outermost stack) and what the file held beside the layers that Nibora does
// not use, kept so that a re-save writes it back.
class LayerTree
{
public:
    QSize size;
    LayerNode root = LayerNode::group(QString());
    // The attributes of the image element that Nibora does not use.
    QList<LayerNode::Attribute> imageAttributes;
    // Files of the archive that no layer uses (another program's settings,
    // brushes, background tiles), by name, as they were.
    QList<QPair<QString, QByteArray>> otherFiles;

    bool isEmpty() const { return size.isEmpty(); }
    // Every node below the root, groups too.
    int nodeCount() const;
    // Calls visit on every node below the root, parents before their children.
    void forEachNode(const std::function<void(const LayerNode &)> &visit) const;
};

#endif // LAYERTREE_H
