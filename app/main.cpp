#include "app/commandline.h"
#include "app/messagefilter.h"
#include "app/tabletapplication.h"
#include "canvas/tabletcanvas.h"
#include "journal/journalfeed.h"
#include "journal/recoveryjournal.h"
#include "ui/closeprompt.h"
#include "ui/mainwindow.h"
#include "ui/recoveryoffer.h"

#include <QLoggingCategory>

int main(int argc, char **argv)
{
    MessageFilter::install();
    // Without a window to show, nothing needs a display, and Qt's warnings
    // about the desktop session (an unset XDG_RUNTIME_DIR, say) concern
    // nothing done: a conversion reports its own failure.
    if (CommandLine::showsNoWindow(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QLoggingCategory::setFilterRules(MessageFilter::rules()
                                         + QStringLiteral("default.warning=false\n"));
    }
    TabletApplication app(argc, argv);
    CommandLine commandLine;
    if (!commandLine.parse(QCoreApplication::arguments()))
        return 1;
    if (commandLine.exporting())
        return commandLine.runExport();
    // Owned by the main window, whose constructor makes it the central widget;
    // the constructor also shows the window maximized.
    auto *canvas = new TabletCanvas;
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
