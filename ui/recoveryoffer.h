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
// deletes it. A journal that cannot be restored (unreadable, damaged from its
// start, too large for the memory) is named with the reason and kept.
// Nothing is deleted before the user said so.
class RecoveryOffer
{
    Q_DECLARE_TR_FUNCTIONS(RecoveryOffer)

public:
    // Puts a recovered picture on the canvas; false, with the reason in
    // *reason, where it cannot.
    using RestoreTo = std::function<bool(const JournalPicture &, QString *reason)>;

    // Offers what there is, then starts journal: in the restored picture's
    // slot, or in a new one.
    static void run(QWidget *parent, RecoveryJournal *journal, const RestoreTo &restore);
    // What Restore does in the program: the picture comes back into window's
    // document with its current layer, untitled and unsaved, its history
    // empty; false, with the reason in *reason, where it cannot.
    static bool restoreInto(MainWindow *window, const JournalPicture &picture, QString *reason);

    enum Answer { Restore, Discard, Later };
    // The question, with Restore as its default button; a box closed
    // without an answer is Later. A damagedRecord above 0 is said.
    static Answer askRestore(QWidget *parent, const QDateTime &time, int damagedRecord);
    // Says that the journal at path cannot be restored, and why; Discard
    // deletes it, anything else (the default) keeps it for the next start.
    static Answer tellKept(QWidget *parent, const QString &path, const QString &reason);
    // Says, without blocking, that the journal cannot be written.
    static void tellUnavailable(QWidget *parent, const QString &reason);
};

#endif // RECOVERYOFFER_H
