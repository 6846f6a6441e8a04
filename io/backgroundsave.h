#ifndef BACKGROUNDSAVE_H
#define BACKGROUNDSAVE_H

#include <QObject>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

class QWidget;
class SaveControl;

// Runs saves and exports on a worker thread of its own, started at the first
// save and kept (threads that come and go for every save would trip
// LeakSanitizer's stop of the world), so that the window never freezes:
// meanwhile the GUI thread goes on repainting (user input waits), and once a
// save takes longer than the progress delay (half a second) a modal progress
// dialog with a Cancel button shows over the widget. Cancel asks the save to
// stop and waits until it has: a save stopped before its end leaves the file
// as it was. Where no thread can be started, the save runs on the calling
// thread.
class BackgroundSave : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultProgressDelayMs = 500;

    // widget: where the progress dialog shows; it owns this object.
    explicit BackgroundSave(QWidget *widget);
    ~BackgroundSave() override;

    enum class Purpose { Save, Export }; // what the dialog says is going on

    // Runs work, which writes fileName, with a control of its own (see
    // SaveControl) and returns what it returned. The work must not touch
    // widgets; it may use what the caller holds, as this returns only once
    // it has ended.
    bool run(Purpose purpose, const QString &fileName, bool replacesWriteProtected,
             const std::function<bool(SaveControl *)> &work);
    // Whether the last run was cancelled before its file was written.
    bool wasCancelled() const { return cancelled; }

    void setProgressDelay(int milliseconds) { progressDelayMs = milliseconds; }

private:
    QWidget *widget;
    QThread worker;
    std::unique_ptr<QObject> workerContext; // lives on the worker thread
    int progressDelayMs = DefaultProgressDelayMs;
    bool cancelled = false;
};

#endif // BACKGROUNDSAVE_H
