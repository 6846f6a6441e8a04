#ifndef STROKEPAINTER_H
#define STROKEPAINTER_H

#include <QImage>
#include <QPoint>
#include <QRect>

#include <functional>

class QBrush;
class QPainter;
class QPen;

// Paints the pieces of a stroke into a layer with a painter open on it: a
// line segment with the pen and tool, or the airbrush's dabs. Each call
// returns the layer rectangle it may have changed, and announces that
// rectangle to aboutToChange before it paints.
class StrokePainter
{
public:
    // How far beyond the layer a segment is painted as it came; farther
    // ones are cut there first.
    static constexpr int FarMargin = 4096;
    // An airbrush dab: a circle of 21 x 21 pixels around its centre.
    static constexpr int DabRadius = 10;
    std::function<void(const QRect &)> aboutToChange;

    // One antialiased segment in the tool's composition mode.
    QRect paintLine(QPainter &painter, const QPen &pen, int compositionMode, const QPoint &from,
                    const QPoint &to);
    // A dab centred at each point, filled with the brush over the layer,
    // whatever the tool.
    QRect paintDabs(QPainter &painter, const QBrush &brush, const QPoint *centres, int count);

    // The layer rectangles those calls may change, known before painting.
    static QRect lineBounds(const QPen &pen, const QPoint &from, const QPoint &to);
    static QRect dabBounds(const QPoint *centres, int count);

private:
    void drawLineThroughMask(QPainter &painter, const QPen &strokePen, int compositionMode,
                             const QPoint &from, const QPoint &to, const QRect &bounds);

    QImage strokeMask; // a segment's colour times coverage, at the layer's size, reused
};

#endif // STROKEPAINTER_H
