#ifndef PICTUREDOCUMENT_H
#define PICTUREDOCUMENT_H

#include "raster/rasterconstants.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

class CanvasHistory;
class MemoryBudget;
class QUndoStack;

// The picture, with no widget: its layers (bottom first, each of its own
// size), each layer's opacity entry (negative while hidden), the current
// layer, the picture's size, its history, the file it belongs to and whether
// that file holds it as it is.
//
// Reading: layers(), layerOpacity(), currentLayerIndex(), size(), fileName(),
// isSaved(). Changing: only through the operations below, each of which tells
// its listeners:
// - a stroke: beginStroke(), then for each piece captureBefore() on the area
//   about to change, paint into currentLayerImage(), strokePainted(); then
//   endStroke(), which records the step;
// - steps: loadIntoCurrentLayer() ("Open"), laySheet(), replacePicture(),
//   undo(), redo();
// - not steps: setLayerOpacity() (visibility is a change all the same),
//   setCurrentLayer(), growLayers();
// - a whole picture: newPicture(), openPicture() empty the history and make
//   the picture saved, belonging to its file (none for a new one);
// - markSaved() once a file holds the whole picture, markUnsaved() where none
//   does (a restored picture).
// Signals: layersChanged (pixels or sizes, by a step, an undo or redo, a
// whole picture; strokes report strokePainted instead), layerOpacityChanged,
// currentLayerChanged, sizeChanged, savedChanged, fileNameChanged,
// pictureReplaced for a whole picture, and changed() for every change of the
// picture.
class PictureDocument : public QObject
{
    Q_OBJECT

public:
    static constexpr int LayerCount = Raster::StartLayerCount;
    static constexpr QImage::Format LayerFormat = Raster::LayerFormat;

    explicit PictureDocument(QObject *parent = nullptr);
    ~PictureDocument() override;

    const QList<QImage> &layers() const { return layerImages; }
    const QList<qint32> &layerOpacity() const { return opacities; }
    int currentLayerIndex() const { return current; }
    const QImage &currentLayerImage() const { return *currentImage; }
    QImage &currentLayerImage() { return *currentImage; }
    // The smallest size that holds the picture's area and every layer.
    QSize size() const;
    // Whether the picture's area follows the window (the untitled picture of
    // the start, until it is saved or another picture replaces it).
    bool followsWindow() const { return following; }
    // The OpenRaster file the picture belongs to; empty while untitled.
    QString fileName() const { return file; }
    bool isSaved() const { return saved; }

    CanvasHistory *history() const { return canvasHistory; }
    QUndoStack *undoStack() const;
    // What the picture may take of memory; its holders register with it.
    MemoryBudget &memoryBudget() const { return *budget; }

    // The stroke on the current layer.
    void beginStroke(const QString &text);
    void captureBefore(const QRect &layerRect);
    void strokePainted(int layerIndex, const QRect &layerRect);
    void endStroke();

    // Steps. A null image or a list of the wrong length changes nothing and
    // returns false.
    bool loadIntoCurrentLayer(QImage image);
    // False with the reason, changing nothing, where the budget has no room
    // for the sheet.
    bool laySheet(int opacity, QString *reason = nullptr);
    // Lays image over the current layer (source-over) with its top-left
    // corner at layer point at, clipped to the layer; one step named
    // stepName. False, changing nothing, where no pixel of it lands.
    bool pasteIntoCurrentLayer(const QImage &image, const QPoint &at, const QString &stepName);
    bool replacePicture(const QList<QImage> &layers, const QList<qint32> &layerOpacity,
                        const QString &stepName);
    void undo();
    void redo();

    // Not steps.
    void setLayerOpacity(int index, qint32 opacity);
    void setCurrentLayer(int index);
    // Grows each layer to its entry of sizes within the budget, all or none;
    // false with the reason otherwise. A layer whose entry in blank is true
    // holds its blank colour only.
    bool growLayers(const QList<QSize> &sizes, QString *reason, const QList<bool> &blank = {});
    // The picture's area follows the window and has grown to size.
    void followWindowTo(const QSize &size);

    // Blank layers of size (white at the bottom, transparent above), the
    // first current, untitled and saved, an empty history; following tells
    // whether its area follows the window. Where the budget refuses the
    // size, false with the reason: a picture that follows the window is made
    // at the size the layers had, or one pixel, any other is not made.
    bool newPicture(const QSize &size, bool following = false, QString *reason = nullptr);
    // The picture of a file (or none, for a restored picture): every layer
    // replaced, an empty history, saved where a file holds it.
    bool openPicture(const QList<QImage> &layers, const QList<qint32> &layerOpacity,
                     int currentLayer, const QString &fileName);
    void markSaved(const QString &fileName);
    void markUnsaved();

    // The stored fields themselves, which the canvas's public fields refer
    // to. Writing them changes the picture unannounced: edits go through
    // the operations above.
    QList<QImage> &layerStore() { return layerImages; }
    QList<qint32> &opacityStore() { return opacities; }
    int &currentIndexStore() { return current; }
    QImage *&currentLayerStore() { return currentImage; }

signals:
    // Pixels of a layer (every layer for -1) changed, in the layer rectangle
    // given (all of it, or its size, for a null rectangle).
    void layersChanged(int layerIndex, const QRect &layerRect);
    // A stroke painted into a layer.
    void strokeChanged(int layerIndex, const QRect &layerRect);
    void layerOpacityChanged(int index);
    void currentLayerChanged(int index);
    void sizeChanged(const QSize &size);
    void savedChanged(bool saved);
    void fileNameChanged(const QString &fileName);
    // A whole picture replaced the one there was, with an empty history
    // (newPicture, openPicture).
    void pictureReplaced();
    void changed();

private:
    void restored(int layerIndex, const QRect &layerRect);
    void repoint();
    void updateSaved();
    void updateSize();
    void wholePictureChanged();

    QList<QImage> layerImages;
    QList<qint32> opacities;
    int current = 0;
    QImage *currentImage = nullptr; // always &layerImages[current]
    QSize area;                     // the picture's own area; layers may reach beyond
    QSize shownSize;                // size() as last told
    bool following = true;
    QString file;
    bool changedBesideSteps = false; // a change no step holds (visibility)
    bool saved = true;
    MemoryBudget *budget = nullptr;         // a child
    CanvasHistory *canvasHistory = nullptr; // a child
};

#endif // PICTUREDOCUMENT_H
