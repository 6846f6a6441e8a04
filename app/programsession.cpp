/*
 * Ties the main window, the recovery journal and its feed together from construction to the
 * program's end. The constructor only connects them; the slower work waits for start(), reached
 * either through an event posted at the canvas's first paint or through a timer when no paint
 * comes. Whichever is first does the work and the other finds it done. Once the event loop has
 * returned, end() must be called while the journal still exists, before destruction.
 */
#include "app/programsession.h"

#include "app/terminationsignals.h"
#include "canvas/tabletcanvas.h"
#include "document/picturedocument.h"
#include "journal/journalfeed.h"
#include "journal/recoveryjournal.h"
#include "ui/closeprompt.h"
#include "ui/mainwindow.h"
#include "ui/recoveryoffer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QRegion>
#include <QSettings>

namespace {

// Posted once the first frame is painted, below every other event, so that it
// comes after the frame has gone to the screen.
const QEvent::Type AfterFirstFrame = QEvent::Type(QEvent::registerEventType());

} // namespace

// The members are built in the order the header declares them, which matters here: the feed is
// handed the journal's pointer.
ProgramSession::ProgramSession(TabletCanvas *canvas, const CommandLine &commandLine)
    : commandLine(commandLine),
      mainWindow(std::make_unique<MainWindow>(canvas)),
      recoveryJournal(std::make_unique<RecoveryJournal>(canvas->document())),
      feed(std::make_unique<JournalFeed>(canvas->undoStack(), recoveryJournal.get(),
                                         JournalFeed::changeOfHistoryStep))
{
    connect(recoveryJournal.get(), &RecoveryJournal::unavailable, mainWindow.get(),
            [this](const QString &reason) {
                RecoveryOffer::tellUnavailable(mainWindow.get(), reason);
            });
    // Showing or hiding a layer is no step, but a change all the same.
    connect(canvas->document(), &PictureDocument::layerOpacityChanged, recoveryJournal.get(),
            [this] { recoveryJournal->recordStep(QList<QRegion>(PictureDocument::LayerCount)); });
    connect(canvas->document(), &PictureDocument::pictureReplaced, recoveryJournal.get(),
            &RecoveryJournal::recordPicture);
    mainWindow->restoreWindowGeometry(QSettings(QStringLiteral("Nibora"), QStringLiteral("nibora")));
    terminationSignals = new TerminationSignals(this);
    connect(terminationSignals, &TerminationSignals::received, this, [this](int signalNumber) {
        // Comes before the exit, so that the prompt's state is settled when end() asks whether the
        // program ended cleanly.
        mainWindow->closePrompt->endWithoutAsking();
        // The shell's convention for a death by signal: SIGTERM, 15, gives exit code 143.
        QCoreApplication::exit(128 + signalNumber);
    });
    canvas->installEventFilter(this);
    unshown.setSingleShot(true);
    connect(&unshown, &QTimer::timeout, this, &ProgramSession::start);
    unshown.start(UnshownStartMilliseconds);
}

ProgramSession::~ProgramSession()
{
    // The feed goes before the journal, the journal before the canvas it reads.
    feed.reset();
    recoveryJournal.reset();
}

bool ProgramSession::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the event before the canvas has painted, so the start is posted, not called
    // here. Removing the filter keeps later paints from posting again.
    if (event->type() == QEvent::Paint) {
        watched->removeEventFilter(this);
        QCoreApplication::postEvent(this, new QEvent(AfterFirstFrame), Qt::LowEventPriority);
    }
    return QObject::eventFilter(watched, event);
}

bool ProgramSession::event(QEvent *event)
{
    if (event->type() != AfterFirstFrame)
        return QObject::event(event);
    start();
    return true;
}

void ProgramSession::start()
{
    if (started)
        return;
    // Set before the offer runs, so that a second call arriving meanwhile returns at once.
    started = true;
    unshown.stop();
    // Still installed when the timer got here first; a later first paint then posts nothing.
    mainWindow->canvas->removeEventFilter(this);
    RecoveryOffer::run(mainWindow.get(), recoveryJournal.get(),
                       [this](const JournalPicture &picture, QString *reason) {
                           return RecoveryOffer::restoreInto(mainWindow.get(), picture, reason);
                       });
    // What died is offered back before a file given to open opens.
    commandLine.openAtStart(mainWindow->fileCommands);
}

void ProgramSession::end()
{
    QSettings settings(QStringLiteral("Nibora"), QStringLiteral("nibora"));
    mainWindow->saveWindowGeometry(settings);
    // After any other end the journal stays on the disk, for the next start to offer.
    if (mainWindow->closePrompt->endedCleanly())
        recoveryJournal->discard();
}
