#include "canvas/layercompositor.h"

#include "canvas/frameblit.h"
#include "raster/memorybudget.h"
#include "raster/pagepopulator.h"
#include "raster/zeroedimage.h"

#include <QBrush>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace {

// Where the composite shows on the view: a layer rectangle within source,
// magnified onto the target that shows source.
QRect shownAt(const QRect &part, const QRect &source, const QRect &target, int zoom)
{
    return QRect(target.topLeft() + (part.topLeft() - source.topLeft()) * zoom, part.size() * zoom);
}

const QRgb BottomBlank = 0xffffffff; // the bottom layer's blank colour, white

// The smallest rectangle of whole 64 x 64 tiles that holds rect.
QRect alignedToTiles(const QRect &rect)
{
    constexpr int Tile = 64;
    const auto down
            = [](int v) { return v >= 0 ? v / Tile * Tile : -((-v + Tile - 1) / Tile * Tile); };
    return QRect(QPoint(down(rect.left()), down(rect.top())),
                 QPoint(down(rect.right()) + Tile - 1, down(rect.bottom()) + Tile - 1));
}

// The parts of a outside b: at most four rectangles, and none of a's rows
// split more than once. A repaint's areas are a rectangle or two, which this
// cuts without building a region.
class Outside
{
public:
    Outside(const QRect &a, const QRect &b)
    {
        const QRect inside = a & b;
        if (inside.isEmpty()) {
            add(a);
            return;
        }
        add(QRect(a.left(), a.top(), a.width(), inside.top() - a.top()));
        add(QRect(QPoint(a.left(), inside.bottom() + 1), a.bottomRight()));
        add(QRect(QPoint(a.left(), inside.top()), QPoint(inside.left() - 1, inside.bottom())));
        add(QRect(QPoint(inside.right() + 1, inside.top()), QPoint(a.right(), inside.bottom())));
    }
    const QRect *begin() const { return parts; }
    const QRect *end() const { return parts + count; }

private:
    void add(const QRect &part)
    {
        if (!part.isEmpty())
            parts[count++] = part;
    }

    QRect parts[4];
    int count = 0;
};

} // namespace

namespace {

// Where a repaint writes: through a painter, which draws what it cannot
// write straight, or straight into a frame.
struct PainterTarget
{
    QPainter &painter;

    bool fill(const QRect &at, QRgb colour)
    {
        if (!FrameBlit::fill(painter, at, colour))
            painter.fillRect(at, QColor(colour));
        return true;
    }
    bool show(const QRect &at, const QImage &composite, const QRect &part, int zoom)
    {
        const bool blitted = zoom == 1
                ? FrameBlit::copy(painter, at, composite, part.topLeft())
                : FrameBlit::magnify(painter, at, composite, part.topLeft(), zoom);
        if (!blitted)
            painter.drawImage(at, composite, part);
        return true;
    }
};

struct FrameTarget
{
    const FrameBlit::Frame &frame;

    bool fill(const QRect &at, QRgb colour) { return FrameBlit::fill(frame, at, colour); }
    bool show(const QRect &at, const QImage &composite, const QRect &part, int zoom)
    {
        return zoom == 1 ? FrameBlit::copy(frame, at, composite, part.topLeft())
                         : FrameBlit::magnify(frame, at, composite, part.topLeft(), zoom);
    }
};

} // namespace

bool LayerCompositor::paint(QPainter &painter, const QList<QImage> &layers,
                            const QList<qint32> &layerOpacity, const QRect &source,
                            const QRect &target, const QBrush &background, int zoom)
{
    PainterTarget to{painter};
    if (!paintComposite(to, layers, layerOpacity, source, target, background, zoom))
        drawLayers(painter, layers, layerOpacity, source, target, background, zoom);
    return true;
}

bool LayerCompositor::paint(const FrameBlit::Frame &frame, const QList<QImage> &layers,
                            const QList<qint32> &layerOpacity, const QRect &source,
                            const QRect &target, const QBrush &background, int zoom)
{
    FrameTarget to{frame};
    return paintComposite(to, layers, layerOpacity, source, target, background, zoom);
}

