#include "io/backgroundsave.h"

#include "io/savecontrol.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

BackgroundSave::BackgroundSave(QWidget *widget)
    : QObject(widget), widget(widget), workerContext(std::make_unique<QObject>())
{
    workerContext->moveToThread(&worker);
}

BackgroundSave::~BackgroundSave()
{
    worker.quit();
    worker.wait();
}

bool BackgroundSave::run(Purpose purpose, const QString &fileName, bool replacesWriteProtected,
                         const std::function<bool(SaveControl *)> &work)
{
    cancelled = false;
    SaveControl control;
    control.setReplacesWriteProtected(replacesWriteProtected);
    if (!worker.isRunning())
        worker.start();
    if (!worker.isRunning()) // no thread to be had: the save still happens
        return work(&control);

    bool result = false;
    QAtomicInt finished;
    QMetaObject::invokeMethod(workerContext.get(), [this, &work, &control, &result, &finished] {
        result = work(&control);
        finished.storeRelease(1);
        // Wakes the waiting loop below.
        QMetaObject::invokeMethod(
                this, [] {}, Qt::QueuedConnection);
    });

    // The dialog is made only when it is needed, and goes with this call.
    std::unique_ptr<QProgressDialog> dialog;
    QTimer progressTimer;
    progressTimer.setSingleShot(true);
    progressTimer.setInterval(progressDelayMs);
    connect(&progressTimer, &QTimer::timeout, this, [&] {
        const QString name = QFileInfo(fileName).fileName();
        const bool exporting = purpose == Purpose::Export;
        dialog = std::make_unique<QProgressDialog>(exporting ? tr("Exporting %1...").arg(name)
                                                             : tr("Saving %1...").arg(name),
                                                   tr("Cancel"), 0, 1000, widget);
        dialog->setWindowTitle(exporting ? tr("Exporting Picture") : tr("Saving Picture"));
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        dialog->setMinimumDuration(0);
        connect(dialog.get(), &QProgressDialog::canceled, this, [&] {
            control.requestStop();
            dialog->setLabelText(tr("Cancelling..."));
        });
        dialog->show();
        // From now on it shows how far the save has come.
        progressTimer.setSingleShot(false);
        progressTimer.setInterval(100);
        progressTimer.disconnect(this);
        connect(&progressTimer, &QTimer::timeout, this, [&] {
            if (dialog->value() != control.permille())
                dialog->setValue(control.permille());
        });
        progressTimer.start();
    });
    progressTimer.start();

    // Until the dialog shows, input waits for the save to end; once it shows,
    // its modality keeps input away from the window, and its Cancel works.
    // Either way the work ends before this returns: it uses the caller's data.
    while (!finished.loadAcquire()) {
        QCoreApplication::processEvents(
                dialog ? QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents
                       : QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }
    progressTimer.stop();
    dialog.reset();
    // A Cancel that came after the file was written changes nothing.
    cancelled = control.stopRequested() && !result;
    return result;
}
