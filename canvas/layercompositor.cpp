#include "canvas/layercompositor.h"

#include <QBrush>
#include <QPainter>

void LayerCompositor::paint(QPainter &painter, const QList<QImage> &layers,
                            const QList<qint32> &layerOpacity, const QRect &source,
                            const QRect &target, const QBrush &background, int zoom)
{
    // Zoomed, the layers are composited at their own resolution and the result
    // magnified once: the same blend of the same pixels, on z * z fewer of them.
    // That needs a background that is one opaque colour, to composite over.
    if (zoom > 1 && background.style() == Qt::SolidPattern && background.isOpaque())
        drawComposed(painter, layers, layerOpacity, source, target, background.color());
    else
        drawLayers(painter, layers, layerOpacity, source, target, background, zoom);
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
        const QRect shown(target.topLeft() + (visible.topLeft() - source.topLeft()) * zoom,
                          visible.size() * zoom);
        painter.drawImage(shown, layer, visible);
    }
}

// Composites the visible layers over the background into the scratch image at
// layer resolution, then draws that magnified onto the view.
void LayerCompositor::drawComposed(QPainter &painter, const QList<QImage> &layers,
                                   const QList<qint32> &layerOpacity, const QRect &source,
                                   const QRect &target, const QColor &background)
{
    if (scratch.width() < source.width() || scratch.height() < source.height())
        scratch = QImage(scratch.size().expandedTo(source.size()),
                         QImage::Format_ARGB32_Premultiplied);
    const QRect area(QPoint(0, 0), source.size());
    QPainter composer(&scratch);
    composer.setCompositionMode(QPainter::CompositionMode_Source);
    composer.fillRect(area, background);
    composer.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (int i = 0; i < layers.size(); ++i) {
        if (layerOpacity.value(i) < 0)
            continue;
        const QImage &layer = layers.at(i);
        const QRect visible = source & layer.rect();
        if (!visible.isEmpty())
            composer.drawImage(visible.topLeft() - source.topLeft(), layer, visible);
    }
    composer.end();

    painter.drawImage(target, scratch, area);
}