// Shows source from the composite, brought up to date, and its blank parts
// filled. False where there is no composite to show or a part could not be
// written.
template<typename Target>
bool LayerCompositor::paintComposite(Target &to, const QList<QImage> &layers,
                                     const QList<qint32> &layerOpacity, const QRect &source,
                                     const QRect &target, const QBrush &background, int zoom)
{
    // The composite is opaque: it needs a background of one opaque colour.
    if (background.style() != Qt::SolidPattern || !background.isOpaque()
        || !sync(layers, layerOpacity, background.color().rgba()))
        return false;
    // Where no visible layer holds anything, the view shows the bottom
    // layer's white, or the background beyond it or with it hidden.
    const QRect shown = source & content;
    const bool bottomShown = layerOpacity.value(0) >= 0 && !layers.isEmpty();
    bool written = true;
    const auto fill = [&](const QRect &part, QRgb colour) {
        written = to.fill(shownAt(part, source, target, zoom), colour) && written;
    };
    for (const QRect &blank : Outside(source, content)) {
        if (!bottomShown) {
            fill(blank, backgroundColour);
            continue;
        }
        const QRect white = blank & layers.at(0).rect();
        if (!white.isEmpty())
            fill(white, BottomBlank);
        for (const QRect &beyond : Outside(blank, white))
            fill(beyond, backgroundColour);
    }
    if (shown.isEmpty())
        return written;
    if (dirty.isEmpty() && composed.contains(content)) {
        // A repaint during a stroke: what changed since the last is one
        // rectangle, mostly all of it shown now.
        const QRect since = std::exchange(recent, QRect());
        const QRect changed = since & shown;
        for (const QRect &later : Outside(since, shown))
            dirty += later;
        if (!changed.isEmpty()) {
            if (composesDirectly(layers, changed))
                composeDirectly(layers, changed, changed);
            else
                compose(layers, changed, changed);
        }
    } else {
        if (!recent.isEmpty())
            dirty += std::exchange(recent, QRect());
        // What the content newly reaches, then what changed there and
        // shows. The composited area grows in whole tiles: a stroke widens
        // the content by a few pixels a move, and a strip that thin costs
        // its rows' overhead every time. Beyond the content every layer is
        // blank, which compose() fills, and so is the content's bounding
        // rectangle beyond the edits that landed outside the composited
        // area: a stroke's band across it, mostly.
        if (!composed.contains(content)) {
            const QRect grown = (composed | alignedToTiles(content)) & composite.rect();
            const QRegion reached = QRegion(grown) - composed;
            compose(layers, reached, beyond);
            dirty -= reached;
            composed = grown;
            if (composed.contains(beyond))
                beyond = QRect();
        }
        const QRegion changed = dirty & shown;
        if (!changed.isEmpty()) {
            compose(layers, changed, composite.rect());
            dirty -= changed;
        }
    }
    return to.show(shownAt(shown, source, target, zoom), composite, shown, zoom) && written;
}

// Brings what is known up to date with the layers as they are. False where
// the composite cannot be had (no memory for it).
bool LayerCompositor::sync(const QList<QImage> &layers, const QList<qint32> &layerOpacity,
                           QRgb background)
{
    if (background != backgroundColour) {
        backgroundColour = background;
        stale = true;
    }
    QSize size;
    QRect bounds;
    for (int i = 0; i < layers.size(); ++i) {
        const QImage &layer = layers.at(i); // read only: must not detach the list
        Known &k = entry(i);
        if (k.key != layer.cacheKey()) { // changed behind the canvas's back
            k.key = layer.cacheKey();
            k.content = layer.rect();
            stale = true;
        }
        k.content &= layer.rect();
        const bool visible = layerOpacity.value(i) >= 0;
        if (visible != k.visible) {
            k.visible = visible;
            stale = true;
        }
        if (visible)
            bounds |= k.content;
        size = size.expandedTo(layer.size());
    }
    known.resize(layers.size());
    content = bounds;
    if (composite.size() != size) {
        composite = QImage();
        stale = true;
    }
    if (content.isEmpty()) // nothing to composite: keep no buffer for it
        composite = QImage();
    else if (composite.isNull()) {
        // The bytes in use count the composite: a larger one is asked for
        // once the old one has gone.
        if (!budget || budget->allows(MemoryBudget::imageBytes(size, CompositeFormat))) {
            composite = ZeroedImage::create(size, CompositeFormat);
            // Its pages made ready in the background: the strokes that widen
            // the content then find them instead of waiting for the kernel
            // to give each row its page.
            PagePopulator::populate(composite);
        }
        stale = true;
    }
    if (stale) {
        changedAll = true;
        composed = QRect();
        dirty = QRegion();
        recent = QRect();
        beyond = content;
        stale = false;
    }
    return content.isEmpty() || !composite.isNull();
}

