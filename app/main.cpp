#include "app/commandline.h"
#include "app/tabletapplication.h"
#include "canvas/tabletcanvas.h"
#include "ui/mainwindow.h"

// The program prints and logs nothing, so the toolkit's diagnostics are dropped.
static void discardMessage(QtMsgType, const QMessageLogContext &, const QString &) { }

int main(int argc, char **argv)
{
    qInstallMessageHandler(discardMessage);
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
