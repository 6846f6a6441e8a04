/*
 * Turns each move of an undo stack's index into a journal record. It remembers the last index and
 * whether that was the top, works out which steps were passed over, and merges what they changed
 * by layer.
 */
#include "journal/journalfeed.h"

#include "history/historycommand.h"
#include "journal/journalpicture.h"
#include "journal/recoveryjournal.h"

#include <QUndoStack>

JournalFeed::JournalFeed(QUndoStack *stack, RecoveryJournal *journal, ChangeOf changeOf,
                         QObject *parent)
    : QObject(parent), stack(stack), journal(journal), changeOf(std::move(changeOf))
{
    lastIndex = stack->index();
    lastAtTop = lastIndex == stack->count();
    connect(stack, &QUndoStack::indexChanged, this, &JournalFeed::indexChanged);
}

JournalFeed::Change JournalFeed::changeOfHistoryStep(const QUndoCommand *command)
{
    const auto *step = dynamic_cast<const HistoryCommand *>(command);
    // A command of another kind gets the default layer of -1, which makes the journal record the
    // whole picture.
    if (!step)
        return {};
    return {step->changedLayer(), step->changedRegion()};
}

void JournalFeed::indexChanged(int index)
{
    const int count = stack->count();
    int from = lastIndex;
    // From 5 of 5 steps, an undo gives index 4 and count 5, so from is 5. A new step that drops an
    // old one leaves 5 of 5, so from is 4. Both cover step 4.
    if (lastAtTop)
        from = index == count ? index - 1 : count;
    lastIndex = index;
    lastAtTop = index == count;

    // A history cleared goes with a whole new picture, which its document
    // announces and the journal records as such.
    if (count == 0)
        return;
    QList<QRegion> changed(JournalPicture::LayerCount);
    bool everything = false;
    QList<bool> wholeLayer(JournalPicture::LayerCount, false);
    // Covers both directions: going from 5 back to 3 visits steps 3 and 4, as a redo from 3 to 5
    // does.
    for (int i = qMin(from, index); i < qMax(from, index) && !everything; ++i) {
        const Change change = changeOf(stack->command(i));
        if (change.layer < 0 || change.layer >= JournalPicture::LayerCount)
            everything = true;
        else if (change.region.isEmpty())
            wholeLayer[change.layer] = true;
        else
            changed[change.layer] += change.region;
    }
    if (everything) {
        journal->recordPicture();
        return;
    }
    journal->recordStep(changed, wholeLayer);
}
