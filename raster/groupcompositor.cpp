/*
 * Flattens a layer tree into one pixel buffer by recursion: compose walks a list and hands an
 * image to layImage and a group to composeIsolated or composePassThrough, which call compose again
 * for the group's children. Points and rectangles stay in picture coordinates; a Buffer ties
 * pixels to the rectangle they stand for. The bounds functions keep group buffers and backdrop
 * copies down to the part that can matter. A failed allocation returns false up through the
 * recursion.
 */
#include "raster/groupcompositor.h"

#include "raster/rasterconstants.h"

#include <vector>

namespace {

// An image of the picture's pixels in area, with area's place.
struct Buffer
{
    QImage *image;
    QRect area;

    // The point is in picture coordinates and must lie within area: with area starting at (100,
    // 50), the point (103, 52) is pixel 3 of row 2.
    quint32 *pixelAt(const QPoint &point) const
    {
        return reinterpret_cast<quint32 *>(image->scanLine(point.y() - area.top()))
                + (point.x() - area.left());
    }
};

bool isolated(const CompositeLayer &group)
{
    return group.isolated || group.mode != BlendMode::SourceOver;
}

// Where the layer can leave anything that is not transparent, within area.
QRect contentBounds(const CompositeLayer &layer, const QRect &area)
{
    if (!layer.visible)
        return {};
    if (!layer.isGroup)
        return QRect(layer.offset, layer.image.size()) & area;
    QRect bounds;
    for (const CompositeLayer &child : layer.children)
        bounds |= contentBounds(child, area);
    return bounds;
}

// Where laying the layer can change its backdrop, within area.
QRect effectBounds(const CompositeLayer &layer, const QRect &area)
{
    if (!layer.visible)
        return {};
    // What is laid as one image acts through its own mode. A pass-through group's children act on
    // the backdrop themselves, so a single clearing child widens the result to the whole area.
    if (!layer.isGroup || isolated(layer))
        return blendModeClearsUncovered(layer.mode) ? area : contentBounds(layer, area);
    QRect bounds;
    for (const CompositeLayer &child : layer.children)
        bounds |= effectBounds(child, area);
    return bounds;
}

// Lays image, whose top-left pixel lies at offset, onto the buffer with the
// mode and opacity; where the mode clears what it does not cover, the rest
// of the buffer is blended with transparency.
void layImage(const Buffer &buffer, const QImage &image, const QPoint &offset, BlendMode mode,
              qreal opacity)
{
    // Without overlap this is the null rectangle, top 0 and bottom -1: the loop below does not
    // run, and the clearing pass takes each row as uncovered.
    const QRect covered = QRect(offset, image.size()) & buffer.area;
    for (int y = covered.top(); y <= covered.bottom(); ++y) {
        const auto *source = reinterpret_cast<const quint32 *>(image.constScanLine(y - offset.y()))
                + (covered.left() - offset.x());
        blendRow(mode, buffer.pixelAt(QPoint(covered.left(), y)), source, covered.width(), opacity);
    }
    if (!blendModeClearsUncovered(mode))
        return;
    const std::vector<quint32> nothing(size_t(buffer.area.width()), 0);
    for (int y = buffer.area.top(); y <= buffer.area.bottom(); ++y) {
        quint32 *const row = buffer.pixelAt(QPoint(buffer.area.left(), y));
        if (y < covered.top() || y > covered.bottom()) {
            blendRow(mode, row, nothing.data(), buffer.area.width(), opacity);
            continue;
        }
        // The runs left and right of the image: with the area starting at 10, 100 wide, and
        // columns 30 to 59 covered, they are 20 pixels and, from pixel 50 of the row, another 50.
        blendRow(mode, row, nothing.data(), covered.left() - buffer.area.left(), opacity);
        const int right = covered.right() + 1 - buffer.area.left();
        blendRow(mode, row + right, nothing.data(), buffer.area.width() - right, opacity);
    }
}

// Each channel of count pixels moved from before towards after by opacity:
// before + opacity * (after - before), rounded to the nearest level.
void mixRow(quint32 *after, const quint32 *before, int count, qreal opacity)
{
    // Opacity in 65536ths, so 0.5 is 32768; going from 10 to 21 then adds (11 * 32768 + 32768) >>
    // 16 = 6, giving 16 for 15.5. Sharing one weight among the four channels keeps colour at or
    // below alpha.
    const int weight = int(opacity * 65536 + 0.5);
    auto *const to = reinterpret_cast<uchar *>(after);
    const auto *const from = reinterpret_cast<const uchar *>(before);
    for (int i = 0; i < count * 4; ++i)
        to[i] = uchar(from[i] + (((int(to[i]) - int(from[i])) * weight + 32768) >> 16));
}

bool compose(const std::vector<CompositeLayer> &layers, const Buffer &buffer);

bool composeIsolated(const CompositeLayer &group, const Buffer &buffer)
{
    if (!(group.opacity > 0.0) && !blendModeClearsUncovered(group.mode))
        return true;
    const QRect bounds = contentBounds(group, buffer.area);
    QImage content;
    // Without content the image stays null but is still laid, since a clearing mode then has to
    // clear the whole buffer.
    if (!bounds.isEmpty()) {
        content = QImage(bounds.size(), Raster::LayerFormat);
        if (content.isNull())
            return false;
        content.fill(Qt::transparent);
        if (!compose(group.children, Buffer{&content, bounds}))
            return false;
    }
    layImage(buffer, content, bounds.topLeft(), group.mode, group.opacity);
    return true;
}

bool composePassThrough(const CompositeLayer &group, const Buffer &buffer)
{
    if (group.opacity >= 1.0)
        return compose(group.children, buffer);
    if (!(group.opacity > 0.0))
        return true;
    const QRect changed = effectBounds(group, buffer.area);
    if (changed.isEmpty())
        return true;
    // Taken before the children are laid, because they overwrite the backdrop that the mix needs.
    // The copy's rows count from the top of changed, not of the buffer.
    const QImage before = buffer.image->copy(changed.translated(-buffer.area.topLeft()));
    if (before.isNull())
        return false;
    if (!compose(group.children, buffer))
        return false;
    for (int y = changed.top(); y <= changed.bottom(); ++y)
        mixRow(buffer.pixelAt(QPoint(changed.left(), y)),
               reinterpret_cast<const quint32 *>(before.constScanLine(y - changed.top())),
               changed.width(), group.opacity);
    return true;
}

bool compose(const std::vector<CompositeLayer> &layers, const Buffer &buffer)
{
    for (const CompositeLayer &layer : layers) {
        if (!layer.visible)
            continue;
        if (!layer.isGroup)
            layImage(buffer, layer.image, layer.offset, layer.mode, layer.opacity);
        else if (!(isolated(layer) ? composeIsolated(layer, buffer)
                                   : composePassThrough(layer, buffer)))
            return false;
    }
    return true;
}

} // namespace

bool GroupCompositor::composite(const std::vector<CompositeLayer> &layers, QImage *target,
                                const QPoint &origin)
{
    if (target->isNull())
        return true;
    if (target->format() != Raster::LayerFormat)
        *target = target->convertToFormat(Raster::LayerFormat);
    return compose(layers, Buffer{target, QRect(origin, target->size())});
}

QImage GroupCompositor::render(const std::vector<CompositeLayer> &layers, const QRect &area)
{
    QImage image(area.size(), Raster::LayerFormat);
    if (image.isNull())
        return image;
    // New QImage memory is uninitialised, and blending reads the destination.
    image.fill(Qt::transparent);
    if (!composite(layers, &image, area.topLeft()))
        return {};
    return image;
}
