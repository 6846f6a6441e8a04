#ifndef STROKERENDERER_H
#define STROKERENDERER_H

#include "raster/tileset.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>

#include <array>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

// Paints a stroke as one coat. Each segment (a capsule: round caps, so
// consecutive ones join round) and each airbrush dab gives the pixels it
// covers a weight, coverage times the segment's alpha; a pixel keeps the
// strongest weight any piece of the stroke gave it, with that piece's paint,
// and is recomposed from its pre-stroke value: layer = paint * weight +
// before * (1 - weight). Pencil paints the opaque colour at coverage times
// alpha (source-over of the coat), Eraser paints nothing at the coverage
// (destination-out, the tool ignores alpha as Qt's clear mode does), Brush
// paints the colour with its alpha at the coverage (source). The coat is kept
// per 64 x 64 tile, as the history keeps the pre-stroke tiles.
class StrokeRenderer
{
public:
    StrokeRenderer();
    ~StrokeRenderer();

    // Told the layer rectangle a piece is about to change, before it does:
    // the history copies the tiles there that it does not hold yet.
    std::function<void(const QRect &)> aboutToChange;
    // The layer's tiles as they were before the stroke (may be null: then
    // pieces compose over the layer as it is).
    void setBefore(const TileSet *tiles) { before = tiles; }
    // Forgets the coat: the next piece starts a new stroke.
    void clear();

    // The layer rectangle a piece can change.
    static QRect segmentBounds(const QPointF &from, const QPointF &to, qreal width);
    static QRect dabBounds(const QPoint *centres, int count);

    // One segment in layer coordinates, of the pen's width (below 1 it is a
    // one-pixel line at that fraction of the coverage; 0 is Qt's cosmetic
    // line, fully covered); tool is the composition mode (0 pencil, 2
    // eraser, 3 brush). Returns the layer rectangle it changed.
    QRect paintSegment(QImage &layer, const QPointF &from, const QPointF &to, qreal width,
                       const QColor &colour, int tool);
    // 21 x 21 airbrush dabs, not antialiased, in the fill pattern, laid like
    // the pencil whatever the tool.
    QRect paintDabs(QImage &layer, const QPoint *centres, int count, const QColor &colour,
                    Qt::BrushStyle pattern);

private:
    struct CoatTile;
    CoatTile &coatTile(const QPoint &index);
    template<typename Cover>
    QRect layWeighed(QImage &layer, const QRect &area, QRgb paint, const Cover &cover);
    template<typename Cover>
    QRect layRows(QImage &layer, const QRect &area, QRgb paint, const Cover &cover);

    std::unordered_map<quint64, std::unique_ptr<CoatTile>> coat; // by tile index
    const TileSet *before = nullptr;
    // Per row from lastFullTop on, the first and last pixel the last piece
    // covered fully: the coat holds them at lastFullWeight or more.
    int lastFullTop = 0;
    std::vector<std::array<int, 2>> lastFullRows;
    std::vector<std::array<int, 2>> fullRows; // the piece's own, being laid
    uint lastFullWeight = 0;
};

#endif // STROKERENDERER_H
