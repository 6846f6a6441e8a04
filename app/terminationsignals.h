#ifndef TERMINATIONSIGNALS_H
#define TERMINATIONSIGNALS_H

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP, turned into a signal of the GUI thread: the
// handler only writes the signal's number into a socket pair, which the event
// loop reads. While an object of this class lives, those signals no longer
// end the process at once.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    // Gives the three signals their default action again.
    ~TerminationSignals() override;

signals:
    // The process was asked to end by signal signalNumber.
    void received(int signalNumber);

private:
    void readSignal();

    QSocketNotifier *notifier = nullptr; // a child
};

#endif // TERMINATIONSIGNALS_H
