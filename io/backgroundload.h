#ifndef BACKGROUNDLOAD_H
#define BACKGROUNDLOAD_H

#include "raster/memorybudget.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>

class QWidget;

// Loads a picture file into a layer image on a worker thread of its own,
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

    void setProgressDelay(int milliseconds) { progressDelayMs = milliseconds; }

private:
    QWidget *widget;
    QThreadPool worker; // one thread, kept while this object lives
    int progressDelayMs = DefaultProgressDelayMs;
};

#endif // BACKGROUNDLOAD_H
