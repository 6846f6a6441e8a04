#include "history/canvashistory.h"

#include "history/historycommand.h"
#include "history/layerreplacecommand.h"
#include "history/picturereplacecommand.h"
#include "history/strokecommand.h"
#include "raster/memorybudget.h"

#include <QAction>
#include <QSettings>
#include <QSignalBlocker>
#include <QUndoStack>

#include <cstring>
#include <utility>

CanvasHistory::CanvasHistory(QList<QImage> &layers, QList<qint32> &layerOpacity, QObject *parent)
    : QObject(parent), layers(layers), layerOpacity(layerOpacity), stack(new QUndoStack(this))
{
    bool ok = false;
    // The settings file the pressure curve is kept in.
    const QSettings settings(QStringLiteral("Nibora"), QStringLiteral("nibora"));
    const qint64 mebibytes = settings.value(QLatin1String(MemoryCapKey)).toLongLong(&ok);
    if (ok && mebibytes > 0)
        cap = mebibytes * 1024 * 1024;
}

// The stack goes first, as its steps tell this history of their bytes as they
// go; its dying signals would reach listeners that are going too.
CanvasHistory::~CanvasHistory()
{
    stack->blockSignals(true);
    delete stack;
}

QAction *CanvasHistory::createUndoAction(QObject *parent, const QString &prefix)
{
    QAction *action = stack->createUndoAction(parent, prefix);
    disconnect(action, &QAction::triggered, stack, &QUndoStack::undo);
    connect(action, &QAction::triggered, this, &CanvasHistory::undo);
    return action;
}

QAction *CanvasHistory::createRedoAction(QObject *parent, const QString &prefix)
{
    QAction *action = stack->createRedoAction(parent, prefix);
    disconnect(action, &QAction::triggered, stack, &QUndoStack::redo);
    connect(action, &QAction::triggered, this, &CanvasHistory::redo);
    return action;
}

static const HistoryCommand *stepAt(const QUndoStack *stack, int index)
{
    return dynamic_cast<const HistoryCommand *>(stack->command(index));
}

qint64 CanvasHistory::byteCount() const
{
    return stepBytes + before.byteCount();
}

void CanvasHistory::setMemoryCap(qint64 bytes)
{
    cap = bytes;
}

// The cap, or less where the picture's budget has less room for the steps.
qint64 CanvasHistory::effectiveCap() const
{
    if (!budget)
        return cap;
    const qint64 others = budget->bytesInUse() - byteCount();
    return qMin(cap, qMax<qint64>(0, budget->limit() - others));
}

void CanvasHistory::beginStroke(int layerIndex, const QString &text)
{
    endStroke();
    if (layerIndex < 0 || layerIndex >= layers.size())
        return;
    strokeLayer = layerIndex;
    strokeSizeBefore = layers.at(layerIndex).size();
    strokeText = text;
}

void CanvasHistory::captureBefore(const QRect &layerRect)
{
    if (strokeLayer < 0)
        return;
    const qint64 held = before.byteCount();
    before.capture(layers.at(strokeLayer), layerRect);
    // The stroke's new tiles take the room of the oldest steps where the
    // picture's budget has none left for them.
    if (budget && before.byteCount() > held && budget->bytesInUse() > budget->limit())
        dropOldest(before.byteCount());
}

void CanvasHistory::endStroke()
{
    if (strokeLayer >= 0 && strokeLayer < layers.size())
        finishStroke(layers.at(strokeLayer));
    else
        finishStroke(QImage());
}

// The stroke's step, its pixels after taken from its layer as the stroke left
// it.
void CanvasHistory::finishStroke(const QImage &layer)
{
    if (strokeLayer < 0)
        return;
    const int layerIndex = std::exchange(strokeLayer, -1);
    TileSet replaced = std::exchange(before, TileSet());
    if (!layer.isNull()) {
        TileSet after;
        after.captureLike(layer, replaced);
        TileSet::dropUnchanged(replaced, after);
        if (!replaced.isEmpty() || layer.size() != strokeSizeBefore)
            push(new StrokeCommand(*this, layerIndex, std::move(replaced), std::move(after),
                                   strokeSizeBefore, layer.size(), strokeText));
    }
    runDeferred();
}