// Composites the visible layers over the background into the composite under
// area. Outside its content, or outside edited, a layer holds its blank
// colour: the bottom one's white is filled instead of blended, the others'
// transparency left out.
void LayerCompositor::compose(const QList<QImage> &layers, const QRegion &area, const QRect &edited)
{
    if (composesDirectly(layers, area.boundingRect())) {
        for (const QRect &part : area)
            composeDirectly(layers, part, edited);
        return;
    }
    QRegion white;
    if (!layers.isEmpty() && known.at(0).visible)
        white = (area & layers.at(0).rect()) - (known.at(0).content & edited);
    QPainter composer(&composite);
    composer.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect &part : area - white)
        composer.fillRect(part, QColor(backgroundColour));
    for (const QRect &part : white)
        composer.fillRect(part, QColor(BottomBlank));
    composer.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (int i = 0; i < layers.size(); ++i) {
        const QRect painted = known.at(i).content & edited;
        if (!known.at(i).visible || painted.isEmpty())
            continue;
        const QImage &layer = layers.at(i);
        for (const QRect &part : area &painted)
            composer.drawImage(part.topLeft(), layer, part);
    }
}

// A repaint's few hundred pixels cost a painter far more to set up than to
// blend; there the composite is written directly, with the raster engine's
// own arithmetic, so that the pixels are the same.
bool LayerCompositor::composesDirectly(const QList<QImage> &layers, const QRect &bounds)
{
    if (qint64(bounds.width()) * bounds.height() > DirectArea)
        return false;
    return std::all_of(layers.begin(), layers.end(), [](const QImage &layer) {
        return layer.format() == QImage::Format_ARGB32_Premultiplied;
    });
}

// The bottom layer's content is blended straight onto the background; the
// rest of it is filled with its white, and beyond it the background.
void LayerCompositor::composeDirectly(const QList<QImage> &layers, const QRect &part,
                                      const QRect &edited)
{
    if (!layers.isEmpty() && known.at(0).visible) {
        const QRect inBottom = part & layers.at(0).rect();
        for (const QRect &beyond : Outside(part, inBottom))
            fillPart(beyond, backgroundColour);
        const QRect painted = inBottom & known.at(0).content & edited;
        for (const QRect &white : Outside(inBottom, painted))
            fillPart(white, BottomBlank);
        if (!painted.isEmpty())
            blendPart(layers.at(0), painted, backgroundColour | 0xff000000u);
    } else {
        fillPart(part, backgroundColour);
    }
    for (int i = 1; i < layers.size(); ++i) {
        const QRect painted = part & known.at(i).content & edited;
        if (known.at(i).visible && !painted.isEmpty())
            blendPart(layers.at(i), painted, 0);
    }
}

// The composite under part, in one opaque colour.
void LayerCompositor::fillPart(const QRect &part, QRgb colour)
{
    const QRect clipped = part & composite.rect();
    uchar *const bits = composite.bits();
    const qsizetype line = composite.bytesPerLine();
    const QRgb value = colour | 0xff000000u;
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        std::fill_n(reinterpret_cast<QRgb *>(bits + y * line) + clipped.left(), clipped.width(),
                    value);
}

