/*
 * Groups the children of a layer tree's root into at most SlotCount places, composites each group
 * into one image, and rebuilds a tree from those images once they are edited. build() has to
 * succeed first: it fills the original tree and the places, which picture() hands out and
 * treeWith() compares the edited layers against. The root's children run topmost first, the item
 * lists bottom first, so indices are converted between the two orders. treeWith() leaves this
 * mapping alone and gives the one for the new tree through saved.
 */
#include "io/fivelayermapping.h"

#include "layers/treecompositor.h"

#include <cstring>

namespace {

bool anyVisible(const std::vector<LayerNode> &children, const std::vector<int> &items)
{
    for (const int item : items) {
        if (children[size_t(item)].visible)
            return true;
    }
    return false;
}

// Whether every pixel of the image outside the rectangle at its corner is
// the same blank one (transparent, or the white a bottom layer grows with).
bool blankOutside(const QImage &image, const QSize &inside)
{
    if (image.size() == inside)
        return true;
    // The bottom right pixel lies outside the rectangle as soon as the image is larger in either
    // direction. Transparent and opaque white have the same bits with and without premultiplied
    // alpha, so the value from pixel() can be compared with raw scan line words.
    const QRgb first = image.pixel(image.width() - 1, image.height() - 1);
    if (first != 0 && first != 0xffffffffu)
        return false;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        // Rows beside the rectangle start at its right edge, rows below it at 0. For a 12x10 image
        // around 10x8, rows 0 to 7 check columns 10 and 11, rows 8 and 9 check all twelve.
        for (int x = y < inside.height() ? inside.width() : 0; x < image.width(); ++x) {
            if (line[x] != first)
                return false;
        }
    }
    return true;
}

} // namespace

bool FiveLayerMapping::isBackground(const LayerNode &node)
{
    for (const LayerNode::Attribute &attribute : node.otherAttributes) {
        if (attribute.name.startsWith(QLatin1String("mypaint:background-tile")))
            return true;
    }
    return false;
}

bool FiveLayerMapping::build(const LayerTree &tree, QStringList *notices)
{
    original = tree;
    const std::vector<LayerNode> &children = original.root.children;
    std::vector<std::vector<int>> units;
    int mergedDown = 0;
    for (int i = int(children.size()) - 1; i >= 0; --i) {
        const LayerNode &item = children[size_t(i)];
        if (isBackground(item))
            continue;
        const QString mode = item.blendMode();
        const bool blends = item.visible && mode != QLatin1String("svg:src-over")
                && TreeCompositor::knowsBlendMode(mode);
        // A blending layer joins only a unit that shows something; over a wholly hidden one it
        // starts its own. From the bottom, a normal A with multiplying B and C gives one unit {A,
        // B, C} and counts two merges; with A hidden it gives {A} and {B, C}.
        if (blends && !units.empty() && anyVisible(children, units.back())) {
            units.back().push_back(i);
            ++mergedDown;
        } else {
            units.push_back({i});
        }
    }
    if (mergedDown > 0)
        *notices << tr("%n layer(s) with a blend mode were merged into the layer below.", nullptr,
                       mergedDown);
    if (units.size() > size_t(SlotCount)) {
        *notices << tr("The picture has %1 layers; layers %2 to %1 were merged into L%2.")
                            .arg(units.size())
                            .arg(SlotCount);
        // Appending in order keeps the items bottom first. With five places and seven units, the
        // last place takes units 4, 5 and 6.
        for (size_t i = SlotCount; i < units.size(); ++i)
            units[SlotCount - 1].insert(units[SlotCount - 1].end(), units[i].begin(),
                                        units[i].end());
        units.resize(SlotCount);
    }

    QImage blank(original.size, LayeredPicture::Format);
    // An empty picture size gives a null image too, so it also ends here.
    if (blank.isNull())
        return false;
    blank.fill(Qt::transparent);
    // A child lies on the picture's corner when its position cancels the root's: with the root at
    // (10, 5), that is (-10, -5).
    const QPoint origin = -original.root.position;
    for (int s = 0; s < SlotCount; ++s) {
        Slot &slot = places[s];
        slot = Slot();
        if (size_t(s) >= units.size()) {
            slot.shown = blank;
            continue;
        }
        slot.items = units[size_t(s)];
        // A layer whose items are all hidden keeps them, hidden.
        slot.visible = anyVisible(children, slot.items);
        const LayerNode &first = children[size_t(slot.items.front())];
        // Compositing such a layer alone would only copy its pixels. Its visibility does not
        // matter here, as the slot carries that.
        if (slot.items.size() == 1 && !first.isGroup() && first.opacity >= 1
            && first.blendMode() == QLatin1String("svg:src-over") && first.position == origin
            && first.image.size() == original.size
            && first.image.format() == LayeredPicture::Format) {
            slot.shown = first.image; // the layer as it is, shared
            continue;
        }
        // These are copies, so that showing the items of a hidden slot for compositing leaves the
        // original tree as it was. The slot then has pixels to display when the user turns it on.
        std::vector<LayerNode> shownItems;
        for (const int item : slot.items) {
            shownItems.push_back(children[size_t(item)]);
            if (!slot.visible)
                shownItems.back().visible = true;
        }
        // Pointers are taken only after the copies are complete, since a growing vector would move
        // its elements.
        std::vector<const LayerNode *> bottomFirst;
        for (const LayerNode &item : shownItems)
            bottomFirst.push_back(&item);
        slot.shown = QImage(original.size, LayeredPicture::Format);
        if (slot.shown.isNull())
            return false;
        slot.shown.fill(Qt::transparent);
        if (!TreeCompositor::compose(bottomFirst, &slot.shown, origin))
            return false;
    }
    return true;
}

