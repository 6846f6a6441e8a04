/*
 * Undo writes back the tiles from before the stroke and redo those from after it, each with the
 * layer size of that moment.
 */
#include "history/strokecommand.h"

#include "history/canvashistory.h"

StrokeCommand::StrokeCommand(CanvasHistory &history, int layerIndex, TileSet before, TileSet after,
                             const QSize &sizeBefore, const QSize &sizeAfter, const QString &text)
    : HistoryCommand(history, text),
      layerIndex(layerIndex),
      before(std::move(before)),
      after(std::move(after)),
      sizeBefore(sizeBefore),
      sizeAfter(sizeAfter)
{ }

qint64 StrokeCommand::byteCount() const
{
    return before.byteCount() + after.byteCount();
}

QRegion StrokeCommand::changedRegion() const
{
    QRegion region;
    // Index (2, 1) adds the whole 64 by 64 square at (128, 64), even where the layer ends sooner.
    // With no tiles in before the region is empty, which stands for the whole layer.
    for (const QPoint &index : before.indexes())
        region += TileSet::tileRect(index);
    return region;
}

HistoryCommand *StrokeCommand::takeOver()
{
    return new StrokeCommand(history, layerIndex, std::move(before), std::move(after), sizeBefore,
                             sizeAfter, text());
}

void StrokeCommand::revert()
{
    history.restoreTiles(layerIndex, before, sizeBefore);
}

void StrokeCommand::reapply()
{
    history.restoreTiles(layerIndex, after, sizeAfter);
}
