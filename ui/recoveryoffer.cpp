/*
 * Goes through the journals left by earlier runs and settles what becomes of each, then starts
 * this run's journal. run() reads each journal, drops those with nothing to lose, asks about those
 * it can restore and explains those it cannot. The first successful restore ends the round;
 * otherwise the journal starts without a recovered slot.
 */
#include "ui/recoveryoffer.h"

#include "document/picturedocument.h"
#include "journal/journalpicture.h"
#include "journal/journalreader.h"
#include "journal/recoveryjournal.h"
#include "journal/recoveryslot.h"
#include "ui/mainwindow.h"
#include "ui/panelstate.h"

#include <QDir>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

RecoveryOffer::Answer RecoveryOffer::askRestore(QWidget *parent, const QDateTime &time,
                                                int damagedRecord)
{
    QMessageBox box(QMessageBox::Question, tr("Nibora"),
                    tr("Restore the unsaved picture from %1?")
                            .arg(QLocale().toString(time.toLocalTime(), QLocale::ShortFormat)),
                    QMessageBox::NoButton, parent);
    // A button with its own text has no standard id, so the answer is found by comparing pointers
    // below.
    QPushButton *restore = box.addButton(tr("Restore"), QMessageBox::AcceptRole);
    QPushButton *discard = box.addButton(QMessageBox::Discard);
    box.setDefaultButton(restore);
    if (damagedRecord > 0)
        box.setInformativeText(tr("Its recovery journal is damaged at record %1: the picture "
                                  "comes back as far as the journal can be trusted.")
                                       .arg(damagedRecord));
    box.exec();
    return box.clickedButton() == restore    ? Restore
            : box.clickedButton() == discard ? Discard
                                             : Later;
}

RecoveryOffer::Answer RecoveryOffer::tellKept(QWidget *parent, const QString &path,
                                              const QString &reason)
{
    QMessageBox box(QMessageBox::Warning, tr("Nibora"),
                    tr("An unsaved picture was left behind, but it cannot be restored."),
                    QMessageBox::Ok | QMessageBox::Discard, parent);
    box.setDefaultButton(QMessageBox::Ok);
    // Escape or closing the box counts as Ok, so only a deliberate click on Discard deletes the
    // journal.
    box.setEscapeButton(QMessageBox::Ok);
    box.setInformativeText(tr("Its recovery journal %1 cannot be restored: %2.\n"
                              "The journal is kept for the next start; Discard deletes it.")
                                   .arg(QDir::toNativeSeparators(path), reason));
    box.exec();
    return box.clickedButton() == box.button(QMessageBox::Discard) ? Discard : Later;
}

void RecoveryOffer::tellUnavailable(QWidget *parent, const QString &reason)
{
    // open() returns at once, so the box must outlive this function: it is on the heap and deletes
    // itself when closed.
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Nibora"),
                                tr("Unsaved work cannot be kept for recovery after a crash."),
                                QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(reason + QLatin1Char('\n') + tr("Painting goes on; save often."));
    box->open();
}

void RecoveryOffer::run(QWidget *parent, RecoveryJournal *journal, const RestoreTo &restore)
{
    // The claimed slots stay in this list until the function returns, so a slot passed over with
    // Later remains claimed while the rest are offered.
    auto orphans = RecoverySlot::claimOrphans();
    for (auto &slot : orphans) {
        JournalReader reader(slot->journalPath());
        const JournalReader::Status status = reader.read();
        // A journal that is cut short or damaged still yields the picture up to that point. Any
        // other status leaves no picture to look at, so blank is false for it.
        const bool readable = status == JournalReader::Complete || status == JournalReader::CutShort
                || status == JournalReader::Damaged;
        const bool blank = readable && reader.picture().isBlank();
        // A program that died before anything was drawn (or with all of it
        // undone) left nothing to lose. A damaged journal may have lost what
        // was drawn: it is never given up unasked.
        if (status == JournalReader::Empty || (blank && status != JournalReader::Damaged)) {
            slot->remove();
            continue;
        }
        // An empty reason means the picture can be offered. A text here skips the question and
        // goes straight to tellKept().
        QString reason;
        if (!readable)
            reason = reader.errorString();
        else if (blank)
            reason = tr("it is damaged at record %1, and nothing was drawn before it")
                             .arg(reader.damagedRecord());
        if (reason.isEmpty()) {
            const Answer answer = askRestore(parent, reader.picture().time, reader.damagedRecord());
            if (answer == Discard) {
                slot->remove();
                continue;
            }
            if (answer == Later)
                continue;
            // On failure restore fills in the reason, and control falls through to tellKept(), so
            // the journal is kept unless the user discards it.
            if (restore(reader.picture(), &reason)) {
                // The other orphans stay for the next start.
                journal->start(std::move(slot));
                // Returns before the start() at the end, so the journal is started once, in the
                // restored picture's slot.
                return;
            }
        }
        // Kept: the slot is let go with the others, for the next start.
        if (tellKept(parent, slot->journalPath(), reason) == Discard)
            slot->remove();
    }
    // Reached when there were no orphans, or when none of them was restored.
    journal->start();
}

bool RecoveryOffer::restoreInto(MainWindow *window, const JournalPicture &picture, QString *reason)
{
    // The picture's own layers, opacities and current layer go in together; the empty last
    // argument stands for the file name it does not have.
    if (!window->document->openPicture(picture.layers, picture.layerOpacity, picture.currentLayer,
                                       QString())) {
        *reason = tr("its layers could not be put into the picture");
        return false;
    }
    // The current layer may have changed, which PanelState does not follow by signal, so the panel
    // is refreshed by hand. A window without a panel is accepted.
    if (auto *panel = window->findChild<PanelState *>())
        panel->refresh();
    return true;
}
