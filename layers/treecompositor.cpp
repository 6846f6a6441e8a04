/*
 * Turns layer nodes into the CompositeLayer trees that GroupCompositor draws. compose,
 * composeChildren and flattened share one recursive conversion that adds up positions and puts
 * children bottom first, while blend builds a single layer directly. Nothing is kept between
 * calls: pixels land in the caller's target or in the returned image, and a failed composition
 * becomes a null image in flattened.
 */
#include "layers/treecompositor.h"

#include "raster/blendmode.h"
#include "raster/groupcompositor.h"

#include <algorithm>

namespace {

BlendMode modeOf(const QString &compositeOp)
{
    return blendModeFromName(compositeOp.isEmpty() ? QStringLiteral("svg:src-over") : compositeOp)
            .value_or(BlendMode::SourceOver);
}

// The node as the compositor takes it, its pixels shared; base is where its
// parent group's corner lies in the target.
CompositeLayer compositeLayerOf(const LayerNode &node, const QPoint &base)
{
    CompositeLayer layer;
    layer.offset = base + node.position;
    layer.opacity = node.opacity;
    layer.mode = modeOf(node.compositeOp);
    layer.visible = node.visible;
    layer.isGroup = node.isGroup();
    layer.isolated = node.isolate;
    if (!layer.isGroup) {
        layer.image = node.image;
        return layer;
    }
    layer.children.reserve(node.children.size());
    // Children are stored topmost first but drawn bottom first, hence the reverse walk. Passing
    // layer.offset down adds each group's position to its children's: with base (0, 0), a child at
    // (3, 2) in a group at (10, 5) lands at (13, 7).
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
        layer.children.push_back(compositeLayerOf(*it, layer.offset));
    return layer;
}

// Only the deepest branch counts: an isolated group inside another gives 2, two side by side give
// 1. A pass-through group adds nothing itself, but the groups inside it are still counted.
int depthBelow(const LayerNode &group)
{
    int deepest = 0;
    for (const LayerNode &child : group.children) {
        if (child.isGroup() && child.visible)
            deepest = std::max(deepest, depthBelow(child) + (child.composesIsolated() ? 1 : 0));
    }
    return deepest;
}

} // namespace

bool TreeCompositor::knowsBlendMode(const QString &compositeOp)
{
    return compositeOp.isEmpty() || blendModeFromName(compositeOp).has_value();
}

void TreeCompositor::blend(QImage *target, const QImage &source, const QPoint &position,
                           qreal opacity, const QString &compositeOp)
{
    CompositeLayer layer;
    layer.image = source.format() == QImage::Format_ARGB32_Premultiplied
            ? source
            : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    layer.offset = position;
    layer.opacity = opacity;
    layer.mode = modeOf(compositeOp);
    GroupCompositor::composite({layer}, target);
}

bool TreeCompositor::compose(const std::vector<const LayerNode *> &bottomFirst, QImage *target,
                             const QPoint &origin)
{
    std::vector<CompositeLayer> layers;
    layers.reserve(bottomFirst.size());
    for (const LayerNode *node : bottomFirst)
        layers.push_back(compositeLayerOf(*node, -origin));
    return GroupCompositor::composite(layers, target);
}

bool TreeCompositor::composeChildren(const LayerNode &group, QImage *target, const QPoint &origin)
{
    std::vector<const LayerNode *> bottomFirst;
    bottomFirst.reserve(group.children.size());
    for (auto it = group.children.rbegin(); it != group.children.rend(); ++it)
        bottomFirst.push_back(&*it);
    return compose(bottomFirst, target, origin);
}

QImage TreeCompositor::flattened(const LayerTree &tree, const QColor &background)
{
    QImage result(tree.size, QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return result;
    // A new QImage's pixels are uninitialised, and the layers are blended with what the target
    // already holds.
    result.fill(Qt::transparent);
    // The root stack is the picture itself: its layers over transparency,
    // then its opacity.
    if (!composeChildren(tree.root, &result, -tree.root.position))
        return QImage();
    // The second image is skipped where it would change nothing: a visible root at opacity 1 over
    // a fully transparent background. A hidden root is blended at opacity 0, which leaves just the
    // background.
    if (tree.root.opacity < 1 || !tree.root.visible || background.alpha() != 0) {
        QImage over(tree.size, QImage::Format_ARGB32_Premultiplied);
        if (over.isNull())
            return QImage();
        over.fill(background);
        blend(&over, result, QPoint(0, 0), tree.root.visible ? tree.root.opacity : 0,
              QStringLiteral("svg:src-over"));
        return over;
    }
    return result;
}

int TreeCompositor::bufferDepth(const LayerTree &tree)
{
    return depthBelow(tree.root);
}
