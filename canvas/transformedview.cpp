/*
 * Keeps the composited picture at successive halvings, so that a reduced view is drawn from an
 * image near its size instead of from full-size layers. Both paint methods ask for a copy through
 * level(), which first lets refresh() turn the compositor's changes into stale regions and then
 * lets bringUp() recompute the stale pixels of the requested area, each copy from the one below
 * and the first from composites read into scratch. The frame method writes pixels directly and
 * returns false for views it can't serve; the painter method takes turned and unreduced views too.
 * Copies, stale regions and picture size belong together and are dropped together by release().
 */
#include "canvas/transformedview.h"

#include "canvas/canvasview.h"
#include "canvas/layercompositor.h"
#include "raster/memorybudget.h"

#include <QBrush>
#include <QPainter>

#include <cmath>

namespace {

// halve() and mean() handle pixels as 32-bit QRgb with an opaque top byte, so another format here
// needs changes there.
constexpr QImage::Format CopyFormat = QImage::Format_RGB32;
// The copy rows brought up at once: the composite is fetched in bands of
// twice as many rows, so the scratch stays small for any picture.
constexpr int BandRows = 32;

// The copy pixels (halved level times) that cover a layer rectangle.
QRect halved(const QRect &layer, int level)
{
    if (layer.isEmpty())
        return QRect();
    const int step = 1 << level;
    // Floor rather than integer division, which rounds towards zero: at level 2, layer column -1
    // belongs to copy column -1, not 0.
    const auto down = [step](int v) { return int(std::floor(qreal(v) / step)); };
    // Both corners are inclusive, so partly covered copy pixels count: at level 2, layer columns 5
    // to 9 give copy columns 1 to 2.
    return QRect(QPoint(down(layer.left()), down(layer.top())),
                 QPoint(down(layer.right()), down(layer.bottom())));
}

// Rounds up so that an odd last row or column keeps a copy pixel: width 5 gives 3, then 2. Halving
// the previous copy's size gives the same numbers, which bringUp() relies on.
QSize halvedSize(const QSize &size, int level)
{
    const int step = 1 << level;
    return QSize((size.width() + step - 1) / step, (size.height() + step - 1) / step);
}

// The mean of four opaque pixels, each channel rounded to nearest.
inline QRgb mean(QRgb a, QRgb b, QRgb c, QRgb d)
{
    // Red and blue are summed in one word. Four bytes plus the rounding 2 reach at most 1022, ten
    // bits, so blue can't carry into red; the masks then drop the remainders. Values 1, 2, 2, 2
    // give (7 + 2) >> 2 = 2.
    const quint32 rb = (a & 0xff00ff) + (b & 0xff00ff) + (c & 0xff00ff) + (d & 0xff00ff) + 0x20002;
    const quint32 g = (a & 0xff00) + (b & 0xff00) + (c & 0xff00) + (d & 0xff00) + 0x200;
    return 0xff000000u | ((rb >> 2) & 0xff00ff) | ((g >> 2) & 0xff00);
}

// Halves the source pixels from sourceTopLeft into target's rect of to; a
// row or a column beyond the source's first size pixels repeats its last one.
void halve(const QImage &source, const QSize &size, const QPoint &sourceTopLeft, QImage &to,
           const QRect &target)
{
    // The limits come from size, not from the image, because scratch may be larger than the part
    // filled and holds old pixels beyond it.
    const int lastX = size.width() - 1;
    const int lastY = size.height() - 1;
    for (int y = 0; y < target.height(); ++y) {
        const int y0 = qMin(sourceTopLeft.y() + 2 * y, lastY);
        const int y1 = qMin(y0 + 1, lastY);
        const auto *upper = reinterpret_cast<const QRgb *>(source.constScanLine(y0));
        const auto *lower = reinterpret_cast<const QRgb *>(source.constScanLine(y1));
        auto *row = reinterpret_cast<QRgb *>(to.scanLine(target.top() + y)) + target.left();
        for (int x = 0; x < target.width(); ++x) {
            // With a source 5 wide, target column 2 reads column 4 twice, since column 5 doesn't
            // exist.
            const int x0 = qMin(sourceTopLeft.x() + 2 * x, lastX);
            const int x1 = qMin(x0 + 1, lastX);
            row[x] = mean(upper[x0], upper[x1], lower[x0], lower[x1]);
        }
    }
}

// The number of halvings, rounded down: 8 gives 3, and 6 gives 2. Callers needing an exact match
// must compare 1 << level with the reduction, which also catches the cap at Levels.
int levelOf(int reduction)
{
    int level = 0;
    for (int r = reduction; r > 1; r /= 2)
        ++level;
    return qMin(level, TransformedView::Levels);
}

} // namespace

