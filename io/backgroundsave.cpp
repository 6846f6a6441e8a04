/*
 * A nested event loop holds this call until the worker ends, so work and result can be captured by
 * reference.
 */
#include "io/backgroundsave.h"

#include <QCoreApplication>
#include <QThread>

#include <memory>

bool BackgroundSave::run(const std::function<bool()> &work)
{
    bool result = false;
    bool finished = false;
    std::unique_ptr<QThread> worker(QThread::create([&work, &result] { result = work(); }));
    QObject context; // where the finished signal lands: this thread
    QObject::connect(worker.get(), &QThread::finished, &context, [&finished] { finished = true; });
    worker->start();
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents
                                        | QEventLoop::WaitForMoreEvents);
    // The finished signal comes just before the thread ends, and destroying a QThread still
    // running is fatal.
    worker->wait();
    return result;
}
