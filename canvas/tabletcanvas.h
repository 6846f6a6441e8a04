#ifndef TABLETCANVAS_H
#define TABLETCANVAS_H

#include "canvas/canvasview.h"
#include "pen/pathsmoother.h"
#include "pen/penkinds.h"
#include "pen/pointerevent.h"
#include "pen/pressurecurve.h"
#include "raster/rasterconstants.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPen>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>

class BackgroundLoad;
class BackgroundSave;
class CanvasHistory;
class LayerCompositor;
class LibraryBrush;
class MemoryBudget;
class PictureDocument;
class QPainter;
class QTimer;
class QUndoStack;
class PenStroke;
class ProvisionalSize;
class TransformedView;
class PointerRing;
class ViewNavigator;

// The drawing surface, the view of a picture document (PictureDocument): its
// layers shown through a zoom factor and a pan offset, with a ring at the
// pointer, and the pen that paints into them. Its settings are plain fields
// that the main window and the application object write directly; a new
// value takes effect at the next pointer move or repaint. The fields layers,
// layerOpacity, currentLayerIndex and currentLayer refer into the document;
// the picture changes only through the document's operations (which the
// canvas's loadImage, laySheet, replacePicture and setLayerOpacity call).
class TabletCanvas : public QWidget, public PenKinds
{
    Q_OBJECT

    PictureDocument *pictureDocument; // a child; the fields below refer into it

public:
    static constexpr int LayerCount = Raster::StartLayerCount;
    static constexpr QImage::Format LayerFormat = Raster::LayerFormat;

    TabletCanvas();
    ~TabletCanvas() override;

    // The picture this canvas shows and paints into.
    PictureDocument *document() const { return pictureDocument; }

    // Rebuilds the layer stack blank at the canvas's size: white at the
    // bottom, transparent above, index 0 current, pencil selected. The
    // history starts empty; the picture follows the window's size until it
    // is saved or replaced.
    void initPixmap();
    // Reads an image file into the current layer; false leaves it untouched.
    // A step "Open".
    bool loadImage(const QString &fileName);
    // Turns the current layer into a uniform white sheet of this opacity, at
    // the layer's own size, and records the opacity for the layer. A step.
    void laySheet(int opacity);
    // Lays an image over the current layer at the layer point the view's
    // top-left corner shows (the picture's own corner where the view starts
    // before it), one pixel for one. A step "Paste"; false, changing
    // nothing, where none of it lands on the layer.
    bool pasteImage(const QImage &image);
    // Replaces every layer, with its opacity and visibility, as one step
    // named stepName. Needs LayerCount images, none null, and as many
    // opacities; returns false and changes nothing otherwise.
    bool replacePicture(const QList<QImage> &layers, const QList<qint32> &layerOpacity,
                        const QString &stepName);
    // The steps: its signals tell that the picture changed.
    QUndoStack *undoStack() const;
    CanvasHistory *history() const;
    // Writes the current layer off the GUI thread (see BackgroundSave); the
    // format follows the suffix, PNG without one. A file its owner
    // write-protected is replaced only where replacesWriteProtected.
    bool saveImage(const QString &fileName, bool replacesWriteProtected = false);
    // Where saves run, this canvas's and the window's.
    BackgroundSave *backgroundSave() const { return saver; }
    // Reads files off the GUI thread (see BackgroundLoad).
    BackgroundLoad *backgroundLoad() const { return loader; }
    // Why the last load or save failed, in a sentence for the user.
    QString fileErrorString() const { return fileError; }
    // What the picture may take of memory; its holders register with it.
    MemoryBudget &memoryBudget() const;

    // Sets the pen colour's alpha and saturation and the pen width from the
    // event's pressure, as the three source codes choose.
    void updateBrush(const PointerEvent *event);
    // The airbrush fill pattern for a value: (value * 100) mod 7 picks it.
    static Qt::BrushStyle brushPattern(float value);
    // Paints one stroke step into the layer painter is open on, by device
    // kind; returns the layer rectangle it may have changed (empty if none).
    QRect paintPixmap(QPainter &painter, const PointerEvent *event);

    // Mouse input: turned into pointer events; always returns false.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Ends a stroke in progress as a release would: for whatever took the
    // release away. Nothing happens while the pen is up.
    void liftPen();
    // The tool strokes are drawn with: the stylus's eraser end erases
    // whatever the panel's tool.
    int strokeTool() const;

    // Sets a layer's entry of layerOpacity (negative hides it), repaints and
    // tells the listeners. Every change of a layer's visibility goes here.
    void setLayerOpacity(int index, qint32 opacity);
    // The mapping between view, device and layer pixels as it stands.
    CanvasView view() const;
    // Moves the pan offset as little as needed for part of the picture to be
    // in view, after a change of zoom or size.
    void keepPictureInView();
    // Zooms, turns, mirrors and fits the view, as the View menu asks.
    ViewNavigator *navigation() const { return navigator; }

    // The Brush menu's Thinner and Thicker: multiplies widthScale by
    // WidthStep steps times (negative steps divide), held so that a stroke at
    // full pressure stays between MinScaledWidth and MaxScaledWidth pixels,
    // and shows the new size at the pointer for a moment.
    static constexpr qreal WidthStep = 1.2;
    static constexpr qreal MinScaledWidth = 1;
    static constexpr qreal MaxScaledWidth = 500;
    void stepWidthScale(int steps);
    // The width at full pressure, upright, as the width source and mapping
    // give it, widthScale applied.
    qreal fullPressureWidth() const;

