#ifndef PROGRAMSESSION_H
#define PROGRAMSESSION_H

#include "app/commandline.h"

#include <QObject>
#include <QTimer>

#include <memory>

class JournalFeed;
class MainWindow;
class RecoveryJournal;
class TerminationSignals;
class TabletCanvas;

// The program's window and what keeps its work safe: the main window (which
// owns canvas and shows itself maximized) and the recovery journal, fed by
// every finished step from the start. What the first frame need not wait
// for comes right after it: the offer of what programs that died left in the
// recovery folder, the journal's start (in the restored picture's slot or a
// new one) and then the file the command line names. A step made before the
// journal started (a stroke, say) is in the whole picture it starts with. A
// window that shows no frame still starts its journal, a second later.
// SIGTERM, SIGINT and SIGHUP end the program as the end of a desktop session
// that may not ask does: unsaved changes stay in the journal for the next
// start; a saved or untouched picture leaves nothing behind.
class ProgramSession : public QObject
{
    Q_OBJECT

public:
    static constexpr int UnshownStartMilliseconds = 1000;

    ProgramSession(TabletCanvas *canvas, const CommandLine &commandLine);
    // Writes what the journal has queued; the journal stays on the disk
    // unless end() removed it.
    ~ProgramSession() override;

    MainWindow &window() const { return *mainWindow; }
    RecoveryJournal &journal() const { return *recoveryJournal; }
    // Whether the offer has run and the journal was started (or found it
    // could not be).
    bool hasStarted() const { return started; }

    // The program ends: a clean end (nothing unsaved, saved, or discarded on
    // the user's word) removes the journal. The window's geometry is kept
    // for the next start, which restores it.
    void end();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void start();

    const CommandLine commandLine;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<RecoveryJournal> recoveryJournal;
    std::unique_ptr<JournalFeed> feed;
    TerminationSignals *terminationSignals = nullptr; // a child
    QTimer unshown;
    bool started = false;
};

#endif // PROGRAMSESSION_H
