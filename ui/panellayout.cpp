/*
 * Keeps a set of buttons at fixed offsets from the bottom-left corner of a canvas. add() records a
 * button's design rectangle, and arrange() computes where the recorded rectangles go for a given
 * canvas geometry without touching a widget. place() applies the result, both after add() and when
 * the event filter sees the canvas move or resize.
 */
#include "ui/panellayout.h"

#include <QEvent>
#include <QWidget>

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
    // right() is the block's last column, so equality already means one column is cut off. With
    // tools ending at 599 and a block from 670 to 769, width 720 gives left 620 and a shift of
    // -50. Width 700 gives 610, which needs 710 columns, so the block goes above.
    if (!layerBlock.isEmpty() && layerBlock.right() >= width) {
        const int besideTools = tools.right() + 1 + BlockGap;
        const int left = qMax(width - layerBlock.width(), besideTools);
        if (left + layerBlock.width() <= width || tools.isEmpty())
            layerShift = QPoint(left - layerBlock.left(), 0);
        else
            layerShift = QPoint(tools.left() - layerBlock.left(),
                                tools.top() - BlockGap - layerBlock.bottom() - 1);
    }
    const QRect panel = tools | layerBlock.translated(layerShift);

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
