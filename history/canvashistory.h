#ifndef CANVASHISTORY_H
#define CANVASHISTORY_H

#include "raster/tileset.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>

class HistoryCommand;
class MemoryBudget;
class QAction;
class QUndoStack;

// The canvas's undo history: one step per stroke, load, layer sheet or
// whole-picture replacement, each keeping only what it changed. The steps
// live in a QUndoStack, whose signals tell listeners that the picture
// changed. The oldest steps are dropped while the steps hold more bytes than
// the memory cap. Undo and redo asked for during a stroke wait for its end.
class CanvasHistory : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 DefaultMemoryCap = qint64(1) << 30;
    // QSettings key of the memory cap, in MiB.
    static constexpr const char *MemoryCapKey = "history/memoryCapMiB";

    // The history of these layers and opacities, which outlive it.
    CanvasHistory(QList<QImage> &layers, QList<qint32> &layerOpacity, QObject *parent);
    ~CanvasHistory() override;

    QUndoStack *undoStack() const { return stack; }
    // The stack's undo and redo actions, made by it, whose triggering goes
    // through undo() and redo() here, so that they wait for a stroke's end.
    QAction *createUndoAction(QObject *parent, const QString &prefix);
    QAction *createRedoAction(QObject *parent, const QString &prefix);

    // The bytes of pixels the steps hold, the stroke in progress included.
    qint64 byteCount() const;
    qint64 memoryCap() const { return cap; }
    // Takes effect at the next step.
    void setMemoryCap(qint64 bytes);
    // The picture's budget, which the history reports its bytes to: the
    // steps also keep within what the rest of the picture leaves of it.
    void setMemoryBudget(const MemoryBudget *pictureBudget) { budget = pictureBudget; }

    // A stroke on one layer: its tiles are copied before they first change,
    // and the step is pushed at its end (none when nothing changed).
    void beginStroke(int layerIndex, const QString &text);
    void captureBefore(const QRect &layerRect);
    void endStroke();
    bool strokeInProgress() const { return strokeLayer >= 0; }
    int strokeLayerIndex() const { return strokeLayer; }
    // The stroke's layer tiles as they were before it.
    const TileSet &strokeBefore() const { return before; }

    // Steps already made on the layers: what they replaced. A stroke in
    // progress ends first, on its layer as the stroke left it (the one
    // replaced, where it is the stroke's).
    void recordLayerReplace(int layerIndex, QImage replaced, qint32 replacedOpacity,
                            const QString &text);
    void recordPictureReplace(QList<QImage> replacedLayers, QList<qint32> replacedOpacity,
                              const QString &text);
    // Forgets every step.
    void clear();

    // For the steps: changes to the layers, each announced by layersRestored.
    // Tiles restored into a layer of the given size (cut, or grown blank).
    void restoreTiles(int layerIndex, const TileSet &tiles, const QSize &size);
    void swapLayer(int layerIndex, QImage &image);
    void swapPicture(QList<QImage> &otherLayers, QList<qint32> &otherOpacity);
    qint32 &opacityEntry(int layerIndex) { return layerOpacity[layerIndex]; }
    void addBytes(qint64 bytes) { stepBytes += bytes; }

public slots:
    void undo();
    void redo();

signals:
    // Pixels of a layer (every layer for -1) changed by an undo or redo, in
    // the layer rectangle given (all of it for a null rectangle).
    void layersRestored(int layerIndex, const QRect &layerRect);

private:
    void finishStroke(const QImage &layer);
    void push(HistoryCommand *command);
    // Drops the oldest steps while they hold more than the cap leaves beside
    // the stroke in progress's strokeBytes.
    void dropOldest(qint64 strokeBytes = 0);
    qint64 effectiveCap() const;
    void runDeferred();

    QList<QImage> &layers;
    QList<qint32> &layerOpacity;
    QUndoStack *stack;
    qint64 cap = DefaultMemoryCap;
    const MemoryBudget *budget = nullptr;
    qint64 stepBytes = 0; // held by the steps on the stack

    int strokeLayer = -1;
    QSize strokeSizeBefore;
    QString strokeText;
    TileSet before;
    QList<bool> deferred; // true for undo, false for redo
};

#endif // CANVASHISTORY_H
