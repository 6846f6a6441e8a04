/*
 * Decodes pictures on a worker thread while the caller waits in a local event loop, so a call
 * looks synchronous yet the window keeps repainting. run() and runPicture() each wrap a reader in
 * a job and hand it to runJob(), which shows a progress dialog for slow loads and lets the user
 * cancel. Worker and caller share the job's stop flag and progress, and the result is read only
 * once the job has finished.
 */
#include "io/backgroundload.h"

#include "io/imagesourcefile.h"
#include "io/layeredpicture.h"
#include "io/layerimagefile.h"
#include "io/openrasterreader.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include <memory>

BackgroundLoad::BackgroundLoad(QWidget *widget) : QObject(widget), widget(widget)
{
    // One thread makes loads run one after another, and the negative expiry keeps it alive between
    // them.
    worker.setMaxThreadCount(1);
    worker.setExpiryTimeout(-1);
}

BackgroundLoad::~BackgroundLoad()
{
    // The running job still uses this object to report its end, so it must be done before the
    // members go.
    worker.waitForDone();
}

QImage BackgroundLoad::run(const QString &fileName, QImage::Format format,
                           const MemoryBudget::Snapshot &budget, QString *error)
{
    struct Result
    {
        QImage image;
        QString error;
    };
    // Shared with the job, as a cancelled load returns from here while the worker may still be
    // writing its result.
    const auto result = std::make_shared<Result>();
    const bool finished = runJob(
            fileName,
            [result, fileName, format, budget](Job &job) {
                ImageSourceFile file(fileName);
                file.shareProgress(&job.stop, &job.progress);
                result->image = LayerImageFile::read(file, format, budget, &result->error);
            },
            error);
    if (!finished)
        return {};
    if (result->image.isNull() && error)
        *error = result->error;
    return std::move(result->image);
}

// The picture and notices are written only on success. Unlike in run(), error must not be null,
// since a failed read stores its message unchecked.
bool BackgroundLoad::runPicture(const QString &fileName, qint64 memoryAllowance,
                                LayeredPicture *picture, QStringList *notices, QString *error)
{
    struct Result
    {
        OpenRasterReader reader;
        bool read = false;
    };
    const auto result = std::make_shared<Result>();
    result->reader.setMemoryAllowance(memoryAllowance);
    const bool finished = runJob(
            fileName,
            [result, fileName](Job &job) {
                result->reader.shareProgress(&job.stop, &job.progress);
                result->read = result->reader.read(fileName);
            },
            error);
    if (!finished)
        return false;
    if (!result->read) {
        *error = result->reader.errorString();
        return false;
    }
    *picture = result->reader.picture();
    *notices = result->reader.notices();
    return true;
}

bool BackgroundLoad::runJob(const QString &fileName, const std::function<void(Job &job)> &work,
                            QString *error)
{
    const auto job = std::make_shared<Job>();
    // A load cancelled before runs on until its decoder stops; this one
    // starts after it.
    worker.start([this, job, work] {
        work(*job);
        // Queued, so the flag is set on this object's thread, the one that reads it, and needs no
        // lock. The posted event also wakes the waiting loop below.
        QMetaObject::invokeMethod(
                this, [job] { job->finished = true; }, Qt::QueuedConnection);
    });
    bool cancelled = false;

    // The dialog is made only when it is needed, and goes with this call.
    std::unique_ptr<QProgressDialog> dialog;
    QTimer progressTimer;
    // The timer serves twice: it fires once after the delay to make the dialog, then repeats to
    // update it. A load that ends within the delay shows no dialog.
    progressTimer.setSingleShot(true);
    progressTimer.setInterval(progressDelayMs);
    connect(&progressTimer, &QTimer::timeout, this, [&] {
        dialog = std::make_unique<QProgressDialog>(
                tr("Opening %1...").arg(QFileInfo(fileName).fileName()), tr("Cancel"), 0, 1000,
                widget);
        dialog->setWindowTitle(tr("Opening Picture"));
        dialog->setWindowModality(Qt::WindowModal);
        // Left on, these two would reset and hide the dialog once progress reached 1000, though
        // the job might still be working.
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        dialog->setMinimumDuration(0);
        connect(dialog.get(), &QProgressDialog::canceled, this, [&] { cancelled = true; });
        dialog->show();
        // From now on it shows how far the decoder has read.
        progressTimer.setSingleShot(false);
        progressTimer.setInterval(100);
        // Drops the connection that made the dialog, or each later tick would make another.
        progressTimer.disconnect(this);
        connect(&progressTimer, &QTimer::timeout, this, [&] {
            // On a modal dialog setValue() processes events itself, so it is called only when the
            // number has moved.
            if (dialog->value() != job->progress.loadRelaxed())
                dialog->setValue(job->progress.loadRelaxed());
        });
        progressTimer.start();
    });
    progressTimer.start();

    // Until the dialog shows, input waits for the load to end; once it shows,
    // its modality keeps input away from the window, and its Cancel works.
    while (!job->finished && !cancelled) {
        QCoreApplication::processEvents(
                dialog ? QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents
                       : QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }
    // Stopped before the dialog goes, as its slot uses the dialog.
    progressTimer.stop();
    dialog.reset();

    // A Cancel counts even where the decoding ended meanwhile.
    if (cancelled) {
        job->stop.storeRelaxed(1); // its decoder stops at its next read
        if (error)
            *error = tr("The loading was cancelled.");
        return false;
    }
    return true;
}
