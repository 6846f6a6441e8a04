#ifndef VIEWNAVIGATOR_H
#define VIEWNAVIGATOR_H

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QSize>

class CanvasView;
class TabletCanvas;

// Moves the canvas's view as painters expect: a drag in pan mode, or with
// Space held, moves the picture with the pointer; the wheel scrolls (Shift
// sideways); Ctrl with the wheel, or a pinch, steps the zoom through 1, 2, 4
// and 8 about the point under the pointer. The offset always keeps part of
// the picture in view, and every part of it can be brought into view.
class ViewNavigator : public QObject
{
    Q_OBJECT

public:
    explicit ViewNavigator(TabletCanvas *canvas);

    // True while a drag pans instead of drawing.
    bool panning() const;
    // A press at a view point: a pan drag starts there when panning.
    void beginDrag(const QPointF &view);
    // A move with the pen down while panning.
    void dragTo(const QPointF &view);
    void endDrag();

    // Steps the zoom up (positive) or down, keeping the layer pixel under
    // the view point where it is.
    void zoomBy(int steps, const QPointF &view);
    // Moves the picture by a distance in view pixels.
    void scrollBy(const QPointF &viewDistance);
    // Holds the offset to the range that keeps part of the picture in view.
    void keepInView();

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void zoomChanged();

private:
    QSize deviceViewSize() const;
    QSize pictureSize() const;
    void setOffset(const QPoint &offset);

    TabletCanvas *canvas;
    bool spaceHeld = false;
    bool anchored = false;   // a pan drag has its start
    QPoint anchorDevice;     // where the drag started, in device pixels
    QPoint anchorOffset;     // the pan offset then
    int wheelZoom = 0;       // Ctrl+wheel eighths of a degree not yet stepped
    QPointF scrollRemainder; // device pixels not yet a whole layer pixel
    qreal pinchScale = 1;    // the pinch's scale since its last step
};

#endif // VIEWNAVIGATOR_H
