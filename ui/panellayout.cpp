#include "ui/panellayout.h"

#include <QEvent>
#include <QWidget>

#include <cmath>

PanelLayout::PanelLayout(QWidget *canvas, QObject *parent) : QObject(parent), canvas(canvas)
{
    canvas->installEventFilter(this);
}

void PanelLayout::add(QWidget *button, const QRect &designGeometry)
{
    entries.append({button, designGeometry});
    button->setGeometry(designGeometry);
    place();
}

QList<QRect> PanelLayout::arrange(const QRect &canvasGeometry) const
{
    QRect tools;
    QRect layerBlock;
    for (const Entry &entry : entries)
        (entry.design.left() >= LayerBlockLeft ? layerBlock : tools) |= entry.design;

    // Too narrow for the design's arrangement: the layer block comes to the
    // canvas's right edge, as far as beside the tools, or else above them.
    QPoint layerShift;
    const int width = canvasGeometry.width();
    if (!layerBlock.isEmpty() && layerBlock.right() >= width) {
        const int besideTools = tools.right() + 1 + BlockGap;
        const int left = qMax(width - layerBlock.width(), besideTools);
        if (left + layerBlock.width() <= width || tools.isEmpty())
            layerShift = QPoint(left - layerBlock.left(), 0);
        else
            layerShift = QPoint(tools.left() - layerBlock.left(),
                                tools.top() - BlockGap - layerBlock.bottom() - 1);
    }
    QRect panel = tools | layerBlock.translated(layerShift);

    // Too large even so (a window of about 400 x 300): the blocks side by
    // side, the whole panel shrunk to fit the canvas, from its left edge.
    const int height = canvasGeometry.height();
    if (!layerBlock.isEmpty() && !tools.isEmpty()
        && (panel.right() >= width || panel.height() > height)) {
        layerShift = QPoint(tools.right() + 1 + BlockGap - layerBlock.left(), 0);
        panel = tools | layerBlock.translated(layerShift);
        const qreal scale = qMin(qreal(qMax(width, 1)) / (panel.right() + 1),
                                 qreal(qMax(height, 1)) / panel.height());
        if (scale < 1)
            return shrunk(canvasGeometry, panel, layerShift, scale);
    }

    // With the canvas's bottom-left corner, and never above the canvas's top.
    QPoint shift(canvasGeometry.left(), canvasGeometry.bottom() + 1 - DesignCanvasBottom);
    if (panel.top() + shift.y() < canvasGeometry.top())
        shift.setY(canvasGeometry.top() - panel.top());

    QList<QRect> places;
    for (const Entry &entry : entries) {
        const bool inLayerBlock = entry.design.left() >= LayerBlockLeft;
        places.append(entry.design.translated(shift + (inLayerBlock ? layerShift : QPoint())));
    }
    return places;
}

// Each button's edges scaled from the canvas's left edge and the panel's
// top: buttons that touch still touch and none overlaps. The panel keeps its
// scaled distance to the bottom where there is room, else it is at the top.
QList<QRect> PanelLayout::shrunk(const QRect &canvasGeometry, const QRect &panel,
                                 const QPoint &layerShift, qreal scale) const
{
    const auto scaled = [scale](int v) { return int(std::floor(v * scale)); };
    const int margin = scaled(DesignCanvasBottom - panel.bottom() - 1);
    const int panelHeight = scaled(panel.height());
    const int top = qMax(canvasGeometry.top(), canvasGeometry.bottom() + 1 - margin - panelHeight);
    QList<QRect> places;
    for (const Entry &entry : entries) {
        const bool inLayerBlock = entry.design.left() >= LayerBlockLeft;
        const QRect design = entry.design.translated(inLayerBlock ? layerShift : QPoint());
        const int left = scaled(design.left());
        const int right = scaled(design.right() + 1) - 1;
        const int upper = scaled(design.top() - panel.top());
        const int lower = scaled(design.bottom() + 1 - panel.top()) - 1;
        places.append(QRect(QPoint(canvasGeometry.left() + left, top + upper),
                            QPoint(canvasGeometry.left() + right, top + lower)));
    }
    return places;
}

void PanelLayout::place()
{
    // The places follow the order of entries. A deleted button leaves its entry with a null
    // pointer, so the indices still match.
    const QList<QRect> places = arrange(canvas->geometry());
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].button)
            entries[i].button->setGeometry(places[i]);
    }
}

bool PanelLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == canvas && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        place();
    return false;
}
