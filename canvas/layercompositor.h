#ifndef LAYERCOMPOSITOR_H
#define LAYERCOMPOSITOR_H

#include <QImage>
#include <QList>
#include <QRect>

class QBrush;
class QPainter;

// Draws the visible layers, bottom first over a background, from a layer
// rectangle onto the view rectangle that shows it, magnified zoom times.
class LayerCompositor
{
public:
    void paint(QPainter &painter, const QList<QImage> &layers, const QList<qint32> &layerOpacity,
               const QRect &source, const QRect &target, const QBrush &background, int zoom);
    // The bytes of the buffers it keeps between repaints.
    qint64 byteCount() const { return scratch.sizeInBytes(); }

private:
    void drawLayers(QPainter &painter, const QList<QImage> &layers,
                    const QList<qint32> &layerOpacity, const QRect &source, const QRect &target,
                    const QBrush &background, int zoom) const;
    void drawComposed(QPainter &painter, const QList<QImage> &layers,
                      const QList<qint32> &layerOpacity, const QRect &source, const QRect &target,
                      const QColor &background);

    QImage scratch; // the zoomed display's composite, reused from repaint to repaint
};

#endif // LAYERCOMPOSITOR_H
