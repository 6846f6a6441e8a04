#ifndef PANELLAYOUT_H
#define PANELLAYOUT_H

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

// Places the tool panel's buttons over the canvas's bottom. Each button has
// its design geometry, the place it has in a window maximized on a 1280 x 1024
// screen, where the canvas's bottom edge is at window y DesignCanvasBottom.
// On any other canvas the whole panel moves with the canvas's bottom-left
// corner, keeping its distance to the bottom. On a canvas too narrow for it
// the layer block (the "L" and "V" columns) moves left, next to the tools,
// or above them; on one too short for it the panel moves down to the
// canvas's top; on one too small for either (a window of 400 x 300) the
// blocks go side by side and the panel shrinks to fit. It follows every
// resize and move of the canvas.
class PanelLayout : public QObject
{
    Q_OBJECT

public:
    static constexpr int DesignCanvasBottom = 1005;
    static constexpr int LayerBlockLeft = 670; // design x of the layer block
    static constexpr int BlockGap = 10;        // between the blocks where they move together

    PanelLayout(QWidget *canvas, QObject *parent);

    void add(QWidget *button, const QRect &designGeometry);
    // Puts every button where it belongs for the canvas's geometry now.
    void place();
    // The buttons' places, in the canvas's parent's coordinates, for a canvas
    // with the given geometry there.
    QList<QRect> arrange(const QRect &canvasGeometry) const;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QRect> shrunk(const QRect &canvasGeometry, const QRect &panel, const QPoint &layerShift,
                        qreal scale) const;

    struct Entry
    {
        QPointer<QWidget> button;
        QRect design;
    };
    QWidget *canvas;
    QList<Entry> entries;
};

#endif // PANELLAYOUT_H
