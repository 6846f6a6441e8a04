#include "app/commandline.h"
#include "app/messagefilter.h"
#include "app/tabletapplication.h"
#include "canvas/tabletcanvas.h"
#include "ui/mainwindow.h"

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
    if (!commandLine.parse(app))
        return 1;
    if (commandLine.exporting())
        return commandLine.runExport();
    auto *canvas = new TabletCanvas; // owned by the main window from the next line on
    app.canvas = canvas;
    canvas->pressureCurve = PressureCurve::loadSaved();
    MainWindow mainWindow(canvas);
    mainWindow.showMaximized();
    mainWindow.show();
    commandLine.openAtStart(mainWindow.fileCommands);
    return app.exec();
}
