/*
 * Works out from the undo stack which layers differ from what files hold. The stack's clean index
 * serves as the mark, and changedAtMark adds the layers that were already unheld there. Each move
 * in the history leads to update(), which emits unsavedChanged() only when the answer flips.
 */
#include "ui/unsavedchanges.h"

#include "history/historycommand.h"

#include <QUndoStack>

UnsavedChanges::UnsavedChanges(QUndoStack *stack, LayersOf layersOf, QObject *parent)
    : QObject(parent), stack(stack), layersOf(std::move(layersOf))
{
    // The picture as it is when watching starts (blank) is nothing to lose.
    stack->setClean();
    connect(stack, &QUndoStack::indexChanged, this, [this] {
        emit pictureChanged();
        update();
    });
    connect(stack, &QUndoStack::cleanChanged, this, &UnsavedChanges::update);
}

quint32 UnsavedChanges::layersOfHistoryStep(const QUndoCommand *command)
{
    const auto *step = dynamic_cast<const HistoryCommand *>(command);
    // A step of another kind, or with a layer outside 0 to 4, counts as changing every layer;
    // layer 2 gives the mask 4.
    if (!step || step->changedLayer() < 0 || step->changedLayer() > 4)
        return AllLayers;
    return 1u << step->changedLayer();
}

quint32 UnsavedChanges::changedLayers() const
{
    const int clean = stack->cleanIndex();
    // The clean index is -1 once the marked state can no longer be reached.
    if (clean < 0)
        return AllLayers;
    quint32 changed = changedAtMark;
    const int index = stack->index();
    // Works in both directions: with the mark at 3 and the index at 5, or the reverse, steps 3 and
    // 4 are counted.
    for (int i = qMin(clean, index); i < qMax(clean, index); ++i)
        changed |= layersOf(stack->command(i));
    return changed & AllLayers;
}

void UnsavedChanges::markHeld(quint32 layers)
{
    // changedLayers() is evaluated before mark() moves the clean index, so changed layers outside
    // the given ones stay recorded: changed 5 with held 1 leaves 4.
    mark(changedLayers() & ~layers);
}

void UnsavedChanges::markNoneHeld()
{
    mark(AllLayers);
}

void UnsavedChanges::mark(quint32 changed)
{
    // setClean() can emit cleanChanged, which calls update() while changedAtMark is still the old
    // value; the flag holds that call off until both are set.
    marking = true;
    stack->setClean();
    marking = false;
    changedAtMark = changed;
    update();
}

void UnsavedChanges::update()
{
    if (marking)
        return;
    const bool now = isUnsaved();
    if (now == unsaved)
        return;
    unsaved = now;
    emit unsavedChanged(unsaved);
}