namespace {

// Source-over of a premultiplied pixel s onto d as the raster engine blends:
// s + d * (255 - alpha of s), each channel x * a rounded as (t + (t >> 8) +
// 0x80) >> 8, which leaves d whole under a transparent s and nothing of it
// under an opaque one.
inline QRgb over(QRgb s, QRgb d)
{
    const uint a = qAlpha(~s);
    uint rb = (d & 0xff00ff) * a;
    rb = ((rb + ((rb >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    uint ag = ((d >> 8) & 0xff00ff) * a;
    ag = (ag + ((ag >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return s + (ag | rb);
}

} // namespace

// A premultiplied layer source-over onto the composite under part, or onto
// one opaque colour (an opaque under), which then need not be filled first.
void LayerCompositor::blendPart(const QImage &layer, const QRect &part, QRgb under)
{
    const QRect clipped = part & composite.rect() & layer.rect();
    uchar *const bits = composite.bits();
    const qsizetype line = composite.bytesPerLine();
    const uchar *const from = layer.constBits();
    const qsizetype fromLine = layer.bytesPerLine();
    const int width = clipped.width();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        QRgb *to = reinterpret_cast<QRgb *>(bits + y * line) + clipped.left();
        const QRgb *source = reinterpret_cast<const QRgb *>(from + y * fromLine) + clipped.left();
        // Most pixels are opaque or transparent, and cheaper taken so.
        if (qAlpha(under) == 255) {
            for (int x = 0; x < width; ++x) {
                const QRgb s = source[x];
                to[x] = s >= 0xff000000u ? s : s == 0 ? under : over(s, under);
            }
        } else {
            for (int x = 0; x < width; ++x) {
                const QRgb s = source[x];
                if (s >= 0xff000000u)
                    to[x] = s;
                else if (s != 0)
                    to[x] = over(s, to[x]);
            }
        }
    }
}

// A stroke's pieces overlap one another: while a piece lies close to those
// before it, the bounding rectangle of them grows instead of the region,
// whose union of overlapping rectangles costs far more than compositing the
// few pixels the rectangle adds.
void LayerCompositor::markDirty(const QRect &rect)
{
    const auto area = [](const QRect &r) { return qint64(r.width()) * r.height(); };
    const QRect merged = recent | rect;
    if (area(merged) <= 2 * (area(recent) + area(rect))) {
        recent = merged;
        return;
    }
    dirty += recent;
    recent = rect;
}

LayerCompositor::Known &LayerCompositor::entry(int index)
{
    if (known.size() <= index)
        known.resize(index + 1);
    return known[index];
}

void LayerCompositor::layerChanged(int index, const QRect &layerRect, qint64 keyBefore,
                                   const QImage &layer)
{
    Known &k = entry(index);
    if (k.key != keyBefore) { // it changed unannounced before: all of it is unknown
        k.content = layer.rect();
        stale = true; // and what was composited of it may show the layer as it was
    }
    layerRestored(index, layerRect, layer);
}

void LayerCompositor::layerRestored(int index, const QRect &layerRect, const QImage &layer)
{
    Known &k = entry(index);
    const QRect changed = layerRect & layer.rect();
    k.key = layer.cacheKey();
    k.content |= changed;
    changedArea |= changed;
    if (composed.intersects(changed))
        markDirty(changed & composed);
    if (!composed.contains(changed))
        beyond |= changed;
}

QRect LayerCompositor::takeChanges(const QList<QImage> &layers, const QList<qint32> &layerOpacity,
                                   QRgb background)
{
    sync(layers, layerOpacity, background);
    QRect all;
    for (const QImage &layer : layers)
        all |= layer.rect();
    const QRect changed = changedAll ? all : changedArea & all;
    changedAll = false;
    changedArea = QRect();
    return changed;
}

void LayerCompositor::markBlank(int index, const QImage &layer)
{
    Known &k = entry(index);
    k.key = layer.cacheKey();
    k.content = QRect();
    stale = true;
}

bool LayerCompositor::isBlank(int index, const QImage &layer) const
{
    return index < known.size() && known.at(index).key == layer.cacheKey()
            && known.at(index).content.isEmpty();
}

void LayerCompositor::layerGrown(int index, qint64 keyBefore, const QImage &layer)
{
    Known &k = entry(index);
    if (k.key == keyBefore)
        k.key = layer.cacheKey();
    stale = true;
}

// Draws the background and then every visible layer straight onto the view.
void LayerCompositor::drawLayers(QPainter &painter, const QList<QImage> &layers,
                                 const QList<qint32> &layerOpacity, const QRect &source,
                                 const QRect &target, const QBrush &background, int zoom) const
{
    painter.fillRect(target, background);
    for (int i = 0; i < layers.size(); ++i) {
        if (layerOpacity.value(i) < 0)
            continue;
        const QImage &layer = layers.at(i); // read only: must not detach the list
        const QRect visible = source & layer.rect();
        if (visible.isEmpty())
            continue;
        painter.drawImage(shownAt(visible, source, target, zoom), layer, visible);
    }
}
