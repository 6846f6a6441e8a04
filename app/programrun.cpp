#include "app/programrun.h"

#include "app/commandline.h"
#include "app/tabletapplication.h"
#include "canvas/tabletcanvas.h"
#include "journal/journalfeed.h"
#include "journal/recoveryjournal.h"
#include "ui/closeprompt.h"
#include "ui/mainwindow.h"
#include "ui/recoveryoffer.h"

int runProgram(TabletApplication &app, TabletCanvas *canvas, const CommandLine &commandLine)
{
    app.canvas = canvas;
    canvas->pressureCurve = PressureCurve::loadSaved();
    MainWindow mainWindow(canvas);

    // Every finished step reaches the recovery journal; what programs that
    // died left there is offered back before a file given to open opens.
    RecoveryJournal journal(canvas);
    JournalFeed feed(canvas->undoStack(), &journal, JournalFeed::changeOfHistoryStep);
    QObject::connect(
            &journal, &RecoveryJournal::unavailable, &mainWindow,
            [&](const QString &reason) { RecoveryOffer::tellUnavailable(&mainWindow, reason); });
    RecoveryOffer::run(&mainWindow, &journal, [&](const JournalPicture &picture) {
        RecoveryOffer::restoreInto(&mainWindow, picture);
    });
    commandLine.openAtStart(mainWindow.fileCommands);
    const int code = app.exec();
    if (mainWindow.closePrompt->endedCleanly())
        journal.discard();
    return code;
}
