/*
 * Walks the layer tree depth first, each node before its children, and counts nodes by the same
 * walk.
 */
#include "layers/layertree.h"

namespace {

void visitChildren(const LayerNode &node, const std::function<void(const LayerNode &)> &visit)
{
    for (const LayerNode &child : node.children) {
        visit(child);
        visitChildren(child, visit);
    }
}

} // namespace

int LayerTree::nodeCount() const
{
    int count = 0;
    forEachNode([&count](const LayerNode &) { ++count; });
    return count;
}

void LayerTree::forEachNode(const std::function<void(const LayerNode &)> &visit) const
{
    // The root itself is not visited or counted.
    visitChildren(root, visit);
}
