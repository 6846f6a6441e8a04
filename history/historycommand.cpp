/*
 * Tracks whether a step is applied and keeps its share of the history's byte total current.
 */
#include "history/historycommand.h"

#include "history/canvashistory.h"

HistoryCommand::HistoryCommand(CanvasHistory &history, const QString &text)
    : QUndoCommand(text), history(history)
{ }

HistoryCommand::~HistoryCommand()
{
    history.addBytes(-counted);
}

void HistoryCommand::recount()
{
    const qint64 now = byteCount();
    // Only the difference is added: 100 counted and 40 now adds -60.
    history.addBytes(now - counted);
    counted = now;
}

void HistoryCommand::undo()
{
    if (done)
        revert();
    done = false;
    recount();
}

void HistoryCommand::redo()
{
    // QUndoStack::push calls redo too; a step already done is not reapplied.
    if (!done)
        reapply();
    done = true;
    recount();
}