    QList<QImage> &layers; // index 0 at the bottom
    // Per layer: the opacity last chosen for its white sheet; negative while hidden.
    QList<qint32> &layerOpacity;
    int &currentLayerIndex;
    QImage *&currentLayer;            // always &layers[currentLayerIndex]
    int compositionMode = PencilTool; // a Tool: QPainter::CompositionMode of strokes
    int minWidth = 0;
    int widthDivisor = 0;
    int minOpacity = 0;
    int opacityDivisor = 0;
    int zoomFactor = 1; // 1, 2, 4 or 8; up to 32 from the View menu
    bool panMode = false;
    QPoint panOffset; // layer point shown at the view's top-left corner
    // Beyond the plain zooms of 1 to 8: the picture shown this many times smaller (1,
    // 2, 4, 8 or 16; zoomFactor is 1 meanwhile), turned clockwise by this many
    // degrees about the view's centre (a multiple of 15), and mirrored left to
    // right. Unturned, panOffset is what the view's top-left corner shows.
    int zoomReduction = 1;
    int viewRotation = 0;
    bool viewMirrored = false;
    int alphaSource = 0;      // 0 pressure, 1 tilt, 2 off
    int saturationSource = 0; // 0 vertical tilt, 1 horizontal tilt, 2 pressure, 3 off
    int widthSource = 0;      // 0 pressure, 1 tilt, 2 fixed
    // Applied after the width mapping, whatever the source: 1 leaves the
    // mapped width as it is; otherwise the scaled width is held to
    // MinScaledWidth..MaxScaledWidth. A library brush's radius follows it.
    qreal widthScale = 1;
    int deviceKind = StylusDevice; // a DeviceKind
    QColor penColor;
    QBrush fillBrush;
    QPen strokePen;
    bool penDown = false;
    // From a press with Ctrl to its release: the pen takes the colour the
    // view shows under it instead of painting.
    bool pickingColour = false;
    QPoint recentPoints[3];      // view coordinates, index 0 the newest
    QPoint ringPos;              // view coordinates
    QPointF recentPositions[3];  // recentPoints as the device reported them, finer than a pixel
    PressureCurve pressureCurve; // applied to every tablet pressure
    // Strokes follow the pen's smoothed path where its strength is above 0
    // (Tablet > Smoothing); the ring follows the pen itself.
    PathSmoother smoother;
    // While set, the tool: a MyPaint brush the stylus paints with instead of
    // compositionMode's.
    std::unique_ptr<LibraryBrush> libraryBrush;

    // The colour the view shows at a view point: the visible layers
    // composited, without the ring; invalid outside the picture.
    QColor shownColourAt(const QPoint &viewPoint) const;

signals:
    // The pen colour was taken from the picture.
    void colourPicked(const QColor &colour);
    // A layer's entry of layerOpacity changed.
    void layerOpacityChanged(int index);
    // The zoom factor changed from the canvas's own navigation (wheel, pinch).
    void zoomChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void tabletEvent(QTabletEvent *event) override;

private:
    // The one pen path that mouse and tablet input both feed.
    void handlePointer(const PointerEvent &event);
    void pickColourAt(const QPoint &viewPoint);
    // A move of the pen down, as the stroke takes it: the recent points
    // shifted and the piece painted; the view rectangle it changed.
    QRect strokeTo(const PointerEvent &event);
    void shiftRecent(const PointerEvent &event);
    void showRestored(int layerIndex, const QRect &layerRect);
    void showOpacity(int index);
    void scheduleRepaint(const QRect &a, const QRect &b, const QRect &c);
    QPoint viewToLayer(const QPointF &view) const;
    QRect layerToView(const QRect &layerRect) const;
    QSize layerSize() const;
    bool growLayers(const QList<QSize> &sizes);
    // Grows the layers that follow the window to the canvas's size now;
    // settleSize() does it only where a resize left it waiting.
    void followWindow();
    void settleSize();

    QString fileError;
    PointerEvent lastStrokeMove; // the last move strokeTo took, for the catch-up
    bool ringShown = false;      // only while the pointer is over the canvas
    // For a moment after the width changed by a key: a circle of the pen's
    // full-pressure width shown at the pointer.
    QTimer *sizeShownTimer = nullptr; // a child
    // While a pointer event is handled: the device pixel ratio read at its
    // start (reading it walks to the window's screen, and a move maps
    // points many times); 0 otherwise.
    qreal pointerRatio = 0;
    // The bounding rectangle of what the moves scheduled since the last
    // repaint: a move widens it instead of adding a rectangle that overlaps
    // the others to the region Qt keeps. Qt's region stays what is to be
    // repainted; this only keeps it simple.
    QRect scheduled;
    ViewNavigator *navigator = nullptr;
    // The size that every layer following the window covers; a loaded
    // picture smaller than it keeps its own size until painted beyond.
    QSize followedSize;
    // Whether a resize's growth waits for the window's first frame.
    ProvisionalSize *provisionalSize = nullptr; // a child
    bool growthWaiting = false;
    BackgroundLoad *loader = nullptr; // a child
    BackgroundSave *saver = nullptr;  // a child

    std::unique_ptr<LayerCompositor> compositor;
    std::unique_ptr<TransformedView> transformed; // reduced and turned views
    std::unique_ptr<PointerRing> ring;
    std::unique_ptr<PenStroke> penStroke;
};

#endif // TABLETCANVAS_H