LayeredPicture FiveLayerMapping::picture() const
{
    LayeredPicture picture;
    for (const Slot &slot : places)
        picture.layers.append({slot.shown, slot.visible});
    return picture;
}

// The edited layer still holds the pixels it was given, in the picture and
// around it (where the canvas grew it with blank ones).
bool FiveLayerMapping::unchanged(const Slot &slot, const QImage &edited) const
{
    const QImage &shown = slot.shown;
    if (edited.size() == shown.size())
        return edited == shown;
    if (edited.width() < shown.width() || edited.height() < shown.height()
        || edited.format() != shown.format())
        return false;
    // The formats are equal by now, and a pixel takes 4 bytes. Only the shown width is compared,
    // as the rows of the larger image go on beyond it.
    const size_t rowBytes = size_t(shown.width()) * 4;
    for (int y = 0; y < shown.height(); ++y) {
        if (std::memcmp(edited.constScanLine(y), shown.constScanLine(y), rowBytes) != 0)
            return false;
    }
    return blankOutside(edited, shown.size());
}

LayerTree FiveLayerMapping::treeWith(const LayeredPicture &edited,
                                     std::shared_ptr<FiveLayerMapping> *saved) const
{
    LayerTree out = original;
    std::vector<LayerNode> bottomFirst(original.root.children.rbegin(),
                                       original.root.children.rend());
    const int count = int(bottomFirst.size());
    const auto bottomIndex = [count](int item) { return count - 1 - item; };
    // Merged nodes are marked here and dropped later, because erasing them at once would shift the
    // positions that the other slots' items refer to.
    std::vector<bool> removed(size_t(count), false);
    std::vector<LayerNode> addedOnTop;
    std::vector<int> addedSlot;
    // Stays -1 for a node that no slot holds, such as the background, which is therefore carried
    // over untouched.
    std::vector<int> slotOfBottom(size_t(count), -1);
    Slot next[SlotCount];
    for (int s = 0; s < SlotCount; ++s) {
        const Slot &slot = places[s];
        next[s] = slot;
        for (const int item : slot.items)
            slotOfBottom[size_t(bottomIndex(item))] = s;
        if (s >= edited.layers.size())
            continue;
        const LayeredPicture::Layer &layer = edited.layers.at(s);
        if (unchanged(slot, layer.image)) {
            // A mere change of visibility goes to each item of the slot, so groups and merged
            // layers survive it with their pixels and blend modes.
            if (layer.visible != slot.visible) {
                for (const int item : slot.items)
                    bottomFirst[size_t(bottomIndex(item))].visible = layer.visible;
                next[s].visible = layer.visible;
            }
            continue;
        }
        next[s].shown = layer.image;
        next[s].visible = layer.visible;
        out.size = out.size.expandedTo(layer.image.size());
        LayerNode node = LayerNode::raster(QStringLiteral("L%1").arg(s + 1), layer.image,
                                           -original.root.position);
        node.visible = layer.visible;
        if (slot.items.empty()) {
            addedOnTop.push_back(node);
            addedSlot.push_back(s);
            continue;
        }
        const LayerNode &first = bottomFirst[size_t(bottomIndex(slot.items.front()))];
        if (slot.items.size() == 1 && !first.isGroup()) {
            // Its name and the attributes of other programs stay.
            node.name = first.name;
            node.otherAttributes = first.otherAttributes;
        }
        // The new pixels already contain the whole slot, so they take the place of its lowest item
        // and the others go. This assignment overwrites what first refers to, so the name and
        // attributes have to be copied before it.
        bottomFirst[size_t(bottomIndex(slot.items.front()))] = node;
        for (size_t i = 1; i < slot.items.size(); ++i)
            removed[size_t(bottomIndex(slot.items[i]))] = true;
    }

    // The new root, topmost first, and where each of the five layers went.
    std::vector<LayerNode> kept;
    std::vector<int> keptSlot;
    for (int b = 0; b < count; ++b) {
        if (!removed[size_t(b)]) {
            kept.push_back(std::move(bottomFirst[size_t(b)]));
            keptSlot.push_back(slotOfBottom[size_t(b)]);
        }
    }
    for (size_t i = 0; i < addedOnTop.size(); ++i) {
        kept.push_back(std::move(addedOnTop[i]));
        keptSlot.push_back(addedSlot[i]);
    }
    out.root.children.assign(std::make_move_iterator(kept.rbegin()),
                             std::make_move_iterator(kept.rend()));
    if (saved) {
        auto mapping = std::make_shared<FiveLayerMapping>();
        mapping->original = out;
        for (int s = 0; s < SlotCount; ++s) {
            mapping->places[s] = next[s];
            mapping->places[s].items.clear();
        }
        // The nodes in kept have been moved from, but its size still holds. The indices are made
        // anew because removed and added nodes shift them: of four nodes, the bottom one gets
        // index 3.
        const int total = int(kept.size());
        for (int b = 0; b < total; ++b) {
            if (keptSlot[size_t(b)] >= 0)
                mapping->places[keptSlot[size_t(b)]].items.push_back(total - 1 - b);
        }
        *saved = mapping;
    }
    return out;
}
