#include "ui/closeprompt.h"

#include "ui/unsavedchanges.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QSessionManager>

ClosePrompt::ClosePrompt(QWidget *window, UnsavedChanges *changes, std::function<bool()> save)
    : QObject(window), window(window), changes(changes), save(std::move(save))
{
    window->installEventFilter(this);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &ClosePrompt::commitData);
    // Work done after an answer is new work to ask about.
    connect(changes, &UnsavedChanges::pictureChanged, this, [this] { cleanEnd = false; });
}

// Return is Save, Escape is Cancel, and D (its mnemonic) Discard.
QMessageBox::StandardButton ClosePrompt::ask(QWidget *parent)
{
    QMessageBox box(QMessageBox::Question, tr("Nibora"),
                    tr("Save changes to the picture before closing?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    box.button(QMessageBox::Discard)->setText(tr("&Discard"));
    return QMessageBox::StandardButton(box.exec());
}

// A save that holds only part of the picture (a single image) leaves work
// unsaved, so the question comes again.
bool ClosePrompt::mayClose()
{
    while (!cleanEnd && changes->isUnsaved()) {
        switch (ask(window)) {
        case QMessageBox::Save:
            if (!save())
                return false;
            break;
        case QMessageBox::Discard:
            cleanEnd = true;
            break;
        default:
            return false;
        }
    }
    cleanEnd = true;
    return true;
}

bool ClosePrompt::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window && event->type() == QEvent::Close && !mayClose()) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// Where the session may not ask, the picture stays in the recovery journal
// for the next start.
void ClosePrompt::commitData(QSessionManager &manager)
{
    if (!changes->isUnsaved()) {
        cleanEnd = true;
        return;
    }
    if (!manager.allowsInteraction())
        return;
    if (!mayClose())
        manager.cancel();
    manager.release();
}
