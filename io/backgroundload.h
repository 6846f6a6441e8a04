#ifndef BACKGROUNDLOAD_H
#define BACKGROUNDLOAD_H

#include "raster/memorybudget.h"

#include <QAtomicInt>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <functional>

class LayeredPicture;
class QWidget;

// Loads a picture file into a layer image, or an OpenRaster file as a whole
// picture, on a worker thread of its own,
// started once and kept (threads that come and go for every load would trip
// LeakSanitizer's stop of the world), so that the window never freezes: meanwhile the GUI thread
// goes on repainting (user input waits), and once the load takes longer than the progress delay
// (half a second) a modal progress dialog with a Cancel button shows over the widget.
class BackgroundLoad : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultProgressDelayMs = 500;

    // widget: where the progress dialog shows; it owns this object.
    explicit BackgroundLoad(QWidget *widget);
    // Waits for a decoding that was cancelled but has not ended yet.
    ~BackgroundLoad() override;

    // Reads the file as LayerImageFile::read does and returns what it gives,
    // or a null image with the reason in *error. A cancelled load returns at
    // once; its decoding ends on its own and is thrown away.
    QImage run(const QString &fileName, QImage::Format format, const MemoryBudget::Snapshot &budget,
               QString *error);
    // Reads an OpenRaster file as PictureFile::read does, within the memory
    // allowance; false, with the reason in *error, where it failed or was
    // cancelled.
    bool runPicture(const QString &fileName, qint64 memoryAllowance, LayeredPicture *picture,
                    QStringList *notices, QString *error);

    void setProgressDelay(int milliseconds) { progressDelayMs = milliseconds; }

private:
    // What the worker and the GUI thread share; kept alive by both.
    struct Job
    {
        QAtomicInt stop;
        QAtomicInt progress;   // 0..1000
        bool finished = false; // read and written on the GUI thread only
    };

    // Runs work on the worker until it ends, or until the progress dialog's
    // Cancel, which sets the job's stop and returns false at once (with the
    // reason in *error); work then ends on its own, and what it gives must
    // live in what it holds, not in the caller's variables.
    bool runJob(const QString &fileName, const std::function<void(Job &job)> &work, QString *error);

    QWidget *widget;
    QThreadPool worker; // one thread, kept while this object lives
    int progressDelayMs = DefaultProgressDelayMs;
};

#endif // BACKGROUNDLOAD_H
