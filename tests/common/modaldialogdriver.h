#ifndef MODALDIALOGDRIVER_H
#define MODALDIALOGDRIVER_H

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

// Drives the modal dialogs a test provokes. Each dialog that appears is handed,
// in order, to the next queued handler, which fills it in and closes it and
// returns false if it is not the dialog it expected. A dialog nobody expects, a
// dialog its handler rejects as the wrong one and a dialog its handler left
// open for more than a few seconds are recorded in `problems` and rejected, so
// no test waits on a dialog forever. It polls QApplication::activeModalWidget()
// from a timer, which also fires inside the dialogs' own event loops, so a
// dialog that follows another one (a file dialog, then an error box) is caught
// as well.
class ModalDialogDriver : public QObject
{
public:
    using Handler = std::function<bool(QDialog *)>;

    explicit ModalDialogDriver(QObject *parent = nullptr) : QObject(parent)
    {
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, &ModalDialogDriver::poll);
        timer.start();
    }

    void expect(Handler handler) { handlers.append(std::move(handler)); }
    bool allHandled() const { return handlers.isEmpty(); }
    // Forgets queued handlers and recorded problems, between tests.
    void reset()
    {
        handlers.clear();
        problems.clear();
    }

    QStringList problems; // "<class> '<title>': <what went wrong>"

private:
    void poll()
    {
        if (busy)
            return;
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (modal == handled) {
            if (handledDeadline.hasExpired()) {
                record(modal, QStringLiteral("left open by its handler"));
                close(modal);
            }
            return;
        }
        handled = modal;
        handledDeadline.setRemainingTime(3000);
        busy = true;
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (handlers.isEmpty()) {
            record(modal, QStringLiteral("not expected"));
            close(modal);
        } else if (!dialog || !handlers.takeFirst()(dialog)) {
            record(modal, QStringLiteral("not the dialog expected"));
            close(modal);
        }
        busy = false;
    }

    void record(QWidget *modal, const QString &what)
    {
        problems << QStringLiteral("%1 '%2': %3")
                            .arg(QString::fromLatin1(modal->metaObject()->className()),
                                 modal->windowTitle(), what);
    }

    static void close(QWidget *modal)
    {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }

    QTimer timer;
    QList<Handler> handlers;
    QPointer<QWidget> handled;
    QDeadlineTimer handledDeadline;
    bool busy = false;
};

#endif // MODALDIALOGDRIVER_H
