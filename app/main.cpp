#include "app/tabletapplication.h"
#include "canvas/tabletcanvas.h"
#include "ui/mainwindow.h"

// The program prints and logs nothing, so the toolkit's diagnostics are dropped.
static void discardMessage(QtMsgType, const QMessageLogContext &, const QString &) { }

int main(int argc, char **argv)
{
    qInstallMessageHandler(discardMessage);
    TabletApplication app(argc, argv);
    auto *canvas = new TabletCanvas; // owned by the main window from the next line on
    app.canvas = canvas;
    MainWindow mainWindow(canvas);
    mainWindow.showMaximized();
    mainWindow.show();
    return app.exec();
}