// A stroke in progress ends on its layer as it was before the replacement.
void CanvasHistory::recordLayerReplace(int layerIndex, QImage replaced, qint32 replacedOpacity,
                                       const QString &text)
{
    if (strokeLayer == layerIndex)
        finishStroke(replaced);
    else
        endStroke();
    push(new LayerReplaceCommand(*this, layerIndex, std::move(replaced), replacedOpacity, text));
}

void CanvasHistory::recordPictureReplace(QList<QImage> replacedLayers,
                                         QList<qint32> replacedOpacity, const QString &text)
{
    if (strokeLayer >= 0 && strokeLayer < replacedLayers.size())
        finishStroke(replacedLayers.at(strokeLayer));
    else
        endStroke();
    push(new PictureReplaceCommand(*this, std::move(replacedLayers), std::move(replacedOpacity),
                                   text));
}

void CanvasHistory::clear()
{
    strokeLayer = -1;
    before = TileSet();
    deferred.clear();
    stack->clear();
}

void CanvasHistory::restoreTiles(int layerIndex, const TileSet &tiles, const QSize &size)
{
    QImage &layer = layers[layerIndex];
    if (layer.size() == size) {
        tiles.restore(layer);
        emit layersRestored(layerIndex, tiles.bounds());
        return;
    }
    QImage resized(size, layer.format());
    if (resized.isNull())
        return;
    resized.fill(layerIndex == 0 ? Qt::white : Qt::transparent);
    const int rows = qMin(size.height(), layer.height());
    const qsizetype bytes = qMin(resized.bytesPerLine(), layer.bytesPerLine());
    for (int y = 0; y < rows; ++y)
        memcpy(resized.scanLine(y), layer.constScanLine(y), size_t(bytes));
    tiles.restore(resized);
    layer = std::move(resized);
    emit layersRestored(layerIndex, QRect());
}

void CanvasHistory::swapLayer(int layerIndex, QImage &image)
{
    std::swap(layers[layerIndex], image);
    emit layersRestored(layerIndex, QRect());
}

void CanvasHistory::swapPicture(QList<QImage> &otherLayers, QList<qint32> &otherOpacity)
{
    std::swap(layers, otherLayers);
    std::swap(layerOpacity, otherOpacity);
    emit layersRestored(-1, QRect());
}

void CanvasHistory::undo()
{
    if (strokeInProgress())
        deferred.append(true);
    else
        stack->undo();
}

void CanvasHistory::redo()
{
    if (strokeInProgress())
        deferred.append(false);
    else
        stack->redo();
}

void CanvasHistory::runDeferred()
{
    const QList<bool> queued = std::exchange(deferred, {});
    for (const bool isUndo : queued) {
        if (isUndo)
            stack->undo();
        else
            stack->redo();
    }
}

void CanvasHistory::push(HistoryCommand *command)
{
    command->recount();
    stack->push(command);
    dropOldest();
}

// QUndoStack deletes its oldest steps only by count, so dropping by bytes
// rebuilds it: the kept steps move into new commands, pushed again with the
// stack's signals blocked. Nothing a listener sees changes but the depth:
// the index stays at the top, the newest step and the clean state stay.
void CanvasHistory::dropOldest(qint64 strokeBytes)
{
    const int count = stack->count();
    const qint64 limit = effectiveCap() - strokeBytes;
    if (stepBytes <= limit || stack->index() != count)
        return;
    QList<HistoryCommand *> steps;
    for (int i = 0; i < count; ++i) {
        // The stack holds nothing but the history's steps, which it owns.
        auto *step = const_cast<HistoryCommand *>(stepAt(stack, i));
        if (!step)
            return;
        steps.append(step);
    }
    qint64 total = stepBytes;
    int drop = 0;
    // The newest step stays, unless a stroke in progress needs its room: the
    // stroke becomes the newest step at its end.
    const int keep = strokeBytes > 0 ? 0 : 1;
    while (total > limit && drop < count - keep)
        total -= steps[drop++]->byteCount();
    if (drop == 0)
        return;

    QList<HistoryCommand *> kept;
    for (int i = drop; i < count; ++i) {
        kept.append(steps[i]->takeOver());
        steps[i]->recount();
        kept.last()->recount();
    }
    const int clean = stack->cleanIndex() - drop;
    const QSignalBlocker blocker(stack);
    stack->clear();
    for (int i = 0; i < kept.size(); ++i) {
        if (i == clean)
            stack->setClean();
        stack->push(kept[i]);
    }
    if (clean == kept.size())
        stack->setClean();
    else if (clean < 0)
        stack->resetClean();
}
