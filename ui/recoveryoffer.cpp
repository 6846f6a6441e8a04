#include "ui/recoveryoffer.h"

#include "document/picturedocument.h"
#include "journal/journalpicture.h"
#include "journal/journalreader.h"
#include "journal/recoveryjournal.h"
#include "journal/recoveryslot.h"
#include "ui/mainwindow.h"
#include "ui/panelstate.h"

#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

RecoveryOffer::Answer RecoveryOffer::askRestore(QWidget *parent, const QDateTime &time, bool damaged)
{
    QMessageBox box(QMessageBox::Question, tr("Nibora"),
                    tr("Restore the unsaved picture from %1?")
                            .arg(QLocale().toString(time.toLocalTime(), QLocale::ShortFormat)),
                    QMessageBox::NoButton, parent);
    QPushButton *restore = box.addButton(tr("Restore"), QMessageBox::AcceptRole);
    QPushButton *discard = box.addButton(QMessageBox::Discard);
    box.setDefaultButton(restore);
    if (damaged)
        box.setInformativeText(tr("Part of its recovery journal is damaged: the picture comes "
                                  "back as far as the journal can be trusted."));
    box.exec();
    return box.clickedButton() == restore    ? Restore
            : box.clickedButton() == discard ? Discard
                                             : Later;
}

void RecoveryOffer::tellUnavailable(QWidget *parent, const QString &reason)
{
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Nibora"),
                                tr("Unsaved work cannot be kept for recovery after a crash."),
                                QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(reason + QLatin1Char('\n') + tr("Painting goes on; save often."));
    box->open();
}

void RecoveryOffer::run(QWidget *parent, RecoveryJournal *journal, const RestoreTo &restore)
{
    auto orphans = RecoverySlot::claimOrphans();
    for (auto &slot : orphans) {
        JournalReader reader(slot->journalPath());
        const JournalReader::Status status = reader.read();
        // A program that died before anything was drawn (or with all of it
        // undone) left nothing to lose.
        if (status == JournalReader::Empty
            || (status != JournalReader::Unusable && reader.picture().isBlank())) {
            slot->remove();
            continue;
        }
        if (status == JournalReader::Unusable) {
            QMessageBox::warning(parent, tr("Nibora"),
                                 tr("An unsaved picture was left behind, but its recovery "
                                    "journal cannot be read."),
                                 QMessageBox::Discard, QMessageBox::Discard);
            slot->remove();
            continue;
        }
        switch (askRestore(parent, reader.picture().time, status == JournalReader::Damaged)) {
        case Restore:
            restore(reader.picture());
            // The other orphans stay for the next start.
            journal->start(std::move(slot));
            return;
        case Discard:
            slot->remove();
            break;
        case Later:
            break;
        }
    }
    journal->start();
}

void RecoveryOffer::restoreInto(MainWindow *window, const JournalPicture &picture)
{
    window->document->openPicture(picture.layers, picture.layerOpacity, picture.currentLayer,
                                  QString());
    if (auto *panel = window->findChild<PanelState *>())
        panel->refresh();
}
