#ifndef HISTORYCOMMAND_H
#define HISTORYCOMMAND_H

#include <QRegion>
#include <QUndoCommand>

class CanvasHistory;

// One step of the canvas's history. A step is pushed after its change was
// made on the canvas, so the stack's first redo() finds it done; later undo()
// and redo() calls take the layers back and forth.
class HistoryCommand : public QUndoCommand
{
public:
    HistoryCommand(CanvasHistory &history, const QString &text);
    ~HistoryCommand() override;

    void undo() final;
    void redo() final;

    // The bytes of pixels the step holds.
    virtual qint64 byteCount() const = 0;
    // The layer the step changes (-1: every layer), and the part of it (an
    // empty region: all of it).
    virtual int changedLayer() const = 0;
    virtual QRegion changedRegion() const { return {}; }
    // A new step holding this one's change, which this one gives up; the
    // history rebuilds its stack from such steps when it drops old ones.
    virtual HistoryCommand *takeOver() = 0;
    // Tells the history how many bytes the step holds now.
    void recount();

protected:
    virtual void revert() = 0;
    virtual void reapply() = 0;

    CanvasHistory &history;

private:
    bool done = true;
    qint64 counted = 0; // the bytes last told to the history
};

#endif // HISTORYCOMMAND_H
