#include "canvas/strokepainter.h"

#include <QBrush>
#include <QLineF>
#include <QPainter>
#include <QPen>

#include <cmath>

// The rectangle a dab is inscribed in.
static QRect dabRect(const QPoint &centre)
{
    const int side = 2 * StrokePainter::DabRadius + 1;
    return QRect(centre - QPoint(StrokePainter::DabRadius, StrokePainter::DabRadius),
                 QSize(side, side));
}

// How far a segment's square cap reaches beyond its end, per unit of the
// pen's width: half the width, up to sqrt(2) times that at a slant (0.7071),
// rounded up.
static constexpr double CapReachPerWidth = 0.7072;

// Qt's raster engine hands a blend of this many spans or more, in source-over
// or clear mode, to its thread pool.
static constexpr int ThreadedBlendSpans = 96;

QRect StrokePainter::paintDabs(QPainter &painter, const QBrush &brush, const QPoint *centres,
                               int count)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRect changed = dabBounds(centres, count);
    if (aboutToChange)
        aboutToChange(changed);
    for (int i = 0; i < count; ++i)
        painter.drawEllipse(dabRect(centres[i]));
    return changed;
}

QRect StrokePainter::dabBounds(const QPoint *centres, int count)
{
    QRect bounds;
    for (int i = 0; i < count; ++i)
        bounds |= dabRect(centres[i]);
    return bounds;
}

QRect StrokePainter::lineBounds(const QPen &pen, const QPoint &from, const QPoint &to)
{
    // Beyond the cap's reach antialiasing may touch one pixel more.
    const int reach = int(std::ceil(qMax(1.0, pen.widthF()) * CapReachPerWidth)) + 2;
    return QRect(QPoint(qMin(from.x(), to.x()), qMin(from.y(), to.y())),
                 QPoint(qMax(from.x(), to.x()), qMax(from.y(), to.y())))
            .adjusted(-reach, -reach, reach, reach);
}

// Cuts the segment to the area (Liang and Barsky's way); false when none of
// it lies there.
static bool clipLine(QLineF &line, const QRectF &area)
{
    const QPointF delta = line.p2() - line.p1();
    qreal enter = 0, leave = 1;
    const qreal p[4] = {-delta.x(), delta.x(), -delta.y(), delta.y()};
    const qreal q[4] = {line.x1() - area.left(), area.right() - line.x1(), line.y1() - area.top(),
                        area.bottom() - line.y1()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const qreal t = q[i] / p[i];
        if (p[i] < 0)
            enter = qMax(enter, t);
        else
            leave = qMin(leave, t);
    }
    if (enter > leave)
        return false;
    line = QLineF(line.pointAt(enter), line.pointAt(leave));
    return true;
}

QRect StrokePainter::paintLine(QPainter &painter, const QPen &pen, int compositionMode,
                               const QPoint &from, const QPoint &to)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setCompositionMode(QPainter::CompositionMode(compositionMode));
    painter.setPen(pen);

    const QRect changed = lineBounds(pen, from, to);
    if (aboutToChange)
        aboutToChange(changed);
    // Qt's rasterizer copes badly with segments millions of pixels long
    // (under AddressSanitizer one overflowed the stack), so a segment that
    // reaches far beyond the layer is cut where it leaves a wide margin
    // around it: what it paints on the layer stays the same.
    const QRectF reachable = QRectF(0, 0, painter.device()->width(), painter.device()->height())
                                     .adjusted(-FarMargin, -FarMargin, FarMargin, FarMargin);
    if (!reachable.contains(from) || !reachable.contains(to)) {
        QLineF line(from, to);
        if (clipLine(line, reachable))
            painter.drawLine(line);
        return changed;
    }
    // How many spans the segment can make: an upright or level one (or a
    // dot, as zoomed moves often are) at most three a row, partial, full and
    // partial; a slanted one about one per pixel its outline crosses and one
    // more a row. Fewer than ThreadedBlendSpans are never split, and drawn
    // directly.
    const QPoint step = to - from;
    const qreal width = qMax(qreal(1), pen.widthF());
    const bool fewSpans = step.x() == 0 || step.y() == 0
            ? 3 * (qAbs(step.y()) + width + 2) < ThreadedBlendSpans
            : 3 * (QLineF(from, to).length() + 2 * width) + changed.height() < ThreadedBlendSpans;
    if (!fewSpans
        && (compositionMode == QPainter::CompositionMode_SourceOver
            || compositionMode == QPainter::CompositionMode_Clear))
        drawLineThroughMask(painter, pen, compositionMode, from, to, changed);
    else
        painter.drawLine(from, to);
    return changed;
}

// Qt's raster engine hands a blend of ThreadedBlendSpans spans or more in
// source-over or clear mode to its thread pool and waits for it: for a wide
// segment that costs several times the blend itself. Source mode is never
// split, and an image of fewer rows than that is blended in one piece. So the segment is drawn
// in source mode into the cleared mask, which then holds at each pixel the pen
// colour times the coverage, exactly what the direct draw blends in, and the
// mask is blended onto the layer in bands: source-over for the pencil,
// destination-out of a white mask for the eraser. The layer gets the same
// pixels as from painter.drawLine(from, to), painted here on this thread.
void StrokePainter::drawLineThroughMask(QPainter &painter, const QPen &strokePen,
                                        int compositionMode, const QPoint &from, const QPoint &to,
                                        const QRect &bounds)
{
    const QSize size(painter.device()->width(), painter.device()->height());
    const QRect box = bounds & QRect(QPoint(0, 0), size);
    if (box.isEmpty())
        return;
    // The mask has the layer's size and the segment its place in the layer:
    // the rasterizer's coverage depends on where a line lies, not only on its
    // shape. Only the pixels under the box are ever cleared, drawn and read.
    if (strokeMask.size() != size)
        strokeMask = QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (strokeMask.isNull()) { // out of memory: the slower direct way
        painter.drawLine(from, to);
        return;
    }
    const bool erasing = compositionMode == QPainter::CompositionMode_Clear;

    QPen pen = strokePen;
    if (erasing)
        pen.setColor(Qt::white); // clear mode takes only the coverage
    QPainter mask(&strokeMask);
    mask.setCompositionMode(QPainter::CompositionMode_Source);
    mask.fillRect(box, Qt::transparent);
    mask.setRenderHint(QPainter::Antialiasing);
    mask.setPen(pen);
    mask.drawLine(from, to);
    mask.end();

    painter.setCompositionMode(erasing ? QPainter::CompositionMode_DestinationOut
                                       : QPainter::CompositionMode_SourceOver);
    constexpr int BandRows = 64;
    for (int top = box.top(); top <= box.bottom(); top += BandRows) {
        const QRect band(box.left(), top, box.width(), qMin(BandRows, box.bottom() + 1 - top));
        painter.drawImage(band.topLeft(), strokeMask, band);
    }
    painter.setCompositionMode(QPainter::CompositionMode(compositionMode));
}
