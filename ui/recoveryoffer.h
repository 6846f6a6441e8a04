#ifndef RECOVERYOFFER_H
#define RECOVERYOFFER_H

#include <QCoreApplication>
#include <QDateTime>

#include <functional>

class JournalPicture;
class MainWindow;
class QWidget;
class RecoveryJournal;

// At start: the pictures that programs left in the recovery folder when they
// ended without a clean exit (a crash, a kill, a power cut, a logout) are
// offered back, newest first, "Restore the unsaved picture from DATE TIME?".
// Restore hands the picture over and goes on journalling in its slot; Discard
// deletes it. Nothing is deleted before the user said so.
class RecoveryOffer
{
    Q_DECLARE_TR_FUNCTIONS(RecoveryOffer)

public:
    // Puts a recovered picture on the canvas.
    using RestoreTo = std::function<void(const JournalPicture &)>;

    // Offers what there is, then starts journal: in the restored picture's
    // slot, or in a new one.
    static void run(QWidget *parent, RecoveryJournal *journal, const RestoreTo &restore);
    // What Restore does in the program: the picture comes back into window's
    // document with its current layer, untitled and unsaved, its history
    // empty.
    static void restoreInto(MainWindow *window, const JournalPicture &picture);

    enum Answer { Restore, Discard, Later };
    // The question, with Restore as its default button; a box closed
    // without an answer is Later.
    static Answer askRestore(QWidget *parent, const QDateTime &time, bool damaged);
    // Says, without blocking, that the journal cannot be written.
    static void tellUnavailable(QWidget *parent, const QString &reason);
};

#endif // RECOVERYOFFER_H
