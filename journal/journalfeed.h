#ifndef JOURNALFEED_H
#define JOURNALFEED_H

#include <QObject>
#include <QRegion>

#include <functional>

class QUndoCommand;
class QUndoStack;
class RecoveryJournal;

// Tells the recovery journal about every finished step, whichever way it was
// reached: a new step, an undo or a redo. Each moves the stack's index; the
// steps passed over say which layer and which part of it they change, and
// the journal takes those pixels as the layers hold them now.
class JournalFeed : public QObject
{
    Q_OBJECT

public:
    // What a step changes: one layer (or -1, every layer) and the part of it
    // (an empty region: all of it).
    struct Change
    {
        int layer = -1;
        QRegion region;
    };
    using ChangeOf = std::function<Change(const QUndoCommand *)>;

    JournalFeed(QUndoStack *stack, RecoveryJournal *journal, ChangeOf changeOf,
                QObject *parent = nullptr);
    // What a step of the canvas's history changes.
    static Change changeOfHistoryStep(const QUndoCommand *command);

private:
    void indexChanged(int index);

    QUndoStack *stack;
    RecoveryJournal *journal;
    ChangeOf changeOf;
    int lastIndex = 0;
    // The history may rebuild its stack, renumbering the steps, when a new
    // step makes it drop old ones; at the top the count tells the place.
    bool lastAtTop = true;
};

#endif // JOURNALFEED_H
