#ifndef FIVELAYERMAPPING_H
#define FIVELAYERMAPPING_H

#include "io/layeredpicture.h"
#include "layers/layertree.h"
#include "raster/rasterconstants.h"

#include <QCoreApplication>
#include <QStringList>

#include <vector>

// A layer tree shown on the canvas's five layers, and the way back. The
// picture's top-level layers and groups, bottom first, each become one of the
// five, composited at the picture's size; a shown layer with a blend mode
// joins the one below it, so that it blends with what it lies on, and those
// beyond the fifth join the top one. MyPaint's background layer takes none of
// the five. Writing back, a layer of the five that was not changed leaves its
// part of the tree as it was; a changed one replaces it with its pixels.
class FiveLayerMapping
{
    Q_DECLARE_TR_FUNCTIONS(FiveLayerMapping)

public:
    static constexpr int SlotCount = Raster::StartLayerCount;

    // Maps the tree; false where there was no memory for the five layers.
    // *notices tells what was merged.
    bool build(const LayerTree &tree, QStringList *notices);

    const LayerTree &tree() const { return original; }
    // The five layers, bottom first, at the picture's size.
    LayeredPicture picture() const;
    // The tree with the five layers as edited put in their places, and in
    // *saved (if given) the mapping of that tree onto the same five layers.
    LayerTree treeWith(const LayeredPicture &edited,
                       std::shared_ptr<FiveLayerMapping> *saved = nullptr) const;

    // True for a layer that stands for the picture's paper (MyPaint's
    // background), not for one of its layers.
    static bool isBackground(const LayerNode &node);

private:
    struct Slot
    {
        std::vector<int> items; // indices into the root's children, bottom first
        QImage shown;
        bool visible = true;
    };

    bool unchanged(const Slot &slot, const QImage &edited) const;

    LayerTree original;
    Slot places[SlotCount];
};

#endif // FIVELAYERMAPPING_H
