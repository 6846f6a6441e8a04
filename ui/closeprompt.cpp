#include "ui/closeprompt.h"

#include "document/picturedocument.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QSessionManager>

ClosePrompt::ClosePrompt(QWidget *window, PictureDocument *document, std::function<bool()> save)
    : QObject(window), window(window), document(document), save(std::move(save))
{
    window->installEventFilter(this);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &ClosePrompt::commitData);
    // Work done after an answer is new work to ask about.
    connect(document, &PictureDocument::changed, this, [this] { cleanEnd = false; });
}

// Return is Save, Escape is Cancel, and D (its mnemonic) Discard.
QMessageBox::StandardButton ClosePrompt::ask(QWidget *parent)
{
    return ask(parent, tr("Save changes to the picture before closing?"));
}

QMessageBox::StandardButton ClosePrompt::ask(QWidget *parent, const QString &question)
{
    QMessageBox box(QMessageBox::Question, tr("Nibora"), question,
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
    while (!cleanEnd && !document->isSaved()) {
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
void ClosePrompt::endWithoutAsking()
{
    cleanEnd = document->isSaved();
}

void ClosePrompt::commitData(QSessionManager &manager)
{
    if (document->isSaved()) {
        cleanEnd = true;
        return;
    }
    if (!manager.allowsInteraction())
        return;
    if (!mayClose())
        manager.cancel();
    manager.release();
}
