#ifndef SAVECONTROL_H
#define SAVECONTROL_H

#include <QAtomicInt>
#include <QAtomicInteger>
#include <QCoreApplication>
#include <QString>

// What a save running on a worker thread shares with the thread that waits
// for it: how far it got, a request to stop, and whether it may replace a
// file its owner write-protected. The encoders plan their work in units of
// their own (rows), from several threads at once, then count it off as it is
// done; the file's writing plans and counts its bytes. Encoding makes the
// first four fifths of the progress, writing the last fifth.
class SaveControl
{
    Q_DECLARE_TR_FUNCTIONS(SaveControl)

public:
    // What a save stopped on request says.
    static QString cancelledMessage() { return tr("The saving was cancelled."); }

    void planEncoding(qint64 units) { encodingPlanned.fetchAndAddRelaxed(units); }
    void planWriting(qint64 bytes) { writingPlanned.fetchAndAddRelaxed(bytes); }
    // Count work done; false where a stop was requested, which the caller
    // answers by ending its work.
    bool encoded(qint64 units);
    bool wrote(qint64 bytes);
    // How much of the save is done, 0 to 1000.
    int permille() const;

    void requestStop() { stop.storeRelaxed(1); }
    bool stopRequested() const { return stop.loadRelaxed() != 0; }

    // Whether the user agreed to replace a file without write permission
    // for its owner; without that, such a file is refused.
    bool replacesWriteProtected() const { return replaceWriteProtected; }
    void setReplacesWriteProtected(bool replace) { replaceWriteProtected = replace; }

private:
    QAtomicInteger<qint64> encodingPlanned, encodingDone;
    QAtomicInteger<qint64> writingPlanned, writingDone;
    QAtomicInt stop;
    bool replaceWriteProtected = false; // set before the save starts
};

#endif // SAVECONTROL_H