TransformedView::TransformedView(LayerCompositor &compositor) : compositor(compositor) { }

qint64 TransformedView::byteCount() const
{
    qint64 bytes = scratch.sizeInBytes();
    for (const QImage &copy : levels)
        bytes += copy.sizeInBytes();
    return bytes;
}

void TransformedView::release()
{
    for (QImage &copy : levels)
        copy = QImage();
    for (QRegion &region : stale)
        region = QRegion();
    scratch = QImage();
    // An invalid size differs from that of any real picture, so the next refresh() builds the
    // copies again.
    picture = QSize();
}

// Takes the compositor's changes into every copy's stale area; a picture of
// another size makes the copies again. False where they cannot be had.
bool TransformedView::refresh(const QList<QImage> &layers, const QList<qint32> &layerOpacity,
                              const QBrush &background)
{
    QSize size;
    for (const QImage &layer : layers)
        size = size.expandedTo(layer.size());
    const QRect changed = compositor.takeChanges(layers, layerOpacity, background.color().rgba());
    if (size != picture) {
        // The old copies go before the new ones are budgeted and allocated, so the two sets are
        // never held together. On failure the picture size stays unset and the next call tries
        // again.
        release();
        qint64 bytes = 0;
        for (int i = 1; i <= Levels; ++i)
            bytes += MemoryBudget::imageBytes(halvedSize(size, i), CopyFormat);
        if (size.isEmpty() || (budget && !budget->allows(bytes)))
            return false;
        for (int i = 1; i <= Levels; ++i) {
            levels[i] = QImage(halvedSize(size, i), CopyFormat);
            if (levels[i].isNull()) {
                release();
                return false;
            }
            // New copies have undefined pixels, so all of each starts stale.
            stale[i] = QRegion(levels[i].rect());
        }
        picture = size;
        return true;
    }
    if (!changed.isEmpty()) {
        // A change to layer columns 5 to 9 makes columns 2 to 4 of the first copy stale and 1 to 2
        // of the second.
        for (int i = 1; i <= Levels; ++i)
            stale[i] += halved(changed, i) & levels[i].rect();
    }
    return true;
}

const QImage *TransformedView::fetch(const QRect &layerRect, const QList<QImage> &layers,
                                     const QList<qint32> &layerOpacity, const QBrush &background)
{
    if (scratch.width() < layerRect.width() || scratch.height() < layerRect.height()) {
        // Scratch only grows, in each direction separately: 100 by 64 asked for 40 by 200 becomes
        // 100 by 200. The old image is freed first, as its contents aren't needed.
        const QSize size = layerRect.size().expandedTo(scratch.size());
        const qint64 bytes = MemoryBudget::imageBytes(size, CopyFormat);
        scratch = QImage();
        if (budget && !budget->allows(bytes))
            return nullptr;
        scratch = QImage(size, CopyFormat);
        if (scratch.isNull())
            return nullptr;
    }
    const QRect target(QPoint(0, 0), layerRect.size());
    FrameBlit::Frame frame;
    frame.image = &scratch;
    // Direct writing is tried first, and a painter does the work where that is refused. The result
    // starts at scratch's top-left corner and lasts until the next fetch.
    if (!compositor.paint(frame, layers, layerOpacity, layerRect, target, background, 1)) {
        QPainter painter(&scratch);
        painter.setClipRect(target);
        compositor.paint(painter, layers, layerOpacity, layerRect, target, background, 1);
    }
    return &scratch;
}

// Halves what the copy below holds (the composite itself below the first)
// into the copy's stale pixels within area; false where the composite's
// pixels could not be had.
bool TransformedView::bringUp(int index, const QRegion &area, const QList<QImage> &layers,
                              const QList<qint32> &layerOpacity, const QBrush &background)
{
    // A separate region, so stale[index] can shrink inside the loop that walks it.
    const QRegion due = stale[index] & area;
    if (due.isEmpty())
        return true;
    QImage &copy = levels[index];
    for (const QRect &part : due) {
        for (int top = part.top(); top <= part.bottom(); top += BandRows) {
            const QRect band(QPoint(part.left(), top),
                             QPoint(part.right(), qMin(part.bottom(), top + BandRows - 1)));
            const QRect below(band.topLeft() * 2, band.size() * 2);
            if (index == 1) {
                const QImage *pixels = fetch(below, layers, layerOpacity, background);
                if (!pixels)
                    return false;
                halve(*pixels, below.size(), QPoint(0, 0), copy, band);
            } else {
                // Doubling can reach one pixel past an odd-sized copy; halve() repeats the edge
                // there. The recursion refreshes just the pixels this band reads.
                const QRect within = below & levels[index - 1].rect();
                if (!bringUp(index - 1, QRegion(within), layers, layerOpacity, background))
                    return false;
                halve(levels[index - 1], levels[index - 1].size(), below.topLeft(), copy, band);
            }
            // Cleared only once the band is written, so after a failure the finished bands stay
            // valid and the rest is still due.
            stale[index] -= QRegion(band);
        }
    }
    return true;
}

