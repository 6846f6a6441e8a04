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
// sideways); Ctrl with the wheel, or a pinch, steps the zoom by factors of 2
// from 1/16 to 32 about the point under the pointer. The view turns in steps
// about its centre and mirrors; the picture fits the view on request. The
// offset always keeps part of the picture in view, and every part of it can
// be brought into view.
class ViewNavigator : public QObject
{
    Q_OBJECT

public:
    static constexpr int SmallestZoomStep = -4; // 1/16
    static constexpr int LargestZoomStep = 5;   // 32
    static constexpr int RotationStep = 15;     // degrees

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
    // The same about the view's centre.
    void zoomAboutCentre(int steps);
    // One layer pixel on one device pixel, about the view's centre.
    void actualPixels();
    // The whole picture in view, centred, at the largest zoom step that
    // shows all of it as the view is turned.
    void fitPicture();
    // Turns the view clockwise (positive) or back, about its centre.
    void rotateBy(int degrees);
    void resetRotation();
    void setMirrored(bool mirrored);
    // Moves the picture by a distance in view pixels.
    void scrollBy(const QPointF &viewDistance);
    // Holds the offset to the range that keeps part of the picture in view.
    void keepInView();

    // The zoom step: the power of 2 the view magnifies by.
    int zoomStep() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void zoomChanged();
    // The rotation or the mirroring changed.
    void turnChanged();

private:
    QSize deviceViewSize() const;
    QSize pictureSize() const;
    void setOffset(const QPoint &offset);
    void setZoomStep(int step, const QPoint &device);
    void setTurn(int rotation, bool mirrored);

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
