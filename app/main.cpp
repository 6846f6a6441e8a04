#include "app/commandline.h"
#include "app/fontsetup.h"
#include "app/messagefilter.h"
#include "app/programrun.h"
#include "app/tabletapplication.h"
#include "canvas/tabletcanvas.h"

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
    } else {
        FontSetUp::begin();
    }
    TabletApplication app(argc, argv);
    CommandLine commandLine;
    if (!commandLine.parse(QCoreApplication::arguments()))
        return 1;
    if (commandLine.exporting())
        return commandLine.runExport();
    // Owned by the main window from its construction on.
    return runProgram(app, new TabletCanvas, commandLine);
}
