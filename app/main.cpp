#include "app/commandline.h"
#include "app/messagefilter.h"
#include "app/tabletapplication.h"
#include "canvas/tabletcanvas.h"
#include "ui/mainwindow.h"

int main(int argc, char **argv)
{
    MessageFilter::install();
    // Without a window to show, nothing needs a display.
    if (CommandLine::showsNoWindow(argc, argv))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