const QImage *TransformedView::level(int index, const QRect &area, const QList<QImage> &layers,
                                     const QList<qint32> &layerOpacity, const QBrush &background)
{
    // refresh() has to come first: it makes the copies and marks what bringUp() must redo. The
    // copy returned is current only within area.
    if (index < 1 || index > Levels || !refresh(layers, layerOpacity, background))
        return nullptr;
    if (!bringUp(index, QRegion(area & levels[index].rect()), layers, layerOpacity, background))
        return nullptr;
    return &levels[index];
}

bool TransformedView::paint(const FrameBlit::Frame &frame, const QRect &device,
                            const CanvasView &view, const QList<QImage> &layers,
                            const QList<qint32> &layerOpacity, const QBrush &background)
{
    const int reduction = view.reduction();
    const int index = levelOf(reduction);
    const QPoint offset = view.offset();
    // Device and copy pixels coincide only if the offset is a multiple of the reduction; otherwise
    // the caller has to draw another way.
    if (view.isTurned() || index < 1 || (1 << index) != reduction || offset.x() % reduction != 0
        || offset.y() % reduction != 0 || background.style() != Qt::SolidPattern
        || !background.isOpaque())
        return false;
    // At reduction 4, offset (8, -4) gives shift (2, -1), so device column 10 shows copy column
    // 12.
    const QPoint shift = offset / reduction; // copy pixel at device point 0, 0
    const QRect wanted = device.translated(shift);
    const QImage *copy = level(index, wanted, layers, layerOpacity, background);
    if (!copy)
        return false;
    const QRect shown = wanted & copy->rect();
    bool written = true;
    if (!shown.isEmpty())
        written = FrameBlit::copy(frame, shown.translated(-shift), *copy, shown.topLeft());
    for (const QRect &beyond : QRegion(wanted) - QRegion(shown))
        written = FrameBlit::fill(frame, beyond.translated(-shift), background.color().rgba())
                && written;
    return written;
}

bool TransformedView::paint(QPainter &painter, const QRect &device, const CanvasView &view,
                            const QList<QImage> &layers, const QList<qint32> &layerOpacity,
                            const QBrush &background)
{
    painter.save();
    painter.setClipRect(device);
    painter.fillRect(device, background);
    QSize size;
    for (const QImage &layer : layers)
        size = size.expandedTo(layer.size());
    const QRect source = view.deviceToLayer(device) & QRect(QPoint(0, 0), size);
    // Smoothed where a device pixel is not a whole layer pixel's part: reduced,
    // or turned by other than quarter turns.
    const bool smooth = view.reduction() > 1 || (view.zoom() == 1 && view.rotation() % 90 != 0);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    const QTransform toDevice = painter.transform();
    const int index = levelOf(view.reduction());
    const QImage *copy = nullptr;
    QRect part;
    if (index >= 1 && !source.isEmpty()) {
        part = halved(source, index);
        copy = level(index, part, layers, layerOpacity, background);
        // Without a copy the part becomes empty, which leads to the full-size drawing below.
        part &= copy ? copy->rect() : QRect();
    }
    if (copy && !part.isEmpty()) {
        // Applied left to right: copy pixels are scaled up to layer size, then mapped by the view,
        // then by the painter's own transform. At reduction 4 the first two scales cancel out.
        painter.setTransform(QTransform::fromScale(1 << index, 1 << index)
                             * view.layerToDeviceTransform() * toDevice);
        painter.drawImage(part.topLeft(), *copy, part);
    } else if (!source.isEmpty()) {
        // One opaque image drawn once: parts drawn each through the transform
        // could leave seams between them. Without the memory for it, the
        // compositor draws through the transform itself.
        painter.setTransform(view.layerToDeviceTransform() * toDevice);
        if (const QImage *pixels = fetch(source, layers, layerOpacity, background))
            painter.drawImage(source.topLeft(), *pixels, QRect(QPoint(0, 0), source.size()));
        else
            compositor.paint(painter, layers, layerOpacity, source, source, background, 1);
    }
    painter.restore();
    return true;
}
