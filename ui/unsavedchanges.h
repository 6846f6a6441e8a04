#ifndef UNSAVEDCHANGES_H
#define UNSAVEDCHANGES_H

#include <QObject>

#include <functional>

class QUndoCommand;
class QUndoStack;

// Whether some layer holds a change that no file written or opened since
// holds. Files are marked as they are written or read: an OpenRaster file
// holds every layer, a single image the layer it came from or went to. The
// steps between the last such mark and now (either way: undo back to it is
// saved again) tell which layers changed since; a mark that the history can
// no longer reach (a new step after undoing past it) makes every layer count
// as changed.
class UnsavedChanges : public QObject
{
    Q_OBJECT

public:
    static constexpr quint32 AllLayers = 0x1f;

    // The layers a step changes, as a bit mask (bit 0 the bottom layer).
    using LayersOf = std::function<quint32(const QUndoCommand *)>;

    UnsavedChanges(QUndoStack *stack, LayersOf layersOf, QObject *parent = nullptr);
    // The layers a step of the canvas's history changes.
    static quint32 layersOfHistoryStep(const QUndoCommand *command);

    bool isUnsaved() const { return changedLayers() != 0; }
    quint32 changedLayers() const;

    // A file now holds these layers as they are.
    void markHeld(quint32 layers);
    // No file holds any layer as it is (a recovered picture).
    void markNoneHeld();

signals:
    void unsavedChanged(bool unsaved);
    // A step was made, undone or redone.
    void pictureChanged();

private:
    void mark(quint32 changed);
    void update();

    QUndoStack *stack;
    LayersOf layersOf;
    quint32 changedAtMark = 0; // the layers no file held at the stack's clean index
    bool unsaved = false;
    bool marking = false;
};

#endif // UNSAVEDCHANGES_H
