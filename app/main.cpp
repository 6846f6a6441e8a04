#include "app/commandline.h"
#include "app/fontsetup.h"
#include "app/messagefilter.h"
#include "app/programrun.h"
#include "app/tabletapplication.h"
#include "app/translationloader.h"
#include "canvas/tabletcanvas.h"

#include <QLoggingCategory>

#include <csignal>

int main(int argc, char **argv)
{
    MessageFilter::install();
    // A write past the file size limit (`ulimit -f`) fails with EFBIG, which
    // the save reports and survives, instead of ending the program and the
    // picture with it.
    std::signal(SIGXFSZ, SIG_IGN);
    // Without a window to show, nothing needs a display, and Qt's warnings
    // about the desktop session (an unset XDG_RUNTIME_DIR, say) concern
    // nothing done: a conversion reports its own failure.
    const bool windowless = CommandLine::showsNoWindow(argc, argv);
    if (windowless) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QLoggingCategory::setFilterRules(MessageFilter::rules()
                                         + QStringLiteral("default.warning=false\n"));
    }
    TabletApplication app(argc, argv);
    // Once the application object is built: the platform plugin changes the
    // environment as it connects (it takes the launcher's startup id out),
    // which fontconfig reads as it sets up.
    if (!windowless)
        FontSetUp::begin();
    // Before the command line is read, so that --help speaks the user's
    // language too.
    TranslationLoader::install(&app);
    CommandLine commandLine;
    if (!commandLine.parse(QCoreApplication::arguments()))
        return 1;
    if (commandLine.exporting())
        return commandLine.runExport();
    // Owned by the main window from its construction on.
    return runProgram(app, new TabletCanvas, commandLine);
}
